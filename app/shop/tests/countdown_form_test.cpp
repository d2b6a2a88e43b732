#include "shop/countdown_form.h"

#include "shop/promo_messages.h"
#include "shop/tests/promo_test_env.h"

namespace {

using promo_test::PromoTest;

class CountDownFormTest : public PromoTest {};

TEST_F(CountDownFormTest, CountsDownBesideTheMainWindowOneTickerAndHidesAtZero) {
    CountDownForm* form = ShowCountDownForm(owner_hwnd(), 3661);
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    EXPECT_TRUE(form->IsWindowVisible());
    EXPECT_NE(driver->ActiveWindow(), form) << "shown without taking the focus";
    const ui::UiRect main = owner->GetWindowRect();
    EXPECT_EQ(form->GetWindowRect(), ui::UiRect((main.left + main.right) / 2 + 160, main.top,
                                                (main.left + main.right) / 2 + 160 + 80, main.top + 94));
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"01:01:01");
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"01:01:00");

    // A new count while running: the same countdown goes on from it, one step a second.
    EXPECT_EQ(ShowCountDownForm(owner_hwnd(), 3), form);
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"00:00:02");
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"00:00:01");

    // The button asks the main window for the renewal window and the count goes on.
    ASSERT_TRUE(driver->Click(form, L"btn_fun"));
    EXPECT_EQ(owner->Of(WM_MAIN_SHOW_GROUP_RENEW).size(), 1u);
    EXPECT_TRUE(form->started());

    Second();
    EXPECT_FALSE(form->IsWindowVisible());
    EXPECT_FALSE(form->started());
    Second();
    EXPECT_EQ(form->seconds(), 0) << "stopped";

    // Shown again where it was; no time left shows it without counting.
    form->MoveWindow(10, 20);
    for (std::int64_t none : {0LL, -5LL}) {
        EXPECT_EQ(ShowCountDownForm(owner_hwnd(), none), form);
        EXPECT_TRUE(form->IsWindowVisible());
        EXPECT_FALSE(form->started());
        EXPECT_EQ(form->GetWindowRect().left, 10);
    }
    // Beyond an int: the largest int, counting.
    ShowCountDownForm(owner_hwnd(), 5000000000LL);
    EXPECT_EQ(form->seconds(), 2147483647);
    EXPECT_TRUE(form->started());
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"596523:14:07");
}

TEST_F(CountDownFormTest, EscLeavesTheCountdownOpenAndCounting) {
    CountDownForm* form = ShowCountDownForm(owner_hwnd(), 10);
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    const ui::HWND hwnd = form->GetHWND();
    driver->PressKey(form, ui::VK_ESCAPE);
    driver->RunUntilIdle();
    ASSERT_TRUE(ui::IsWindow(hwnd));
    EXPECT_TRUE(form->IsWindowVisible());
    Second();
    EXPECT_EQ(form->seconds(), 9);
}

}  // namespace
