#pragma once

#include <cstdint>
#include <string>

#include "shop/second_ticker.h"
#include "ui/comp/window_ex.h"

// The small window beside the main window that counts down to the end of the newest
// group-buying campaign and opens the group-buying panel when clicked (3073). Created once;
// hidden by its close button and when the count runs out.
class GroupBuyingCountDownForm : public nim_comp::WindowEx {
public:
    static constexpr int kWidth = 88;
    static constexpr int kHeight = 100;
    static constexpr ui::UINT kShowGroupBuying = 3073;

    explicit GroupBuyingCountDownForm(ui::HWND owner) : owner_(owner) {}

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"group_buying/layout/group_buying_countdown_form.xml"; }
    void InitWindow() override;

    void SetSeconds(std::int64_t seconds) { seconds_ = seconds; }
    std::int64_t seconds() const { return seconds_; }
    bool running() const { return running_; }
    // Ended: the ended look, no count. Otherwise the running look, and a countdown starts
    // when none runs and there is time left (a running one goes on from the seconds set).
    void Update(bool ended);

private:
    void OnSecond();
    void Stop();

    const ui::HWND owner_;
    std::int64_t seconds_ = 0;
    bool running_ = false;
    SecondTicker ticker_;
};

// Where the countdown opens for a main window at `main`: over its top edge, 160 right of its
// middle and 30 above its top, held inside the work area.
ui::UiPoint PlaceGroupBuyingCountDown(const ui::UiRect& main, const ui::UiRect& work);

// What the main window does for 3074: shows its group-buying countdown (created the first
// time, owned by it, placed by PlaceGroupBuyingCountDown, without taking the focus; shown
// again where it is later), sets the seconds and updates it with `ended`.
GroupBuyingCountDownForm* ShowGroupBuyingCountDownForm(ui::HWND mainWindow, std::int64_t seconds, bool ended);
