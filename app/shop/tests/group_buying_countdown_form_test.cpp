#include "shop/group_buying_countdown_form.h"

#include "shop/tests/promo_test_env.h"
#include "ui/core/window_backend.h"

namespace {

using promo_test::PromoTest;

class GroupBuyingCountDownFormTest : public PromoTest {
protected:
    std::wstring Background(GroupBuyingCountDownForm* form) {
        return driver->Find(form, L"countdown_bk")->GetBkImage().file;
    }
};

TEST_F(GroupBuyingCountDownFormTest, RunningEndedAndIdleLooksWithOneTicker) {
    // A failed campaign request: shown with the running look, nothing counts.
    GroupBuyingCountDownForm* form = ShowGroupBuyingCountDownForm(owner_hwnd(), 0, false);
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    EXPECT_TRUE(form->IsWindowVisible());
    EXPECT_EQ(Background(form), L"group_buying/image/countdown_bg2.png");
    EXPECT_FALSE(form->running());
    Second();
    EXPECT_TRUE(form->IsWindowVisible());

    // One hour; a new count while running moves the same countdown.
    EXPECT_EQ(ShowGroupBuyingCountDownForm(owner_hwnd(), 3600, false), form);
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"01:00:00");
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"00:59:59");
    ShowGroupBuyingCountDownForm(owner_hwnd(), 2, false);
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"00:00:01");
    ASSERT_TRUE(driver->Click(form, L"btn_fun"));
    ASSERT_EQ(owner->Of(3073).size(), 1u);
    EXPECT_EQ(owner->Of(3073)[0].wparam, 1u);
    EXPECT_EQ(owner->Of(3073)[0].lparam, 0);
    Second();
    EXPECT_FALSE(form->IsWindowVisible()) << "hidden at zero";
    EXPECT_FALSE(form->running());

    // Ended: the ended look, the label hidden, no count.
    ShowGroupBuyingCountDownForm(owner_hwnd(), 0, true);
    EXPECT_TRUE(form->IsWindowVisible());
    EXPECT_EQ(Background(form), L"group_buying/image/countdown_bg.png");
    EXPECT_FALSE(driver->IsVisible(form, L"label_remain_time"));

    // The close button stops and hides.
    ShowGroupBuyingCountDownForm(owner_hwnd(), 100, false);
    EXPECT_TRUE(form->running());
    ASSERT_TRUE(driver->Click(form, L"gb_btn_close_countdown"));
    EXPECT_FALSE(form->IsWindowVisible());
    EXPECT_FALSE(form->running());
    EXPECT_EQ(form->seconds(), 0);
}

// The window opens over the main window's top edge, its left edge 160 right of the main
// window's middle and its top 30 above the main window's, held inside the work area.
TEST_F(GroupBuyingCountDownFormTest, OpensOverTheMainWindowsTopEdgeInsideTheWorkArea) {
    const ui::UiRect work = ui::Screen::GetPrimaryMonitor().work;  // 1920 x 1040 headless
    const struct {
        ui::UiRect main;
        ui::UiPoint at;
    } cases[] = {
        {{100, 100, 1100, 800}, {760, 70}},
        {{320, 0, 1600, 1000}, {1120, 0}},                                        // no room above: at the top
        {{1500, 100, 1920, 800}, {1920 - GroupBuyingCountDownForm::kWidth, 70}},  // at the right edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x);
        owner->SetWindowPos(nullptr, c.main.left, c.main.top, c.main.GetWidth(), c.main.GetHeight(),
                            ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
        GroupBuyingCountDownForm* form = ShowGroupBuyingCountDownForm(owner_hwnd(), 60, false);
        ASSERT_NE(form, nullptr);
        const ui::UiRect rc = form->GetWindowRect();
        EXPECT_EQ(rc.left, c.at.x);
        EXPECT_EQ(rc.top, c.at.y);
        EXPECT_EQ(rc.GetWidth(), GroupBuyingCountDownForm::kWidth);
        EXPECT_EQ(rc.GetHeight(), GroupBuyingCountDownForm::kHeight);
        EXPECT_TRUE(rc.left >= work.left && rc.top >= work.top && rc.right <= work.right && rc.bottom <= work.bottom);
        form->Close();
        driver->RunUntilIdle();
    }
}

}  // namespace
