#include "core/startup/program_exit.h"

#include "browser/browser_runtime.h"
#include "core/threads/thread_id.h"
#include "ui/base/message_loop.h"
#include "ui/base/task_threads.h"

namespace {
constexpr std::int64_t kBrowserCheckMicroseconds = 500000;
}

void EndProgramWhenNoBrowser() {
    if (browser::BrowserRuntime::Instance().OpenBrowserCount() == 0) {
        if (nbase::MessageLoop* loop = nbase::MessageLoop::Current()) loop->Quit();
        return;
    }
    nbase::TaskThreads::PostAfter(kThreadUI, [] { EndProgramWhenNoBrowser(); }, kBrowserCheckMicroseconds);
}
