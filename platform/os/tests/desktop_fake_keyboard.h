#pragma once

// Presses and releases keys on a test display through the XTest extension, as a keyboard
// would. Keys still held when it goes are released.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

namespace desktop_test {

class FakeKeyboard {
public:
    explicit FakeKeyboard(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~FakeKeyboard() {
        for (KeyCode code : held_) XTestFakeKeyEvent(d_, code, False, CurrentTime);
        XCloseDisplay(d_);
    }
    void Down(KeySym sym) { Send(sym, true); }
    void Up(KeySym sym) { Send(sym, false); }
    void Tap(KeySym sym) {
        Send(sym, true);
        Send(sym, false);
    }

private:
    void Send(KeySym sym, bool down) {
        const KeyCode code = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, code, down ? True : False, CurrentTime);
        if (down) held_.push_back(code);
        else std::erase(held_, code);
        XSync(d_, False);  // handled by the server before anyone asks
    }
    Display* d_;
    std::vector<KeyCode> held_;
};

}  // namespace desktop_test
