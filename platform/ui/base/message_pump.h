#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "ui/base/task_clock.h"

namespace nbase {

// What a message loop waits on between tasks. The default pump sleeps on a condition
// variable; a window-system pump can instead wait on its native event queue, as long
// as ScheduleWork() wakes it and it calls the delegate back.
class MessagePump {
public:
    class Delegate {
    public:
        // Runs at most one task that is due. Returns when the next task is due (a time
        // not after now means at once), or nothing when no task is queued.
        virtual std::optional<TaskClock::time_point> DoWork() = 0;

    protected:
        ~Delegate() = default;
    };

    virtual ~MessagePump() = default;

    // Calls the delegate until Quit(), sleeping while nothing is due.
    virtual void Run(Delegate* delegate) = 0;
    // Ends Run() once the delegate's current DoWork() returns. Loop thread only.
    virtual void Quit() = 0;
    // Any thread: there is new work, or the clock jumped; look again.
    virtual void ScheduleWork() = 0;
};

class DefaultMessagePump final : public MessagePump, private TaskClock::Sleeper {
public:
    DefaultMessagePump();
    ~DefaultMessagePump() override;

    void Run(Delegate* delegate) override;
    void Quit() override { quit_ = true; }
    void ScheduleWork() override;

private:
    void OnClockChanged() override { ScheduleWork(); }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool work_scheduled_ = false;
    bool quit_ = false;  // touched on the loop thread only
};

}  // namespace nbase
