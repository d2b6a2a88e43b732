#include "ui/core/timer_manager.h"

#include "ui/base/task_threads.h"
#include "ui/core/ui_thread.h"

namespace ui {

TimerManager* TimerManager::GetInstance() {
    static TimerManager manager;
    return &manager;
}

bool TimerManager::AddTimer(std::weak_ptr<void> owner, TimerCallback callback, unsigned elapse_ms, int repeat_times) {
    if (!callback || elapse_ms == 0 || repeat_times == 0 || repeat_times < REPEAT_FOREVER) return false;
    std::shared_ptr<void> locked = owner.lock();
    if (!locked) return false;
    // The task registry drops a weakly bound task once its flag is gone; the flag here
    // shares the owner's lifetime (an alias of the owner's own reference count).
    static nbase::WeakFlag marker;
    std::weak_ptr<nbase::WeakFlag> flag = std::shared_ptr<nbase::WeakFlag>(locked, &marker);
    locked.reset();
    nbase::WeakCallback<TimerCallback> task(flag, std::move(callback));
    return nbase::TaskThreads::PostEvery(kUiThreadId, std::move(task), static_cast<std::int64_t>(elapse_ms) * 1000,
                                         repeat_times);
}

}  // namespace ui
