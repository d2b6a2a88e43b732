#include "os/desktop_launcher.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "os/process.h"

namespace os {

DesktopLauncher::DesktopLauncher(std::string display, std::string launcher)
    : display_(std::move(display)), launcher_(std::move(launcher)) {
    if (display_.empty()) {
        if (const char* env = std::getenv("DISPLAY")) display_ = env;
    }
}

DesktopError DesktopLauncher::Launch(const std::string& argument) const {
    if (display_.empty() || !IsProgram(launcher_) || !DisplayReachable()) return DesktopError::kUnavailable;
    SpawnOptions options;
    options.env = {"DISPLAY=" + display_};
    Process launcher = Process::Spawn(launcher_, {argument}, options);
    if (!launcher.started()) return DesktopError::kFailed;
    // The launcher hands the argument to the desktop and may run on; it is not waited for.
    launcher.Detach();
    return DesktopError::kNone;
}

bool DesktopLauncher::DisplayReachable() const {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace os
