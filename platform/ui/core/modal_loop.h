#pragma once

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
// Wakes nested loops that wait for work (a message was sent or posted to the UI thread).
void WakeNestedLoops();

}  // namespace ui
