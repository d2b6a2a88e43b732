#pragma once

#include "core/startup/main_thread.h"

// How start-up makes the program's first windows: the sign-in window in its program-start
// mode (0, no mobile number) and the update window with the version answer and a mode.
MainThread::FormMakers StartupFormMakers();

// Everything start-up needs from the program: the skin it carries, its first windows, its
// control factory and its own additions to the toolkit (the client's controls, the expired
// sign-in prompt).
MainThread::Options ProgramStartupOptions();

// Lets go of the desktop's clipboard and hot keys that start-up connected, while the
// program still runs: their X connections close here, not in destructors at exit.
void ReleaseDesktopServices();
