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
// Runs the task on the UI thread later; never runs it before returning. Once the queue is
// closed the task is destroyed at once, on the caller's thread.
void PostToUiThread(UiTask task);
// The UI thread's shut-down: its loop runs no more, so work for it is dropped from now on
// (what waits in the local queue too) instead of waiting for ever; a message sent to it
// from another thread answers 0 at once. Until OpenUiThreadQueue (a new start). Any thread.
void CloseUiThreadQueue();
void OpenUiThreadQueue();
bool IsUiThreadQueueClosed();
// Runs what was queued while no task thread 0 was registered; returns how many ran.
int RunPendingUiTasks();

}  // namespace ui
