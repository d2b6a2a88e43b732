// Tooltips: the pointer resting on a control with a tooltip text shows it after the delay,
// in a pop-up that takes no activation; what hides it; where it goes at the monitor's edge.

#include <cstring>
#include <functional>

#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;
using ui_test::TestForm;

constexpr auto kDelay = std::chrono::milliseconds(ui::ToolTip::kDelayMs);

class ToolTipTest : public ui_test::WindowTest {
protected:
    // The tool bar form at a screen place, shown and active.
    TestForm* Open(ui::UiPoint at = {100, 100}) {
        auto* form = new TestForm(L"ToolTipForm", L"ToolTipForm", L"tooltip_form.xml");
        if (!form->RegisterAndCreate(nullptr, L"ToolTipForm", ui::WS_POPUP, 0, false)) return nullptr;
        form->SetWindowPos(nullptr, static_cast<int>(at.x), static_cast<int>(at.y), 0, 0,
                           ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        form->ShowWindow();
        driver->RunUntilIdle();
        return form;
    }
    // The screen point in the middle of a control.
    ui::UiPoint On(TestForm* form, const std::wstring& name) {
        const ui::UiRect r = driver->Pos(form, name);
        return form->ClientToScreen(ui::UiPoint{static_cast<double>(static_cast<int>((r.left + r.right) / 2)),
                                                static_cast<double>(static_cast<int>((r.top + r.bottom) / 2))});
    }
    std::wstring ShownText() const {
        ui::ToolTipWindow* tip = driver->ShownToolTip();
        return tip ? tip->GetText() : L"(none)";
    }
};

TEST_F(ToolTipTest, ShowsTheControlsTextOnceThePointerRestsForTheDelay) {
    TestForm* form = Open();
    ASSERT_NE(form, nullptr);
    const ui::UiPoint at = On(form, L"btn_reboot");
    driver->MovePointer(at);
    driver->Advance(kDelay - 1ms);
    EXPECT_EQ(driver->ShownToolTip(), nullptr) << "shown before the delay";
    // A move starts the wait again: the pointer has to rest.
    const ui::UiPoint rest{at.x + 2, at.y + 1};
    driver->MovePointer(rest);
    driver->Advance(kDelay - 1ms);
    EXPECT_EQ(driver->ShownToolTip(), nullptr) << "the move did not start the wait again";
    driver->Advance(1ms);
    ui::ToolTipWindow* tip = driver->ShownToolTip();
    ASSERT_NE(tip, nullptr) << "no tooltip after the pointer rested for the delay";
    EXPECT_EQ(tip->GetText(), L"重启");
    // Below and to the right of the pointer, as large as its text (two characters of the
    // default font, 12 pixels each) with its padding.
    const ui::UiRect rc = tip->GetWindowRect();
    EXPECT_GT(rc.left, rest.x);
    EXPECT_GT(rc.top, rest.y);
    EXPECT_EQ(rc.GetWidth(), 2 * 12 + 12);
    EXPECT_EQ(rc.GetHeight(), 12 + 6);
    // The window under the pointer keeps the activation; the tip is a pop-up of its own.
    EXPECT_NE(tip->GetHWND(), form->GetHWND());
    EXPECT_EQ(tip->GetParentHWND(), form->GetHWND());
    EXPECT_TRUE(tip->IsNoActivate());
    EXPECT_EQ(ui::GetActiveWindow(), form->GetHWND());
}

TEST_F(ToolTipTest, MovingOnChangesTheTipAtOnceAndAControlWithoutTextShowsNone) {
    TestForm* form = Open();
    ASSERT_NE(form, nullptr);
    driver->MovePointer(On(form, L"btn_plain"));
    driver->Advance(2s);
    EXPECT_EQ(driver->ShownToolTip(), nullptr) << "a control without a tooltip text showed one";

    driver->MovePointer(On(form, L"btn_reboot"));
    driver->Advance(kDelay);
    ASSERT_EQ(ShownText(), L"重启");
    struct Step {
        const wchar_t* control;
        const wchar_t* text;  // null: no tip
    };
    const Step steps[] = {
        {L"btn_upload", L"上传文件"},
        {L"btn_ok", L"确定"},                // a language id
        {L"row_title", L"云手机1  3天0分"},  // a label inside a row with a text shows the row's
        {L"btn_long", nullptr},              // checked below
        {L"btn_plain", nullptr},
    };
    for (const Step& step : steps) {
        const ui::UiPoint pt = On(form, step.control);
        driver->MovePointer(pt);  // no wait: the tip follows at once
        const std::string what(step.control, step.control + std::wcslen(step.control));
        if (std::wstring(step.control) == L"btn_long") {
            // A long text wraps at the tip's width instead of running across the screen.
            ui::ToolTipWindow* tip = driver->ShownToolTip();
            ASSERT_NE(tip, nullptr);
            EXPECT_LE(tip->GetWindowRect().GetWidth(), 400 + 12);
            EXPECT_EQ(tip->GetWindowRect().GetHeight(), 2 * 12 + 6);
            continue;
        }
        EXPECT_EQ(ShownText(), step.text ? step.text : L"(none)") << what;
        if (ui::ToolTipWindow* tip = driver->ShownToolTip()) {
            EXPECT_GT(tip->GetWindowRect().left, pt.x) << what << ": the tip did not move with the pointer";
            EXPECT_GT(tip->GetWindowRect().top, pt.y) << what;
        }
    }
    driver->Advance(2s);
    EXPECT_EQ(driver->ShownToolTip(), nullptr);
}

TEST_F(ToolTipTest, ThePointerLeavingAPressAKeyLosingTheFocusOrTheControlGoingHideIt) {
    struct Case {
        const char* what;
        std::function<void(TestForm*)> act;
        bool held_off;  // the control shows no tip again until the pointer has left it
    };
    const Case cases[] = {
        {"the pointer leaves the window",
         [&](TestForm*) {
             driver->MovePointer({50, 50});
         },
         false},
        {"a press", [&](TestForm* f) { driver->Click(f, L"btn_reboot"); }, true},
        {"a key", [&](TestForm* f) { driver->PressKey(f, 'A'); }, true},
        {"the window losing the focus", [](TestForm*) { ui::SetActiveWindowFromSystem(nullptr); }, true},
        {"the window hidden", [](TestForm* f) { f->ShowWindow(false, false); }, false},
        {"the control hidden", [](TestForm* f) { f->FindControl(L"btn_reboot")->SetVisible(false); }, false},
        {"the control taken away",
         [](TestForm* f) { dynamic_cast<ui::Box*>(f->FindControl(L"tools"))->Remove(f->FindControl(L"btn_reboot")); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestForm* form = Open();
        ASSERT_NE(form, nullptr);
        const ui::UiPoint at = On(form, L"btn_reboot");
        driver->MovePointer(at);
        driver->Advance(kDelay);
        ASSERT_EQ(ShownText(), L"重启");
        c.act(form);
        driver->RunUntilIdle();
        EXPECT_EQ(driver->ShownToolTip(), nullptr);
        if (c.held_off) {
            driver->MovePointer(at);
            driver->Advance(2s);
            EXPECT_EQ(driver->ShownToolTip(), nullptr) << "back while the pointer stayed on the control";
            // Once the pointer has been elsewhere the control has its tip again.
            driver->MovePointer(On(form, L"btn_plain"));
            driver->MovePointer(at);
            driver->Advance(kDelay);
            EXPECT_EQ(ShownText(), L"重启");
        }
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
}

TEST_F(ToolTipTest, StaysInsideTheWorkAreaAtTheMonitorsEdge) {
    // One 800 x 600 monitor with a 40-pixel task bar; the form sits in its bottom-right
    // corner, its long tip's control right at the task bar.
    ui::Screen::SetMonitors({ui::MonitorInfo{ui::UiRect(0, 0, 800, 600), ui::UiRect(0, 0, 800, 560)}});
    TestForm* form = Open({500, 532});
    ASSERT_NE(form, nullptr);
    const ui::UiPoint at = On(form, L"btn_long");
    ASSERT_GT(at.y + 20, 560);
    driver->MovePointer(at);
    driver->Advance(kDelay);
    ui::ToolTipWindow* tip = driver->ShownToolTip();
    ASSERT_NE(tip, nullptr);
    const ui::UiRect rc = tip->GetWindowRect();
    EXPECT_GE(rc.left, 0);
    EXPECT_GE(rc.top, 0);
    EXPECT_LE(rc.right, 800);
    EXPECT_LE(rc.bottom, 560) << "the tip runs under the task bar";
    // With no room below it goes above the pointer, never under it.
    EXPECT_LT(rc.bottom, at.y);
    EXPECT_FALSE(rc.Contains(at));
}

}  // namespace
