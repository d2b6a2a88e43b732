#pragma once

#include "ui/core/geometry.h"
#include "ui/core/window_types.h"

namespace ui {

// Quick clicks on one spot are one gesture, as long as each comes within the double-click
// time of the one before. A window that closes in the middle of such a gesture (its button
// closed it on the first click) takes the rest of it along: the presses that follow on the
// same spot do not reach its owner, the window it stood over, so a triple click on a
// dialog's button does not go on to press whatever lies under the dialog. A press
// elsewhere, after a pause, or on a window that opened meanwhile goes through.
namespace click_sequence {

// The window took a left press at this screen point.
void NotePress(HWND window, UiPoint screen_point);
// The window, owned by `owner`, is going: a gesture it took part in ends with it.
void NoteClosed(HWND window, HWND owner);
// Whether a left press on `window` at this screen point continues the gesture of a window
// it owned that closed; a press that does keeps the gesture going.
bool SwallowPress(HWND window, UiPoint screen_point);

}  // namespace click_sequence

}  // namespace ui
