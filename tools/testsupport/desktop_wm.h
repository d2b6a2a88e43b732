#pragma once

// A window manager for the real-window tests that must see what a user's desktop does: a
// desktop always has one, and it decides stacking, focus and moves that a bare X server leaves
// to the program. openbox (Debian's, /usr/bin/openbox) is the small standard one used here.

#include <memory>
#include <string>

#include "os/process.h"
#include "testsupport/desktop_xvfb.h"

namespace desktop_test {

// True when a window manager runs on `display`: its root names a check window that names
// itself back (the desktop's convention for "a manager is here").
bool HasWindowManager(const std::string& display);

// openbox on a display, started with the object and ended with it (or with the test program,
// however that ends), with its stock configuration.
class Openbox {
public:
    // Waits until the manager has taken the display; running() says whether it did.
    explicit Openbox(const std::string& display);
    ~Openbox() { Stop(); }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    bool running() const { return running_; }
    // Ends the manager (the windows it managed stay, unmanaged).
    void Stop();

private:
    os::Process process_;
    bool running_ = false;
};

// The display of the tests that need a window manager: $DISPLAY when a manager runs there
// (a desktop, or CI's display with openbox), otherwise an Xvfb of the test program's own with
// openbox on it. A $DISPLAY without a manager is left alone: no manager is started on a
// display the tests do not own.
class ManagedTestDisplay {
public:
    // The display ("" when none with a manager could be had).
    static const std::string& Name() { return Get().name_; }
    static bool IsPrivate() { return Get().own_ != nullptr; }

private:
    static ManagedTestDisplay& Get() {
        static ManagedTestDisplay display;
        return display;
    }
    ManagedTestDisplay();

    std::string name_;
    std::unique_ptr<Xvfb> own_;
    std::unique_ptr<Openbox> manager_;
};

// A display without a window manager, for the rules the program itself keeps on a bare X
// server: $DISPLAY when no manager runs there, else an Xvfb of the program's own.
class BareTestDisplay {
public:
    static const std::string& Name() { return Get().name_; }
    static bool IsPrivate() { return Get().own_ != nullptr; }

private:
    static BareTestDisplay& Get() {
        static BareTestDisplay display;
        return display;
    }
    BareTestDisplay();

    std::string name_;
    std::unique_ptr<Xvfb> own_;
};

}  // namespace desktop_test

// Ends the current test when no display with a window manager can be had: a skip locally, a
// failure under CI.
#define REQUIRE_MANAGED_TEST_DISPLAY()                                                                 \
    do {                                                                                               \
        if (desktop_test::ManagedTestDisplay::Name().empty()) {                                        \
            MISSING_PREREQUISITE("no X display with a window manager: Xvfb or openbox did not start"); \
        }                                                                                              \
    } while (0)

#define REQUIRE_BARE_TEST_DISPLAY()                                                            \
    do {                                                                                       \
        if (desktop_test::BareTestDisplay::Name().empty()) {                                   \
            MISSING_PREREQUISITE("no X display without a window manager: Xvfb did not start"); \
        }                                                                                      \
    } while (0)
