#include "ui/base/framework_thread.h"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace nbase {

FrameworkThread::FrameworkThread(std::string name) : name_(std::move(name)) {}

FrameworkThread::~FrameworkThread() { Stop(); }

bool FrameworkThread::Start(MessageLoop::Type type) {
    if (thread_.joinable() || IsRunning()) return false;
    loop_type_ = type;
    started_.Reset();
    try {
        thread_ = std::thread([this] {
            // The system keeps at most 15 bytes of a thread's name.
            pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
            Run();
        });
    } catch (const std::system_error&) {
        return false;
    }
    started_.Wait();
    return true;
}

void FrameworkThread::RunOnCurrentThreadWithLoop(MessageLoop::Type type) {
    loop_type_ = type;
    started_.Reset();
    Run();
}

void FrameworkThread::Run() {
    MessageLoop loop(loop_type_);
    {
        std::lock_guard lock(mutex_);
        runner_ = loop.task_runner();
    }
    StartUp();
    started_.Signal();
    loop.Run();
    {
        std::lock_guard lock(mutex_);
        runner_.reset();
    }
    ShutDown();
}

void FrameworkThread::Quit() {
    std::shared_ptr<TaskRunner> runner = task_runner();
    if (runner) runner->PostQuit();
}

void FrameworkThread::Stop() {
    Quit();
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    thread_.join();
}

bool FrameworkThread::IsRunning() const { return task_runner() != nullptr; }

std::shared_ptr<TaskRunner> FrameworkThread::task_runner() const {
    std::lock_guard lock(mutex_);
    return runner_;
}

}  // namespace nbase
