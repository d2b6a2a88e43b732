#pragma once

#include "ui_ext/resend_countdown.h"
#include "ui/control/button.h"

// The "send the SMS code" button of the windows that confirm an action with a code sent
// to the user's own number: a click disables it for 60 seconds, reading "重新发送(60s)"
// and then the seconds left, and gives it back as "发送验证码". A member of its window,
// so the countdown ends with the window. UI thread only.
class SmsCodeButton {
public:
    static constexpr std::int64_t kSeconds = 60;

    void Bind(ui::Button* button) { button_ = button; }
    // Starts the countdown; does nothing without a button.
    void Start();
    bool running() const { return countdown_.running(); }

private:
    void OnTick(std::int64_t left);

    ui::Button* button_ = nullptr;
    ResendCountdown countdown_;
};
