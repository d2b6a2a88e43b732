#include "ui/core/ui_thread.h"

#include <deque>
#include <mutex>
#include <thread>

#include "ui/base/task_threads.h"

namespace ui {

namespace {

struct UiThreadState {
    std::mutex mutex;
    std::thread::id ui_thread = std::this_thread::get_id();
    std::deque<UiTask> pending;
    bool closed = false;
};

UiThreadState& State() {
    static UiThreadState state;
    return state;
}

}  // namespace

void BindUiThread() {
    std::lock_guard lock(State().mutex);
    State().ui_thread = std::this_thread::get_id();
}

bool IsUiThread() {
    if (nbase::TaskThreads::GetRegistry().Find(kUiThreadId)) return nbase::TaskThreads::IsOnThread(kUiThreadId);
    std::lock_guard lock(State().mutex);
    return State().ui_thread == std::this_thread::get_id();
}

void PostToUiThread(UiTask task) {
    // A dropped task is destroyed when this returns, outside the lock: its destructor may
    // post again.
    if (IsUiThreadQueueClosed()) return;
    // A failed post destroys what it was given, so the thread gets a copy.
    if (nbase::TaskThreads::Post(kUiThreadId, UiTask(task))) return;
    std::unique_lock lock(State().mutex);
    if (!State().closed) State().pending.push_back(std::move(task));
}

void CloseUiThreadQueue() {
    std::deque<UiTask> dropped;
    {
        std::lock_guard lock(State().mutex);
        State().closed = true;
        dropped.swap(State().pending);
    }
    // Destroyed outside the lock: a waiting sender's guard finishes here.
}

void OpenUiThreadQueue() {
    std::lock_guard lock(State().mutex);
    State().closed = false;
}

bool IsUiThreadQueueClosed() {
    std::lock_guard lock(State().mutex);
    return State().closed;
}

int RunPendingUiTasks() {
    int ran = 0;
    while (true) {
        UiTask task;
        {
            std::lock_guard lock(State().mutex);
            if (State().pending.empty()) break;
            task = std::move(State().pending.front());
            State().pending.pop_front();
        }
        task();
        ++ran;
    }
    return ran;
}

}  // namespace ui
