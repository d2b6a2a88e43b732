#pragma once

#include <functional>

namespace ui {

// Runs the UI thread's work (its message loop's due tasks and the toolkit's local
// queue) until `done` answers true. Used by modal windows: while it runs, the UI
// thread keeps answering sent and posted messages. UI thread only.
void RunNestedLoop(const std::function<bool()>& done);
// Runs what is due on the UI thread now, without waiting; says whether anything ran.
bool RunUiWorkOnce();
// Wakes nested loops that wait for work (a message was sent or posted to the UI thread).
void WakeNestedLoops();

}  // namespace ui
