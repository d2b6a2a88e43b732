#pragma once

#include <string>

#include "core/threads/thread_id.h"
#include "ui/base/framework_thread.h"
#include "ui/base/weak_callback.h"

// A worker thread of the client: a framework thread with the default message loop that
// attaches itself under its ThreadId while its loop runs and otherwise runs only what is
// posted to it.
class MiscThread : public nbase::FrameworkThread, public nbase::SupportWeakCallback {
public:
    MiscThread(ThreadId id, std::string name) : FrameworkThread(std::move(name)), id_(id) {}
    ~MiscThread() override { Stop(); }

    ThreadId thread_id() const { return id_; }

protected:
    void StartUp() override;
    void ShutDown() override;

private:
    const ThreadId id_;
};
