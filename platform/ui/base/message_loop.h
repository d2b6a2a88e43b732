#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ui/base/message_pump.h"
#include "ui/base/task_runner.h"

namespace nbase {

// The message loop of one thread: runs the closures posted to its TaskRunner on the
// thread that created it. At most one loop exists per thread at a time.
class MessageLoop final : private MessagePump::Delegate {
public:
    // kUI is the loop of the thread that owns the windows; it uses the pump that the
    // window layer installed for it (SetUIPumpFactory), or the default pump when none
    // was installed (headless).
    enum class Type { kDefault, kUI };

    explicit MessageLoop(Type type = Type::kDefault);
    MessageLoop(Type type, std::unique_ptr<MessagePump> pump);
    // Refuses further posts and destroys what is still queued, on this thread.
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // The calling thread's loop, or null.
    static MessageLoop* Current();

    Type type() const { return type_; }
    const std::shared_ptr<TaskRunner>& task_runner() const { return runner_; }

    // Runs tasks until the loop is told to quit.
    void Run();
    // Runs every task that is due now, including those that running them makes due,
    // and returns when none is left (tasks due later stay queued). Says whether any ran.
    // For tests and for draining a loop that is not running.
    bool RunUntilIdle();
    // Any thread: ends Run() once the tasks that are due at this moment have run. The
    // loop accepts no new tasks from then on; delayed tasks not yet due are dropped.
    void Quit() { runner_->PostQuit(); }

    using PumpFactory = std::function<std::unique_ptr<MessagePump>()>;
    static void SetUIPumpFactory(PumpFactory factory);

private:
    struct Step {
        bool ran = false;
        std::optional<TaskClock::time_point> next_due;
    };
    Step RunNextTask();
    std::optional<TaskClock::time_point> DoWork() override;

    const Type type_;
    std::unique_ptr<MessagePump> pump_;
    std::shared_ptr<TaskRunner> runner_;
    bool quit_ = false;
};

}  // namespace nbase
