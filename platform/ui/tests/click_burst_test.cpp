#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/animation/animation_manager.h"
#include "ui/core/window_backend.h"
#include "ui/render/window_renderer.h"
#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;
using ui::UiPoint;
using ui_test::TestForm;

// Quick clicks of a hand on one spot of the screen, `gap` apart: each press and release goes
// to the topmost visible window under the spot at that moment, and what the clicks post
// (a close, a new window) runs as the clock moves on to the next click.
class ClickBurstTest : public ui_test::WindowTest {
protected:
    static ui::Window* WindowUnder(UiPoint spot) {
        for (ui::Window* w : ui::GetAllWindows()) {
            if (ui::IsWindow(w->GetHWND()) && w->IsWindowVisible() && w->GetWindowRect().Contains(spot)) return w;
        }
        return nullptr;
    }
    static UiPoint Spot(ui::Window* window, ui::Control* control) {
        window->LayoutIfNeeded();
        const ui::UiRect& r = control->GetPos();
        return window->ClientToScreen(UiPoint{static_cast<double>(static_cast<int>((r.left + r.right) / 2)),
                                              static_cast<double>(static_cast<int>((r.top + r.bottom) / 2))});
    }
    std::vector<ui::Window*> Burst(UiPoint spot, int clicks, std::chrono::milliseconds gap = 50ms) {
        std::vector<ui::Window*> targets;
        for (int i = 0; i < clicks; ++i) {
            if (i > 0) driver->Advance(gap);
            ui::Window* target = WindowUnder(spot);
            targets.push_back(target);
            if (!target) continue;
            const UiPoint at = target->ScreenToClient(spot);
            const ui::LPARAM where = ui::MakePointParam(static_cast<int>(at.x), static_cast<int>(at.y));
            ui::SendMessage(target->GetHWND(), ui::WM_MOUSEMOVE, 0, where);
            ui::SendMessage(target->GetHWND(), ui::WM_LBUTTONDOWN, 0, where);
            ui::SendMessage(target->GetHWND(), ui::WM_LBUTTONUP, 0, where);
        }
        driver->RunUntilIdle();
        return targets;
    }
    // The pointer goes somewhere else and time passes: what comes next is a gesture of its own.
    void Pause() {
        ui::Screen::SetCursorPos(UiPoint{1, 1});
        driver->Advance(600ms);
    }
    static void Count(ui::Control* control, int& count, std::function<void()> then = {}) {
        control->AttachClick([&count, then](ui::EventArgs*) {
            ++count;
            if (then) then();
            return true;
        });
    }
};

// A click that opens a window or shows a box under the pointer: the rest of its burst presses
// nothing in what opened; a click of its own afterwards, or one the pointer moved to, does.
TEST_F(ClickBurstTest, TheRestOfABurstPressesNothingInWhatItOpenedUnderThePointer) {
    // A window of the same layout over its opener's place, its button over the opener's.
    {
        SCOPED_TRACE("a window");
        TestForm* opener = TestForm::Open(L"MainForm", L"MainForm");
        ASSERT_NE(opener, nullptr);
        TestForm* opened = nullptr;
        int opener_clicks = 0, opened_clicks = 0;
        Count(opener->FindControl(L"btn_child"), opener_clicks, [&] {
            opened = TestForm::Open(L"SeckillForm", L"SeckillForm", opener->GetHWND());
            Count(opened->FindControl(L"btn_child"), opened_clicks);
        });
        const UiPoint spot = Spot(opener, opener->FindControl(L"btn_child"));
        const std::vector<ui::Window*> hit = Burst(spot, 3);
        ASSERT_NE(opened, nullptr);
        const UiPoint under = Spot(opened, opened->FindControl(L"btn_child"));
        ASSERT_TRUE(under.x == spot.x && under.y == spot.y);
        EXPECT_EQ(hit, (std::vector<ui::Window*>{opener, opened, opened}));
        EXPECT_EQ(opener_clicks, 1);
        EXPECT_EQ(opened_clicks, 0) << "pressed before the user saw it";

        driver->Advance(600ms);
        Burst(spot, 1);
        EXPECT_EQ(opened_clicks, 1) << "a click of its own";
        opened->DestroyWindow();
        opener->DestroyWindow();
    }
    // A box laid over the button that shows it.
    {
        SCOPED_TRACE("a box");
        TestForm* form = TestForm::Open(L"MainForm", L"MainForm");
        ASSERT_NE(form, nullptr);
        ui::Control* overlay = form->FindControl(L"overlay");
        int under_clicks = 0, overlay_presses = 0;
        Count(form->FindControl(L"btn_under"), under_clicks, [overlay] { overlay->SetVisible(true); });
        overlay->AttachEvent(ui::kEventMouseButtonDown, [&](ui::EventArgs*) {
            ++overlay_presses;
            return true;
        });
        const UiPoint spot = Spot(form, form->FindControl(L"btn_under"));
        Burst(spot, 3);
        EXPECT_EQ(under_clicks, 1);
        ASSERT_EQ(form->FindControlAt(form->ScreenToClient(spot)), overlay);
        EXPECT_EQ(overlay_presses, 0);
        driver->Advance(600ms);
        Burst(spot, 1);
        EXPECT_EQ(overlay_presses, 1);
        form->DestroyWindow();
    }
    // Opened while the pointer was elsewhere: a quick click on it goes through.
    {
        SCOPED_TRACE("the pointer elsewhere");
        TestForm* form = TestForm::Open(L"MainForm", L"MainForm");
        ASSERT_NE(form, nullptr);
        int clicks = 0;
        Count(form->FindControl(L"btn_child"), clicks);
        ui::Screen::SetCursorPos(UiPoint{1, 1});
        form->ShowWindow(false, false);
        form->ShowWindow(true, true);
        Burst(Spot(form, form->FindControl(L"btn_child")), 1);
        EXPECT_EQ(clicks, 1);
        form->DestroyWindow();
    }
}

// A burst on a box's button that closes the box (and with it the window it belongs to): the
// rest of the burst reaches nothing under them, however many of them went.
TEST_F(ClickBurstTest, ABurstOnAClosingBoxReachesNothingUnderEveryWindowThatWentWithIt) {
    enum class Closes { kBox, kBoxThenOwner, kOwner };
    const struct Case {
        const char* name;
        bool in_child;  // the box is owned by a window over the main one
        Closes closes;
    } cases[] = {
        {"a box of the main window", false, Closes::kBox},
        {"a box whose answer closes its window after it", true, Closes::kBoxThenOwner},
        {"a box whose answer closes its window, the box with it", true, Closes::kOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestForm* main = TestForm::Open(L"MainForm", L"MainForm");
        ASSERT_NE(main, nullptr);
        int main_clicks = 0;
        Count(main->FindControl(L"btn_child"), main_clicks);
        TestForm* child = c.in_child ? TestForm::Open(L"PadForm", L"AC001", main->GetHWND()) : nullptr;
        TestForm* box = TestForm::Open(L"MsgBox", L"box", c.in_child ? child->GetHWND() : main->GetHWND());
        ASSERT_NE(box, nullptr);
        const ui::HWND box_hwnd = box->GetHWND(), child_hwnd = child ? child->GetHWND() : nullptr;
        int box_clicks = 0;
        Count(box->FindControl(L"btn_child"), box_clicks, [&] {
            if (c.closes != Closes::kOwner) box->Close(1);
            if (c.closes != Closes::kBox) child->Close(1);
        });
        Pause();
        const UiPoint spot = Spot(box, box->FindControl(L"btn_child"));
        const UiPoint under = Spot(main, main->FindControl(L"btn_child"));
        ASSERT_TRUE(under.x == spot.x && under.y == spot.y);

        const std::vector<ui::Window*> hit = Burst(spot, 3);
        EXPECT_EQ(box_clicks, 1);
        EXPECT_FALSE(ui::IsWindow(box_hwnd));
        EXPECT_TRUE(!child_hwnd || !ui::IsWindow(child_hwnd));
        EXPECT_EQ(hit, (std::vector<ui::Window*>{box, main, main}));
        EXPECT_EQ(main_clicks, 0) << "the burst went on to press the main window";

        driver->Advance(600ms);
        Burst(spot, 1);
        EXPECT_EQ(main_clicks, 1) << "a click of its own";
        main->DestroyWindow();
        driver->RunUntilIdle();
    }
}

// What the user cannot see takes no click: a box shown with a fade whose clock stands still
// is at alpha 0, and a box shown since the window was last painted is not on the screen yet.
// The click goes to what is seen under it.
TEST_F(ClickBurstTest, ABoxNotYetSeenTakesNoClick) {
    TestForm* form = TestForm::Open(L"MainForm", L"MainForm");
    ASSERT_NE(form, nullptr);
    ui::Control* overlay = form->FindControl(L"overlay");
    int under_clicks = 0, overlay_presses = 0;
    Count(form->FindControl(L"btn_under"), under_clicks);
    overlay->AttachEvent(ui::kEventMouseButtonDown, [&](ui::EventArgs*) {
        ++overlay_presses;
        return true;
    });
    const UiPoint spot = Spot(form, form->FindControl(L"btn_under"));
    ui::WindowRenderer renderer(*form);

    // Fading in, the clock standing still.
    overlay->GetAnimationManager().SetFadeAlpha(true);
    Pause();
    overlay->SetVisible(true);
    driver->RunUntilIdle();
    renderer.Render();
    ASSERT_TRUE(overlay->IsVisible());
    ASSERT_EQ(overlay->GetAlpha(), 0);
    Burst(spot, 1);
    EXPECT_EQ(overlay_presses, 0) << "an unseen box took the click";
    EXPECT_EQ(under_clicks, 1);
    driver->Advance(600ms);  // the fade runs its course
    renderer.Render();
    Burst(spot, 1);
    EXPECT_EQ(overlay_presses, 1);
    EXPECT_EQ(under_clicks, 1);

    // At once, but not painted since.
    overlay->GetAnimationManager().SetFadeAlpha(false);
    overlay->SetVisible(false);
    renderer.Render();
    Pause();
    overlay->SetVisible(true);
    driver->RunUntilIdle();
    Burst(spot, 1);
    EXPECT_EQ(overlay_presses, 1) << "a box not yet painted took the click";
    EXPECT_EQ(under_clicks, 2);
    renderer.Render();
    Burst(spot, 1);
    EXPECT_EQ(overlay_presses, 2);
    form->DestroyWindow();
}

}  // namespace
