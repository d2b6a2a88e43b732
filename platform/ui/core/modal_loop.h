#pragma once

#include <chrono>
#include <functional>

namespace ui {

// Runs the UI thread's work (its message loop's due tasks and the toolkit's local
// queue) until `done` answers true. Used by modal windows: while it runs, the UI
// thread keeps answering sent and posted messages. UI thread only.
void RunNestedLoop(const std::function<bool()>& done);
// Runs what is due on the UI thread now, without waiting; says whether anything ran.
bool RunUiWorkOnce();
// The window system's input: a function that handles the native events waiting now
// (without blocking) and says whether there were any. Nested loops and RunUiWorkOnce
// call it with the UI thread's tasks; null (the default) means no window system.
void SetNativeEventSource(std::function<bool()> drain);
// How the window system waits for the UI thread's next work (a task posted to the thread's
// loop, a window event) for at most the time given: set with the source above; null means
// none. It answers false, at once, when it has nothing to wait on (the loop has no pump of
// the window system's): the caller then waits its own way.
void SetNativeWorkWait(std::function<bool(std::chrono::microseconds)> wait);
// Waits for the UI thread's next work, at most `most`: woken at once by a post or a window
// event where the window system has a wait, else a short sleep. UI thread only.
void WaitForUiWork(std::chrono::microseconds most);
// Wakes nested loops that wait for work (a message was sent or posted to the UI thread).
void WakeNestedLoops();

}  // namespace ui
