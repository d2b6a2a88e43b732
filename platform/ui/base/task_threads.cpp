#include "ui/base/task_threads.h"

#include <vector>

#include "ui/base/task_clock.h"

#include "ui/base/message_loop.h"

namespace nbase {
namespace {

std::shared_ptr<TaskRunner> CurrentRunner() {
    MessageLoop* loop = MessageLoop::Current();
    return loop ? loop->task_runner() : nullptr;
}

}  // namespace

TaskThreads::Registry& TaskThreads::GetRegistry() {
    // Never destroyed: threads may still post while the process exits.
    static Registry* registry = new Registry;
    return *registry;
}

bool TaskThreads::Registry::Attach(int id) {
    std::shared_ptr<TaskRunner> runner = CurrentRunner();
    if (!runner) return false;
    std::lock_guard lock(mutex_);
    for (const auto& [other_id, other] : runners_)
        if (other == runner) return false;
    auto it = runners_.find(id);
    if (it != runners_.end() && it->second->IsAccepting()) return false;
    runners_[id] = std::move(runner);
    return true;
}

void TaskThreads::Registry::Detach() {
    std::shared_ptr<TaskRunner> runner = CurrentRunner();
    if (!runner) return;
    std::lock_guard lock(mutex_);
    std::erase_if(runners_, [&](const auto& entry) { return entry.second == runner; });
}

std::shared_ptr<TaskRunner> TaskThreads::Registry::Find(int id) const {
    std::lock_guard lock(mutex_);
    auto it = runners_.find(id);
    return it == runners_.end() ? nullptr : it->second;
}

std::optional<int> TaskThreads::Registry::CurrentId() const {
    std::shared_ptr<TaskRunner> runner = CurrentRunner();
    if (!runner) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const auto& [id, attached] : runners_)
        if (attached == runner) return id;
    return std::nullopt;
}

bool TaskThreads::Registry::WaitForIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<std::shared_ptr<TaskRunner>> runners = Snapshot();
        const auto started = [&] {
            std::uint64_t total = 0;
            for (const auto& runner : runners) total += runner->StartedCount();
            return total;
        };
        // Settled when one whole pass finds every thread idle and nothing ran meanwhile:
        // a task that posts to another thread runs (and so counts) before it posts.
        const std::uint64_t before = started();
        bool all_idle = true;
        for (const auto& runner : runners) {
            if (runner->WaitUntilIdle(std::chrono::milliseconds(0))) continue;
            all_idle = false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !runner->WaitUntilIdle(left)) return false;
        }
        if (all_idle && started() == before) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

std::vector<std::shared_ptr<TaskRunner>> TaskThreads::Registry::Snapshot() const {
    std::vector<std::shared_ptr<TaskRunner>> runners;
    std::lock_guard lock(mutex_);
    for (const auto& entry : runners_) runners.push_back(entry.second);
    return runners;
}

std::optional<TaskClock::time_point> TaskThreads::Registry::NextDueTime() const {
    std::optional<TaskClock::time_point> earliest;
    for (const auto& runner : Snapshot()) {
        const auto due = runner->NextDueTime();
        if (due && (!earliest || *due < *earliest)) earliest = due;
    }
    return earliest;
}

bool TaskThreads::FastForwardBy(TestClock& clock, Delay step, std::chrono::milliseconds timeout) {
    Registry& registry = GetRegistry();
    const TaskClock::time_point target = TaskClock::now() + step;
    if (!registry.WaitForIdle(timeout)) return false;
    for (;;) {
        const auto next = registry.NextDueTime();
        if (!next || *next > target) break;
        const auto now = TaskClock::now();
        if (*next > now) clock.Advance(*next - now);
        if (!registry.WaitForIdle(timeout)) return false;
    }
    const auto now = TaskClock::now();
    if (target > now) clock.Advance(target - now);
    return registry.WaitForIdle(timeout);
}

}  // namespace nbase
