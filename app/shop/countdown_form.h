#pragma once

#include <cstdint>
#include <string>

#include "shop/second_ticker.h"
#include "ui/comp/window_ex.h"
#include "ui/control/label.h"

// The small window beside the main window that counts down the group-renewal offer and
// opens the renewal window when clicked (3064). Created once, hidden when the count runs out.
class CountDownForm : public nim_comp::WindowEx {
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 94;

    explicit CountDownForm(ui::HWND owner) : owner_(owner) {}

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"countdown_form.xml"; }
    void InitWindow() override;
    // The countdown goes only when the offer ends.
    void EscapePressed(bool& handled) override { handled = true; }

    // The offer's seconds left; a count beyond an int is taken as the largest int.
    void SetSeconds(std::int64_t seconds);
    int seconds() const { return seconds_; }
    bool started() const { return started_; }
    // Starts counting down once a second when not counting yet and there is time left; a
    // running countdown just goes on from the seconds set last.
    void Start();

private:
    void OnSecond();
    void ShowRemaining();

    const ui::HWND owner_;
    ui::Label* label_remain_time_ = nullptr;
    int seconds_ = 0;
    bool started_ = false;
    SecondTicker ticker_;
};

// What the main window does for 3065: shows its countdown window (created the first time,
// owned by it, beside it, without taking the focus), sets the seconds and starts it.
CountDownForm* ShowCountDownForm(ui::HWND mainWindow, std::int64_t seconds);
