#pragma once

#include "ui_ext/window_navigator.h"

// The program's moves between its top windows: the sign-in window, the main window and the
// account window, which are made here and nowhere else across their folders.
class ProgramNavigator : public WindowNavigator {
public:
    void OpenMainWindow(bool noPasswordFlag) override;
    nim_comp::WindowEx* OpenSignInWindow(int mode, const std::string& phone) override;
    void OpenAccountWindow(AccountWindowOwner* owner, bool passwordPage) override;
};

// Installs the program's navigator (one for the process) for the windows to use.
void InstallProgramNavigator();
