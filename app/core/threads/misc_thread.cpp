#include "core/threads/misc_thread.h"

#include "ui/base/task_threads.h"

void MiscThread::StartUp() { nbase::TaskThreads::Attach(id_); }

void MiscThread::ShutDown() { nbase::TaskThreads::Detach(); }
