#include "os/desktop_launcher.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "os/process.h"

namespace os {

namespace {

// How long the launcher's own verdict is waited for. One that finds no way to open the
// argument ("no method available") says so in a few tenths of a second; one still running
// then is handing it over (a browser it runs in the foreground) and is left to it.
constexpr std::chrono::milliseconds kVerdictWait{1500};

}  // namespace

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
    // In a session of its own: what it starts (the browser) outlives both it and us, and is
    // not ended with it when it exits.
    options.ownSession = true;
    Process launcher = Process::Spawn(launcher_, {argument}, options);
    if (!launcher.started()) return DesktopError::kFailed;
    if (const std::optional<ExitStatus> exit = launcher.WaitUntil(Process::Clock::now() + kVerdictWait)) {
        return exit->success() ? DesktopError::kNone : DesktopError::kFailed;
    }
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
