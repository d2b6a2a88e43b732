#include <algorithm>
#include <chrono>
#include <string>

#include "res_form_test_env.h"
#include "ui/animation/animation_manager.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/menu_box.h"

namespace {

using namespace std::chrono_literals;
using ui_ext_test::ResForm;

class MenuBoxTest : public ui_ext_test::ResSkinTest {
protected:
    void SetUp() override {
        ResSkinTest::SetUp();
        // One 1920 x 1080 monitor with a 40-pixel task bar at the bottom.
        ui::Screen::SetMonitors({ui::MonitorInfo{ui::UiRect(0, 0, 1920, 1080), ui::UiRect(0, 0, 1920, 1040)}});
    }
    // Opens the account menu at the point, as the sign-in window does.
    MenuBox* Show(ui::UiPoint pt) {
        auto* box = new MenuBox;
        {
            std::wstring file = L"account_menu.xml";
            if (!box->ShowAt(file, pt)) {
                delete box;
                return nullptr;
            }
        }  // the caller's text is gone; the box keeps its own copy
        box->AdjustPosition();
        return box;
    }
    // The content's rectangle on the screen (the window less its shadow).
    static ui::UiRect ContentRect(MenuBox* box) {
        ui::UiRect rc = box->GetWindowRect();
        rc.Deflate(box->GetShadowCorner());
        return rc;
    }
};

TEST_F(MenuBoxTest, OpensAtThePointAndStaysInsideTheWorkArea) {
    struct Case {
        ui::UiPoint point;
        double want_left, want_top;  // -1: the point itself
    };
    // The menu is 280 x 300 (ten rows of 30).
    const Case cases[] = {
        {{100, 100}, 100, 100},     // room everywhere
        {{100, 900}, 100, 600},     // no room below the point: it opens upward
        {{1800, 100}, 1640, 100},   // no room on the right: it moves left
        {{1900, 1030}, 1640, 730},  // both
        {{-50, 10}, 0, 10},         // left of the screen
        {{100, 200}, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        MenuBox* box = Show(c.point);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->SkinFileName(), L"account_menu.xml");
        EXPECT_EQ(ui::FindWindow(MenuBox::kClassName, MenuBox::kWindowName), box->GetHWND());
        EXPECT_TRUE(box->IsTopmost());
        EXPECT_EQ(driver->ActiveWindow(), box);
        const ui::UiRect rc = ContentRect(box);
        EXPECT_EQ(rc, ui::UiRect(c.want_left, c.want_top, c.want_left + 280, c.want_top + 300));
        box->DestroyWindow();
        driver->RunUntilIdle();
    }
}

TEST_F(MenuBoxTest, ClosesOnEscAndWhenAnotherWindowTakesTheFocus) {
    ResForm* form = ResForm::Open(L"login");
    ASSERT_TRUE(form);
    MenuBox* box = Show({200, 200});
    ASSERT_TRUE(box);
    ui::HWND hwnd = box->GetHWND();
    driver->PressKey(box, ui::VK_ESCAPE);
    EXPECT_FALSE(Alive(hwnd));

    box = Show({200, 200});
    hwnd = box->GetHWND();
    ASSERT_TRUE(driver->Click(box, L"menu_3"));  // a click inside keeps it
    EXPECT_TRUE(Alive(hwnd));
    ASSERT_TRUE(driver->Click(form, L"btn_yes"));
    EXPECT_FALSE(Alive(hwnd));
    EXPECT_EQ(ui::FindWindow(MenuBox::kClassName, MenuBox::kWindowName), nullptr);
}

// A box whose content rolls ("fadelooproll"), inside a window.
class LoopRollTest : public ui_ext_test::ResSkinTest {
protected:
    void SetUp() override {
        ResSkinTest::SetUp();
        window = std::make_unique<ui::Window>();
        auto* root = new ui::VBox;
        roll = new ui::VBox;
        roll->SetFixedHeight(40);
        root->Add(roll);
        window->AttachBox(root);
        window->Resize(200, 100);
        window->LayoutIfNeeded();
    }
    void TearDown() override {
        window.reset();
        ResSkinTest::TearDown();
    }
    ui::AnimationPlayer* Roll() { return roll->GetAnimationManager().GetAnimationPlayer(ui::kAnimationLoopRoll); }
    double Offset() const { return roll->GetRenderOffset().y; }

    std::unique_ptr<ui::Window> window;
    ui::VBox* roll = nullptr;
};

TEST_F(LoopRollTest, RollsTwiceTheContentHeightBackAndForthWhileShown) {
    for (int i = 0; i < 3; ++i) {
        auto* row = new ui::Control;
        row->SetFixedHeight(30);
        roll->Add(row);
    }
    roll->ApplyAttribute(L"fadelooproll", L"true");
    ui::AnimationPlayer* player = Roll();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetStartValue(), 0);
    EXPECT_EQ(player->GetEndValue(), 180);
    EXPECT_TRUE(player->IsReverseLoop());
    EXPECT_FALSE(player->IsPlaying());  // it waits for the box to appear

    roll->SetVisible(true);
    EXPECT_TRUE(player->IsPlaying());
    // Slowly speeding up, then steady, then slowing down to the end, and back again.
    driver->Advance(1000ms);
    const double after_1s = Offset();
    EXPECT_GT(after_1s, 0);
    driver->Advance(1000ms);
    EXPECT_GT(Offset(), after_1s);
    EXPECT_LT(Offset(), 180);
    driver->Advance(20s);
    EXPECT_TRUE(player->IsPlaying());
    double highest = 0, lowest = 1e9;
    for (int i = 0; i < 300; ++i) {
        driver->Advance(100ms);
        highest = std::max(highest, Offset());
        lowest = std::min(lowest, Offset());
    }
    EXPECT_NEAR(highest, 180, 1);
    EXPECT_NEAR(lowest, 0, 1);

    // Hidden through the fade visibility: the roll stops and the box hides.
    roll->SetVisible(false);
    EXPECT_FALSE(roll->IsVisible());
    EXPECT_FALSE(player->IsPlaying());
    const double stopped = Offset();
    driver->Advance(2s);
    EXPECT_EQ(Offset(), stopped);
}

TEST_F(LoopRollTest, AnEmptyBoxRollsOverTwoHundredPixelsAndTheAttributeSwitchesItOff) {
    // As read from a layout, before its rows exist.
    roll->ApplyAttribute(L"fadelooproll", L"true");
    ASSERT_TRUE(Roll());
    EXPECT_EQ(Roll()->GetEndValue(), 200);
    ui::AnimationPlayer* first = Roll();
    roll->ApplyAttribute(L"fadelooproll", L"true");
    EXPECT_NE(Roll(), first);  // replaced, still one
    roll->ApplyAttribute(L"fadelooproll", L"false");
    EXPECT_EQ(Roll(), nullptr);
    roll->ApplyAttribute(L"fadelooproll", L"yes");
    EXPECT_EQ(Roll(), nullptr);
}

TEST_F(LoopRollTest, TheRolledContentIsDrawnShiftedAndCutToTheBox) {
    auto* row = new ui::Control;
    row->SetFixedHeight(20);
    row->SetBkColor(L"#FFFF0000");
    auto* row2 = new ui::Control;
    row2->SetFixedHeight(20);
    row2->SetBkColor(L"#FF0000FF");
    roll->Add(row);
    roll->Add(row2);
    window->LayoutIfNeeded();
    ui::Bitmap still = ui::RenderWindow(*window);
    EXPECT_EQ(still.GetPixel(10, 5), 0xFFFF0000u);
    EXPECT_EQ(still.GetPixel(10, 25), 0xFF0000FFu);
    roll->SetRenderOffset(ui::UiPoint{0, 20});
    ui::Bitmap up = ui::RenderWindow(*window);
    EXPECT_EQ(up.GetPixel(10, 5), 0xFF0000FFu);
    EXPECT_EQ(up.GetPixel(10, 25), 0u);  // nothing below the content
    roll->SetRenderOffset(ui::UiPoint{0, -20});
    ui::Bitmap down = ui::RenderWindow(*window);
    EXPECT_EQ(down.GetPixel(10, 5), 0u);
    EXPECT_EQ(down.GetPixel(10, 25), 0xFFFF0000u);
    EXPECT_EQ(down.GetPixel(10, 45), 0u);  // the second row is cut off at the box's edge
}

}  // namespace
