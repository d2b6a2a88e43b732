#pragma once

#include "os/tray.h"

// The program's icon (resource 108 of the windows that show it), as the tray takes it:
// the skin's "main/skylet_icon.png". Empty when the picture cannot be read.
inline constexpr int kProgramIconId = 108;
os::TrayIconImage ProgramIconImage();
