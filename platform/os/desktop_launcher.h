#pragma once

#include <string>

#include "os/desktop_types.h"

namespace os {

// Hands one argument (an address, a folder) to the desktop's launcher program on a display,
// never through a shell. kUnavailable without a display that answers or without the
// program: a launcher with no desktop would fall back to a text browser on our terminal.
// kFailed when the launcher exits unsuccessfully within its first moments (it found no way
// to open the argument); one still running after them is left to run and counts as opened.
// The wait is bounded: a second and a half at most.
class DesktopLauncher {
public:
    // An empty `display` means the DISPLAY of the environment.
    DesktopLauncher(std::string display, std::string launcher);

    DesktopError Launch(const std::string& argument) const;

private:
    // A display that is named but not there (the desktop session ended) is no desktop either.
    bool DisplayReachable() const;

    std::string display_;
    std::string launcher_;
};

}  // namespace os
