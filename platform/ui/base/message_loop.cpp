#include "ui/base/message_loop.h"

#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace nbase {
namespace {

thread_local MessageLoop* t_current = nullptr;

std::mutex g_factory_mutex;
MessageLoop::PumpFactory& UIPumpFactory() {
    static MessageLoop::PumpFactory factory;
    return factory;
}

std::unique_ptr<MessagePump> CreatePump(MessageLoop::Type type) {
    if (type == MessageLoop::Type::kUI) {
        std::lock_guard lock(g_factory_mutex);
        if (const auto& factory = UIPumpFactory()) return factory();
    }
    return std::make_unique<DefaultMessagePump>();
}

}  // namespace

MessageLoop::MessageLoop(Type type) : MessageLoop(type, CreatePump(type)) {}

MessageLoop::MessageLoop(Type type, std::unique_ptr<MessagePump> pump)
    : type_(type),
      pump_(pump ? std::move(pump) : std::make_unique<DefaultMessagePump>()),
      runner_(new TaskRunner(std::this_thread::get_id())) {
    if (t_current) throw std::logic_error("this thread already has a message loop");
    t_current = this;
    runner_->SetPump(pump_.get());
}

MessageLoop::~MessageLoop() {
    // Destroyed here, on the loop's thread, after the queue stopped taking work: a
    // closure's destructor may post elsewhere, and a post back here is refused.
    std::vector<TaskRunner::Entry> left = runner_->Close();
    left.clear();
    t_current = nullptr;
}

MessageLoop* MessageLoop::Current() { return t_current; }

void MessageLoop::SetUIPumpFactory(PumpFactory factory) {
    std::lock_guard lock(g_factory_mutex);
    UIPumpFactory() = std::move(factory);
}

MessageLoop::Step MessageLoop::RunNextTask() {
    TaskRunner::Popped popped = runner_->PopDue();
    switch (popped.what) {
        case TaskRunner::Next::kWait:
            return {false, popped.next_due};
        case TaskRunner::Next::kQuit:
            quit_ = true;
            return {false, std::nullopt};
        case TaskRunner::Next::kRun:
            break;
    }
    const bool expired = popped.entry.task.Expired();
    if (!expired) popped.entry.task.run();
    return {!expired, runner_->FinishTask(std::move(popped.entry))};
}

std::optional<TaskClock::time_point> MessageLoop::DoWork() {
    Step step = RunNextTask();
    if (quit_) pump_->Quit();
    return step.next_due;
}

void MessageLoop::Run() {
    if (quit_) return;
    pump_->Run(this);
}

bool MessageLoop::RunUntilIdle() {
    bool ran = false;
    while (!quit_) {
        const Step step = RunNextTask();
        ran |= step.ran;
        if (!step.ran && (!step.next_due || *step.next_due > TaskClock::now())) break;
    }
    return ran;
}

}  // namespace nbase
