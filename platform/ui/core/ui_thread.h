#pragma once

#include <functional>

namespace ui {

// How toolkit code reaches the UI thread: the task thread registered as thread 0 once
// it exists. Before that (headless runs, tests without task threads) the UI thread is
// the one bound with BindUiThread, and posted work waits in a local queue that
// RunPendingUiTasks drains.
using UiTask = std::function<void()>;

constexpr int kUiThreadId = 0;

// Marks the calling thread as the UI thread while no task thread 0 is registered.
void BindUiThread();
bool IsUiThread();
// Runs the task on the UI thread later; never runs it before returning.
void PostToUiThread(UiTask task);
// Runs what was queued while no task thread 0 was registered; returns how many ran.
int RunPendingUiTasks();

}  // namespace ui
