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
class ErrorTextBox {
public:
    // `beforeShow` runs on the UI thread just before each box opens.
    void Subscribe(nim_comp::WindowEx* form, std::function<void()> beforeShow = {});

private:
    void Show(nim_comp::WindowEx* form, const std::wstring& text);

    std::function<void()> before_show_;
    std::atomic<bool> open_{false};
};
