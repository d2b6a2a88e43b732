#pragma once

#include "ui/base/task_clock.h"
#include "ui/core/geometry.h"
#include "ui/core/window_types.h"

namespace ui {

// Quick clicks on one spot are one gesture, as long as each comes within the double-click
// time of the one before. A window that closes in the middle of such a gesture (its button
// closed it on the first click) takes the rest of it along: the presses that follow on the
// same spot do not reach its owner, the window it stood over, so a triple click on a
// dialog's button does not go on to press whatever lies under the dialog; the gesture goes
// up to the first owner that stays (a box whose answer also closes the window it belongs to).
// A press elsewhere, after a pause, or on a window that opened meanwhile goes through.
//
// Likewise a window or a control that shows up under the pointer (the first click opened it)
// takes none of the presses that follow quickly on the spot the pointer was on when it
// showed: the user has not seen it yet.
namespace click_sequence {

// When something was shown and where the pointer was then.
struct Showing {
    nbase::TaskClock::time_point when;
    UiPoint pointer;
    bool noted = false;
    unsigned long long generation = 0;  // of ForgetShowings
};
// Now, and the pointer's place now.
Showing NoteShowing();
// Whether a left press at this screen point continues a burst that was under way when
// `shown` came up: within the double-click time of it, on the spot the pointer was on.
bool ContinuesBurst(const Showing& shown, UiPoint screen_point);
// Everything shown so far has been seen: the presses that follow are the user's own
// (a test driver's deliberate click, which comes when the user has looked).
void ForgetShowings();

// The window took a left press at this screen point.
void NotePress(HWND window, UiPoint screen_point);
// The window, owned by `owner`, is going: a gesture it took part in ends with it.
void NoteClosed(HWND window, HWND owner);
// Whether a left press on `window` at this screen point continues the gesture of a window
// it owned that closed; a press that does keeps the gesture going.
bool SwallowPress(HWND window, UiPoint screen_point);

}  // namespace click_sequence

}  // namespace ui
