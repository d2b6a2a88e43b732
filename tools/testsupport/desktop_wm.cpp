#include "testsupport/desktop_wm.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

// Last: Xlib's macros (None, Bool, True) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace desktop_test {

namespace {

// The window an X window's _NET_SUPPORTING_WM_CHECK names, 0 when it names none.
::Window CheckWindow(Display* x, ::Window of) {
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(x, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return named;
}

// A check window left behind by a manager that has gone no longer exists: asking for its
// property fails with BadWindow, which is no reason to end the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool HasWindowManager(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    auto* previous = XSetErrorHandler(&IgnoreXError);
    const ::Window named = CheckWindow(x, DefaultRootWindow(x));
    const bool managed = named != 0 && CheckWindow(x, named) == named;
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return managed;
}

Openbox::Openbox(const std::string& display) {
    const std::filesystem::path program = "/usr/bin/openbox";
    if (!os::IsProgram(program)) return;
    os::SpawnOptions options;
    options.env = {"DISPLAY=" + display};
    options.output = os::ChildOutput::kNull;
    options.errorFile = "/dev/null";
    // As Xvfb: setpriv ties the manager to the test program, however that ends.
    process_ = os::Process::Spawn("/usr/bin/setpriv", {"--pdeathsig", "TERM", "--", program.string(), "--sm-disable"},
                                  options);
    if (!process_.started()) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
        if (HasWindowManager(display)) {
            running_ = true;
            return;
        }
        if (process_.WaitUntil(std::chrono::steady_clock::now())) return;  // it ended: another manager, or none
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Openbox::Stop() {
    if (!process_.started()) return;
    process_.Signal(SIGTERM);
    process_.Wait();
    running_ = false;
}

ManagedTestDisplay::ManagedTestDisplay() {
    if (const char* env = std::getenv("DISPLAY"); env != nullptr && *env != '\0' && HasWindowManager(env)) {
        name_ = env;
        return;
    }
    own_ = std::make_unique<Xvfb>();
    if (own_->name().empty()) {
        own_.reset();
        return;
    }
    manager_ = std::make_unique<Openbox>(own_->name());
    if (!manager_->running()) {
        manager_.reset();
        own_.reset();
        return;
    }
    name_ = own_->name();
}

BareTestDisplay::BareTestDisplay() {
    if (const char* env = std::getenv("DISPLAY"); env != nullptr && *env != '\0' && !HasWindowManager(env)) {
        name_ = env;
        return;
    }
    own_ = std::make_unique<Xvfb>();
    name_ = own_->name();
    if (name_.empty()) own_.reset();
}

}  // namespace desktop_test
