// Real windows and real pointer input (xdotool): what a user's desktop does with presses on
// the windows' captions, with and without a window manager.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "real_window_env.h"
#include "ui/control/checkbox.h"
#include "testsupport/desktop_wm.h"
#include "testsupport/desktop_xvfb.h"

// Last: Xlib's macros (None, Bool, True) would clash with the names above.
#include <X11/Xlib.h>

namespace {

using namespace real_window_test;

// The same checks on a bare X server, where the program moves its windows itself.
class SdlBareDesktopInputTest : public SdlWindowTest {
protected:
    const std::string& DisplayName() const override { return desktop_test::BareTestDisplay::Name(); }
    const char* MissingDisplay() const override {
        return "no X display without a window manager: Xvfb could not be started";
    }
};

// A form with a caption bar (a title label, a close button) and a button below it, shown at
// (x, y); its button counts its clicks.
struct CaptionForm {
    ui_test::TestForm* form = nullptr;
    ::Window xid = 0;
    int clicks = 0;
};

void OpenCaptionForm(SdlWindowTest& t, CaptionForm& f, const std::string& title, int x, int y,
                     ui::UINT style = ui::WS_CAPTION | ui::WS_SYSMENU) {
    f.form = new ui_test::TestForm(L"SdlCaptionForm", Utf8ToWide(title), L"sdl_caption_form.xml");
    f.form->on_init = [&f](ui_test::TestForm* form) {
        form->AttachCaptionButtons();
        form->FindControl(L"btn_ok")->AttachClick([&f](ui::EventArgs*) {
            ++f.clicks;
            return true;
        });
    };
    ASSERT_TRUE(f.form->RegisterAndCreate(nullptr, Utf8ToWide(title), style, 0));
    f.form->SetWindowText(Utf8ToWide(title));
    f.form->SetWindowPos(nullptr, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    f.form->ShowWindow();
    f.xid = t.WaitForMappedWindow(title);
    ASSERT_NE(f.xid, 0u) << title;
    // The manager has placed and focused it before the pointer comes.
    t.driver->RunUntil([] { return false; }, 300ms);
}

// After a drag that left the window at `moved`: nothing holds it, the pointer moves on alone
// (the window stays) and the button's click is the button's. Closes the form.
void ExpectTheDragLetGo(SdlWindowTest& t, CaptionForm& f, ui::UiPoint moved) {
    ASSERT_TRUE(t.Run({"xdotool", "mousemove_relative", "--sync", "120", "90"}));
    t.driver->RunUntil([] { return false; }, 300ms);
    const auto after = t.ScreenOrigin(f.xid);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->x, moved.x);
    EXPECT_EQ(after->y, moved.y);
    ASSERT_TRUE(t.ClickScreen(t.CentreOnScreen(*after, f.form->FindControl(L"btn_ok"))));
    EXPECT_TRUE(t.driver->RunUntil([&] { return f.clicks == 1; }, 5s)) << "the click after the drag was swallowed";
    f.form->Close();
    t.driver->RunUntilIdle();
}

// A press and release on the caption with no pause between them (a touchpad's tap), then the
// pointer moves on with no button held: the window stays where it was, and the next click on
// its button is the button's.
void CheckATapOnTheCaptionLeavesTheWindowWhereItIs(SdlWindowTest& t) {
    CaptionForm f;
    OpenCaptionForm(t, f, "sdl-tap-" + std::to_string(getpid()), 200, 150);
    if (testing::Test::HasFatalFailure()) return;
    const auto before = t.ScreenOrigin(f.xid);
    ASSERT_TRUE(before);
    const int x = static_cast<int>(before->x) + 60, y = static_cast<int>(before->y) + 20;  // the title
    ASSERT_TRUE(
        t.Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mouseup", "1"}));
    t.driver->RunUntil([] { return false; }, 300ms);
    ASSERT_TRUE(t.Run({"xdotool", "mousemove", "--sync", std::to_string(x + 150), std::to_string(y + 120)}));
    t.driver->RunUntil([] { return false; }, 500ms);
    const auto after = t.ScreenOrigin(f.xid);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->x, before->x) << "the window followed the pointer after a tap on its caption";
    EXPECT_EQ(after->y, before->y) << "the window followed the pointer after a tap on its caption";
    ASSERT_TRUE(t.ClickScreen(t.CentreOnScreen(*after, f.form->FindControl(L"btn_ok"))));
    EXPECT_TRUE(t.driver->RunUntil([&] { return f.clicks == 1; }, 5s)) << "the click after the tap was swallowed";
    f.form->Close();
    t.driver->RunUntilIdle();
}

// The caption dragged with the button held moves the window by as much as the pointer moved;
// afterwards the window takes clicks as before. With `unseen_popup`, the drag starts on the
// part of the caption that a pop-up box covers while nothing of it is seen yet (a fade that
// has not begun): the box takes no part in it.
void CheckADragOnTheCaptionMovesTheWindow(SdlWindowTest& t, bool unseen_popup = false) {
    CaptionForm f;
    OpenCaptionForm(t, f, "sdl-drag-" + std::to_string(getpid()), 200, 150);
    if (testing::Test::HasFatalFailure()) return;
    int popup_presses = 0;
    if (unseen_popup) {
        ui::Control* popup = f.form->FindControl(L"popup");
        popup->SetAlpha(0);
        popup->SetVisible(true);
        f.form->FindControl(L"popup_picture")->AttachEvent(ui::kEventMouseButtonDown, [&](ui::EventArgs*) {
            ++popup_presses;
            return true;
        });
        t.driver->RunUntil([] { return false; }, 300ms);
    }
    const auto before = t.ScreenOrigin(f.xid);
    ASSERT_TRUE(before);
    const int x = static_cast<int>(before->x) + (unseen_popup ? 200 : 60), y = static_cast<int>(before->y) + 20;
    ASSERT_TRUE(t.Run({"xdotool",
                       "mousemove",
                       std::to_string(x),
                       std::to_string(y),
                       "mousedown",
                       "1",
                       "sleep",
                       "0.1",
                       "mousemove_relative",
                       "10",
                       "8",
                       "sleep",
                       "0.1",
                       "mousemove_relative",
                       "40",
                       "30",
                       "sleep",
                       "0.1",
                       "mousemove_relative",
                       "50",
                       "42",
                       "sleep",
                       "0.3",
                       "mouseup",
                       "1"}));
    ui::UiPoint moved{};
    EXPECT_TRUE(t.driver->RunUntil(
        [&] {
            const auto at = t.ScreenOrigin(f.xid);
            if (at) moved = *at;
            return at && at->x == before->x + 100 && at->y == before->y + 80;
        },
        5s))
        << "the window is at " << moved.x << "," << moved.y << ", was at " << before->x << "," << before->y;
    EXPECT_EQ(popup_presses, 0) << "the unseen box took the press";
    // The toolkit knows where it is now.
    EXPECT_TRUE(t.driver->RunUntil([&] { return f.form->GetWindowRect().left == moved.x; }, 5s));
    ExpectTheDragLetGo(t, f, moved);
}

// A quick drag from the empty middle of the caption while the program is busy (drawing,
// say): the press, the pointer's move and the release are all queued before it looks. The
// window moves by as much as the pointer moved from where the press was, not from where
// the pointer is by the time the press is handled.
void CheckAQuickDragOnABusyWindowMovesIt(SdlWindowTest& t) {
    CaptionForm f;
    OpenCaptionForm(t, f, "sdl-quick-drag-" + std::to_string(getpid()), 200, 150);
    if (testing::Test::HasFatalFailure()) return;
    const auto before = t.ScreenOrigin(f.xid);
    ASSERT_TRUE(before);
    const int x = static_cast<int>(before->x) + 160, y = static_cast<int>(before->y) + 20;
    os::Process drag =
        os::Process::Spawn(ToolPath("xdotool"), {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1",
                                                 "mousemove_relative", "70", "50", "sleep", "0.2", "mouseup", "1"});
    ASSERT_TRUE(drag.started());
    std::this_thread::sleep_for(150ms);  // busy: the press and the move wait in the queue
    ASSERT_TRUE(t.driver->RunUntil([&] { return drag.WaitUntil(std::chrono::steady_clock::now()).has_value(); }, 5s));
    ui::UiPoint moved{};
    EXPECT_TRUE(t.driver->RunUntil(
        [&] {
            const auto at = t.ScreenOrigin(f.xid);
            if (at) moved = *at;
            return at && at->x == before->x + 70 && at->y == before->y + 50;
        },
        5s))
        << "the window is at " << moved.x << "," << moved.y << ", was at " << before->x << "," << before->y;
    ExpectTheDragLetGo(t, f, moved);
}

// A small window the dragged one owns, shown over its page without taking the activation (a
// count-down float over the main window): it is above its owner before a drag of the owner's
// caption and stays so afterwards, and after the owner's size changes. The owner is of a fixed
// size, or sizable with a smallest size (as the main window is).
void CheckADragOnTheCaptionKeepsTheOwnedWindowsAbove(SdlWindowTest& t, bool sizable) {
    const std::string tag = std::to_string(getpid()) + (sizable ? "-sizable" : "");
    CaptionForm owner;
    OpenCaptionForm(t, owner, "sdl-drag-owner-" + tag, 200, 150,
                    ui::WS_CAPTION | ui::WS_SYSMENU | (sizable ? ui::WS_THICKFRAME : 0u));
    if (testing::Test::HasFatalFailure()) return;
    if (sizable) owner.form->SetMinInfo(300, 200, false);
    const auto before = t.ScreenOrigin(owner.xid);
    ASSERT_TRUE(before);
    const std::string float_title = "sdl-drag-float-" + tag;
    auto* owned = new ui_test::TestForm(L"SdlForm", Utf8ToWide(float_title), L"sdl_form.xml");
    ASSERT_TRUE(owned->RegisterAndCreate(owner.form->GetHWND(), Utf8ToWide(float_title), 0, ui::WS_EX_TOOLWINDOW));
    owned->SetWindowText(Utf8ToWide(float_title));
    owned->SetWindowPos(nullptr, static_cast<int>(before->x) + 180, static_cast<int>(before->y) + 60, 100, 100,
                        ui::SWP_NOZORDER);
    owned->ShowWindow(true, false);
    const ::Window owned_x = t.WaitForMappedWindow(float_title);
    ASSERT_NE(owned_x, 0u);
    ASSERT_TRUE(t.driver->RunUntil([&] { return t.StackedAbove(owner.xid, owned_x); }, 10s))
        << "the owned window went up under its owner";
    // A click on the owner's page below the float: the owner is the active window, under it still.
    ASSERT_TRUE(t.ClickScreen(ui::UiPoint{before->x + 250, before->y + 200}));
    ASSERT_TRUE(t.driver->RunUntil([&] { return ui::GetActiveWindow() == owner.form->GetHWND(); }, 5s));
    t.driver->RunUntil([] { return false; }, 300ms);
    ASSERT_TRUE(t.StackedAbove(owner.xid, owned_x)) << "a click on the owner put it over the window it owns";

    // The empty middle of the caption, dragged 40 px to the right in two unequal steps (SDL
    // drops a motion that leaves the pointer where it last was in the window, as the window's
    // own move after an equal step would).
    const int x = static_cast<int>(before->x) + 60, y = static_cast<int>(before->y) + 20;
    ASSERT_TRUE(t.Run({"xdotool",
                       "mousemove",
                       std::to_string(x),
                       std::to_string(y),
                       "mousedown",
                       "1",
                       "sleep",
                       "0.1",
                       "mousemove_relative",
                       "10",
                       "0",
                       "sleep",
                       "0.1",
                       "mousemove_relative",
                       "30",
                       "0",
                       "sleep",
                       "0.3",
                       "mouseup",
                       "1"}));
    ui::UiPoint moved{};
    EXPECT_TRUE(t.driver->RunUntil(
        [&] {
            const auto at = t.ScreenOrigin(owner.xid);
            if (at) moved = *at;
            return at && at->x == before->x + 40 && at->y == before->y;
        },
        5s))
        << "the window is at " << moved.x << "," << moved.y << ", was at " << before->x << "," << before->y;
    t.driver->RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(t.StackedAbove(owner.xid, owned_x)) << "the drag put the owner over the window it owns";

    // The owner grows (the page asks for more room), which the window system may take as a
    // restack of it as well: the float stays above it.
    owner.form->SetWindowPos(nullptr, 0, 0, 360, 280, ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    XWindowAttributes attrs{};
    EXPECT_TRUE(t.driver->RunUntil(
        [&] {
            XSync(t.x_, False);
            return XGetWindowAttributes(t.x_, owner.xid, &attrs) && attrs.width == 360 && attrs.height == 280;
        },
        5s))
        << "the window is " << attrs.width << "x" << attrs.height;
    t.driver->RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(t.StackedAbove(owner.xid, owned_x)) << "the new size put the owner over the window it owns";
    owned->Close();
    owner.form->Close();
    t.driver->RunUntilIdle();
}

TEST_F(SdlWindowTest, ATapOnTheCaptionLeavesTheWindowWhereItIs) {
    CheckATapOnTheCaptionLeavesTheWindowWhereItIs(*this);
}
TEST_F(SdlBareDesktopInputTest, ATapOnTheCaptionLeavesTheWindowWhereItIs) {
    CheckATapOnTheCaptionLeavesTheWindowWhereItIs(*this);
}
TEST_F(SdlWindowTest, ADragOnTheCaptionMovesTheWindow) { CheckADragOnTheCaptionMovesTheWindow(*this); }
TEST_F(SdlBareDesktopInputTest, ADragOnTheCaptionMovesTheWindow) { CheckADragOnTheCaptionMovesTheWindow(*this); }
TEST_F(SdlWindowTest, AQuickDragOnABusyWindowMovesIt) { CheckAQuickDragOnABusyWindowMovesIt(*this); }
TEST_F(SdlBareDesktopInputTest, AQuickDragOnABusyWindowMovesIt) { CheckAQuickDragOnABusyWindowMovesIt(*this); }
TEST_F(SdlWindowTest, ADragOnTheCaptionUnderAnUnseenBoxMovesTheWindow) {
    CheckADragOnTheCaptionMovesTheWindow(*this, true);
}
TEST_F(SdlBareDesktopInputTest, ADragOnTheCaptionUnderAnUnseenBoxMovesTheWindow) {
    CheckADragOnTheCaptionMovesTheWindow(*this, true);
}

TEST_F(SdlWindowTest, ADragOnTheCaptionKeepsTheOwnedWindowsAbove) {
    for (const bool sizable : {false, true}) {
        SCOPED_TRACE(sizable ? "sizable owner" : "owner of a fixed size");
        CheckADragOnTheCaptionKeepsTheOwnedWindowsAbove(*this, sizable);
        if (HasFatalFailure()) return;
    }
}
TEST_F(SdlBareDesktopInputTest, ADragOnTheCaptionKeepsTheOwnedWindowsAbove) {
    for (const bool sizable : {false, true}) {
        SCOPED_TRACE(sizable ? "sizable owner" : "owner of a fixed size");
        CheckADragOnTheCaptionKeepsTheOwnedWindowsAbove(*this, sizable);
        if (HasFatalFailure()) return;
    }
}

// The first click on a window of ours that another window has the focus from acts as well as
// activating it, on a button and on a check box: whether the program takes it as it comes or
// finds it queued behind the focus change (a program busy drawing finds both together).
TEST_F(SdlWindowTest, TheFirstClickOnAnInactiveWindowActs) {
    ASSERT_TRUE(Managed()) << "this is about what a window manager does";
    const std::string tag = std::to_string(getpid());
    CaptionForm a, b;
    OpenCaptionForm(*this, a, "sdl-first-a-" + tag, 100, 100);
    if (HasFatalFailure()) return;
    OpenCaptionForm(*this, b, "sdl-first-b-" + tag, 700, 300);
    if (HasFatalFailure()) return;
    auto* check = static_cast<ui::CheckBox*>(a.form->FindControl(L"check"));
    ASSERT_NE(check, nullptr);
    struct Case {
        const wchar_t* control;
        std::chrono::milliseconds busy;  // the UI thread does not look at its events for this long
    };
    const Case cases[] = {{L"btn_ok", 0ms}, {L"check", 0ms}, {L"btn_ok", 300ms}, {L"check", 300ms}};
    int clicks = 0;
    bool ticked = false;
    for (const Case& c : cases) {
        const std::string what = Narrow(c.control) + (c.busy.count() ? " (busy)" : "");
        ASSERT_TRUE(Run({"xdotool", "windowactivate", "--sync", std::to_string(b.xid)}));
        ASSERT_TRUE(driver->RunUntil([&] { return ui::GetActiveWindow() == b.form->GetHWND(); }, 5s)) << what;
        driver->RunUntil([] { return false; }, 200ms);
        const auto origin = ScreenOrigin(a.xid);
        ASSERT_TRUE(origin);
        const ui::UiPoint at = CentreOnScreen(*origin, a.form->FindControl(c.control));
        os::Process click =
            os::Process::Spawn(ToolPath("xdotool"), {"mousemove", std::to_string(static_cast<int>(at.x)),
                                                     std::to_string(static_cast<int>(at.y)), "click", "1"});
        ASSERT_TRUE(click.started());
        std::this_thread::sleep_for(c.busy);
        ASSERT_TRUE(
            driver->RunUntil([&] { return click.WaitUntil(std::chrono::steady_clock::now()).has_value(); }, 5s));
        if (c.control == std::wstring(L"btn_ok"))
            ++clicks;
        else
            ticked = !ticked;
        EXPECT_TRUE(driver->RunUntil([&] { return a.clicks == clicks && check->IsSelected() == ticked; }, 3s))
            << "the click on " << what << " only activated the window";
        EXPECT_TRUE(driver->RunUntil([&] { return ui::GetActiveWindow() == a.form->GetHWND(); }, 3s)) << what;
    }
    b.form->Close();
    a.form->Close();
    driver->RunUntilIdle();
}

}  // namespace
