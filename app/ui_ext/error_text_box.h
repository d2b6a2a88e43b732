#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace nim_comp {
class WindowEx;
}

// Shows the service client's error texts (AppEvent::ErrorMessage) in a message box over a
// form, one box at a time: a text raised while the box is open is dropped. A member of
// the form; the form is the subscription's owner and unsubscribes it when it goes.
// While several forms show error texts (the main window under a sign-in window that adds
// an account), the one that subscribed last shows them: one text, one box, over the
// window the user is working in.
class ErrorTextBox {
public:
    ErrorTextBox() = default;
    ~ErrorTextBox();
    ErrorTextBox(const ErrorTextBox&) = delete;
    ErrorTextBox& operator=(const ErrorTextBox&) = delete;

    // `beforeShow` runs on the UI thread for each text this form takes, just before its box
    // would open (also when a later form shows it instead).
    void Subscribe(nim_comp::WindowEx* form, std::function<void()> beforeShow = {});

private:
    void Show(nim_comp::WindowEx* form, const std::wstring& text);

    std::function<void()> before_show_;
    std::atomic<bool> open_{false};
    nim_comp::WindowEx* form_ = nullptr;
};
