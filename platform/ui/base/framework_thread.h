#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ui/base/message_loop.h"
#include "ui/base/task_runner.h"
#include "ui/base/waitable_event.h"

namespace nbase {

// A named thread with its own message loop. Its body (Run) creates the loop, runs the
// start-up hook, signals the start event the creator waits on, runs the loop until it is
// told to quit, then runs the shut-down hook; the loop and whatever is still queued are
// destroyed on the thread. The UI thread runs the same body on the process's first
// thread (RunOnCurrentThreadWithLoop).
//
// A class that overrides the hooks must call Stop() in its own destructor: by the time
// this destructor runs, the overrides are gone.
class FrameworkThread {
public:
    explicit FrameworkThread(std::string name);
    virtual ~FrameworkThread();
    FrameworkThread(const FrameworkThread&) = delete;
    FrameworkThread& operator=(const FrameworkThread&) = delete;

    const std::string& name() const { return name_; }

    // Starts the OS thread and waits (without a time limit) until its start-up hook has
    // run and its loop takes tasks. False when it is already running or the OS thread
    // cannot be created.
    bool Start(MessageLoop::Type type = MessageLoop::Type::kDefault);

    // Runs the thread's body on the calling thread; returns once the loop has quit and
    // the shut-down hook has run.
    void RunOnCurrentThreadWithLoop(MessageLoop::Type type);

    // Any thread: tells the loop to quit (see MessageLoop::Quit). Nothing when the loop
    // is not running.
    void Quit();

    // Quits and waits for the OS thread without a time limit. Called on the thread
    // itself, it only quits. Nothing when the thread was never started.
    void Stop();

    // True while the thread's loop exists and runs: from before start-up until it has ended.
    bool IsRunning() const;

    // The loop's queue while the thread runs, else null.
    std::shared_ptr<TaskRunner> task_runner() const;

protected:
    // The thread's body: loop, start-up, start event, loop run, shut-down.
    virtual void Run();
    // Runs on the thread before its loop takes tasks; closures it posts to its own
    // thread run once the loop starts.
    virtual void StartUp() {}
    // Runs on the thread after its loop has ended.
    virtual void ShutDown() {}

private:
    const std::string name_;
    MessageLoop::Type loop_type_ = MessageLoop::Type::kDefault;
    WaitableEvent started_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::shared_ptr<TaskRunner> runner_;  // guarded by mutex_
};

}  // namespace nbase
