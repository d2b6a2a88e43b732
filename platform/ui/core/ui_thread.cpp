#include "ui/core/ui_thread.h"

#include <deque>
#include <mutex>
#include <thread>

namespace ui {

namespace {

struct UiThreadState {
    std::mutex mutex;
    std::thread::id ui_thread = std::this_thread::get_id();
    UiPoster poster;
    std::deque<UiTask> pending;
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
    std::lock_guard lock(State().mutex);
    return State().ui_thread == std::this_thread::get_id();
}

void SetUiPoster(UiPoster poster) {
    std::lock_guard lock(State().mutex);
    State().poster = std::move(poster);
}

void PostToUiThread(UiTask task) {
    UiPoster poster;
    {
        std::lock_guard lock(State().mutex);
        if (!State().poster) {
            State().pending.push_back(std::move(task));
            return;
        }
        poster = State().poster;
    }
    poster(std::move(task));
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
