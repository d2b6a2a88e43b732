#pragma once

// The library's key codes for Windows virtual keys.
class Keyboard {
public:
    static Keyboard* GetInstance();
    // The phone's key code for `virtualKey`, or -1.
    int getKeyCode(int virtualKey) const;

private:
    Keyboard() = default;
};
