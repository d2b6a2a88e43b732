#pragma once

#include <string>

#include "ui/core/window_types.h"

class PadForm;

// Opens the phone window of `instanceCode` for the main window `mainWindow`, or brings the
// open one to the front (its orientation kept): one window per phone. A new window takes
// the orientation of "screenDirection"; with "only_open_one" every other phone window is
// closed first. Either way the window then goes to its saved position, once. Null when the
// phone is not in the list (no window without its record) or no window could be created.
PadForm* OpenPadWindow(ui::HWND mainWindow, const std::string& instanceCode);

// The orientation a new phone window opens in (1 portrait, 0 landscape).
int NewPadWindowOrientation();
