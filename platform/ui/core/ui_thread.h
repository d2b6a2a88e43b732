#pragma once

#include <functional>

namespace ui {

// How toolkit code reaches the UI thread. The task-thread layer installs its poster
// at start-up; until one is installed, posted work waits in a local queue that
// RunPendingUiTasks drains (headless runs and tests).
using UiTask = std::function<void()>;
using UiPoster = std::function<void(UiTask)>;

// Marks the calling thread as the UI thread.
void BindUiThread();
bool IsUiThread();
void SetUiPoster(UiPoster poster);
// Runs the task on the UI thread later; never runs it before returning.
void PostToUiThread(UiTask task);
// Runs what was queued while no poster is installed; returns how many tasks ran.
int RunPendingUiTasks();

}  // namespace ui
