// Real windows that open, stack and close over each other as the program's do: a window that a
// quick burst of clicks opens under the pointer, owned windows pushed over their owners, a box
// of an owned window answered, a window centred as another goes.

#include <unistd.h>

#include <string>

#include "real_window_env.h"
#include "ui/core/window_backend.h"

// Last: Xlib's macros (None, Bool, True) would clash with the names above.
#include <X11/Xlib.h>

namespace {

using namespace real_window_test;

// The same checks on a bare X server, where the program keeps its owned windows above their
// owners itself.
class SdlBareOwnedWindowTest : public SdlWindowTest {
protected:
    const std::string& DisplayName() const override { return desktop_test::BareTestDisplay::Name(); }
    const char* MissingDisplay() const override {
        return "no X display without a window manager: Xvfb could not be started";
    }
};

// A form of the real-window layout (a 确定 button that counts its clicks), at (x, y), not shown.
struct Form {
    ui_test::TestForm* form = nullptr;
    std::string title;
    int clicks = 0;
    std::function<void()> on_click;
};

void Make(Form& f, const std::wstring& id, ui::HWND owner, const std::string& title, int x, int y) {
    f.title = title;
    f.form = new ui_test::TestForm(L"SdlForm", id, L"sdl_form.xml");
    f.form->on_init = [&f](ui_test::TestForm* form) {
        form->FindControl(L"btn_ok")->AttachClick([&f](ui::EventArgs*) {
            ++f.clicks;
            if (f.on_click) f.on_click();
            return true;
        });
    };
    ASSERT_TRUE(f.form->RegisterAndCreate(owner, id, ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    f.form->SetWindowText(Utf8ToWide(title));
    f.form->SetWindowPos(nullptr, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
}

// A triple click on a button that opens a window under the pointer: the window opens, and the
// clicks of the burst that reach it press nothing in it; a click of its own afterwards does.
void CheckATripleClickPressesNothingInTheWindowItOpens(SdlWindowTest& t) {
    const std::string tag = std::to_string(getpid());
    Form opener, opened;
    Make(opener, L"opener", nullptr, "sdl-opener-" + tag, 200, 150);
    if (testing::Test::HasFatalFailure()) return;
    opener.on_click = [&] {
        if (opened.form) return;
        // Its button where the opener's is.
        Make(opened, L"opened", opener.form->GetHWND(), "sdl-opened-" + tag, 0, 0);
        const ui::UiRect at = opener.form->GetWindowRect();
        opened.form->SetWindowPos(nullptr, static_cast<int>(at.left), static_cast<int>(at.top), 0, 0,
                                  ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        opened.form->ShowWindow();
    };
    opener.form->ShowWindow();
    const ::Window opener_x = t.WaitForMappedWindow(opener.title);
    ASSERT_NE(opener_x, 0u);
    t.driver->RunUntil([] { return false; }, 300ms);
    const auto origin = t.ScreenOrigin(opener_x);
    ASSERT_TRUE(origin);
    const ui::UiPoint spot = t.CentreOnScreen(*origin, opener.form->FindControl(L"btn_ok"));
    // Quicker than a double-click time, slow enough for the window to be up for the second.
    ASSERT_TRUE(t.Run({"xdotool", "mousemove", std::to_string(static_cast<int>(spot.x)),
                       std::to_string(static_cast<int>(spot.y)), "click", "--repeat", "3", "--delay", "120", "1"}));
    ASSERT_TRUE(t.driver->RunUntil([&] { return opened.form != nullptr; }, 5s));
    const ::Window opened_x = t.WaitForMappedWindow(opened.title);
    ASSERT_NE(opened_x, 0u);
    t.driver->RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(opener.clicks, 1) << "the burst went on to the window under the new one";
    EXPECT_EQ(opened.clicks, 0) << "the burst pressed the window it opened";

    // A click of its own, once the double-click time is over (on the UI's clock).
    t.driver->Advance(600ms);
    ASSERT_TRUE(t.ClickScreen(spot));
    EXPECT_TRUE(t.driver->RunUntil([&] { return opened.clicks == 1; }, 5s)) << "a later click did not reach it";
    opened.form->Close();
    opener.form->Close();
    t.driver->RunUntilIdle();
}

// A window owned by another that stands at the screen's right edge, pushed onto the work area
// and so over its owner (the phone window's app list): it is above its owner, and stays so
// when the owner is clicked.
void CheckAnOwnedWindowPushedOverItsOwnerStaysAboveIt(SdlWindowTest& t) {
    const std::string tag = std::to_string(getpid());
    // The screen's right edge, as the display has it.
    const double right = DisplayWidth(t.x_, DefaultScreen(t.x_));
    Form owner, list;
    Make(owner, L"edge_owner", nullptr, "sdl-edge-owner-" + tag, 0, 0);
    if (testing::Test::HasFatalFailure()) return;
    const ui::UiRect o = owner.form->GetWindowRect();
    owner.form->SetWindowPos(nullptr, static_cast<int>(right - o.GetWidth()), 150, 0, 0,
                             ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    owner.form->ShowWindow();
    const ::Window owner_x = t.WaitForMappedWindow(owner.title);
    ASSERT_NE(owner_x, 0u);
    t.driver->RunUntil([] { return false; }, 300ms);

    // Beside its owner would be off the screen: it goes where it fits, over the owner.
    Make(list, L"edge_list", owner.form->GetHWND(), "sdl-edge-list-" + tag, 0, 0);
    if (testing::Test::HasFatalFailure()) return;
    const ui::UiRect l = list.form->GetWindowRect();
    list.form->SetWindowPos(nullptr, static_cast<int>(right - l.GetWidth()), 200, 0, 0,
                            ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    list.form->ShowWindow(true, false);
    const ::Window list_x = t.WaitForMappedWindow(list.title);
    ASSERT_NE(list_x, 0u);
    EXPECT_TRUE(t.driver->RunUntil([&] { return t.StackedAbove(owner_x, list_x); }, 10s))
        << "the owned window went up under its owner";

    // A click on the part of the owner it leaves free.
    const auto origin = t.ScreenOrigin(owner_x);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(t.ClickScreen(ui::UiPoint{origin->x + 20, origin->y + 20}));
    ASSERT_TRUE(t.driver->RunUntil([&] { return ui::GetActiveWindow() == owner.form->GetHWND(); }, 10s));
    t.driver->RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(t.StackedAbove(owner_x, list_x)) << "the owner was raised over the window it owns";
    list.form->Close();
    owner.form->Close();
    t.driver->RunUntilIdle();
}

// A window owned by the main window (the upload window) opens a box of its own; once the box's
// 确定 closed it, the window is still above the main window, and has the activation.
void CheckAnOwnedWindowStaysAboveTheMainWindowAfterItsBox(SdlWindowTest& t) {
    const std::string tag = std::to_string(getpid());
    Form main, upload, box;
    Make(main, L"main", nullptr, "sdl-main-" + tag, 100, 100);
    if (testing::Test::HasFatalFailure()) return;
    main.form->ShowWindow();
    const ::Window main_x = t.WaitForMappedWindow(main.title);
    ASSERT_NE(main_x, 0u);
    Make(upload, L"upload", main.form->GetHWND(), "sdl-upload-" + tag, 250, 200);
    if (testing::Test::HasFatalFailure()) return;
    upload.form->ShowWindow();
    const ::Window upload_x = t.WaitForMappedWindow(upload.title);
    ASSERT_NE(upload_x, 0u);
    Make(box, L"upload_box", upload.form->GetHWND(), "sdl-upload-box-" + tag, 400, 300);
    if (testing::Test::HasFatalFailure()) return;
    box.on_click = [&] { box.form->Close(); };
    box.form->ShowModalFake(upload.form->GetHWND());
    const ::Window box_x = t.WaitForMappedWindow(box.title);
    ASSERT_NE(box_x, 0u);
    EXPECT_TRUE(t.driver->RunUntil([&] { return t.StackedAbove(upload_x, box_x); }, 10s));
    t.driver->RunUntil([] { return false; }, 300ms);

    const auto origin = t.ScreenOrigin(box_x);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(t.ClickScreen(t.CentreOnScreen(*origin, box.form->FindControl(L"btn_ok"))));
    ASSERT_TRUE(t.driver->RunUntil([&] { return box.clicks == 1 && upload.form->IsWindowEnabled(); }, 10s));
    EXPECT_TRUE(t.driver->RunUntil([&] { return ui::GetActiveWindow() == upload.form->GetHWND(); }, 10s));
    t.driver->RunUntil([] { return false; }, 500ms);
    EXPECT_TRUE(t.StackedAbove(main_x, upload_x)) << "the main window came up over the window it owns";
    upload.form->Close();
    main.form->Close();
    t.driver->RunUntilIdle();
}

// A window centred and shown while another is hidden (the sign-in window giving way to the main
// window), which the window manager places elsewhere as it maps it: it goes back where it was
// centred. A move once it has been up a while is the window's.
TEST_F(SdlWindowTest, AWindowCentredAsAnotherGoesStaysCentred) {
    ASSERT_TRUE(Managed()) << "this is about what a window manager does";
    const std::string tag = std::to_string(getpid());
    Form sign_in, main;
    Make(sign_in, L"sign_in", nullptr, "sdl-sign-in-" + tag, 0, 0);
    if (HasFatalFailure()) return;
    sign_in.form->CenterWindow();
    sign_in.form->ShowWindow();
    const ::Window sign_in_x = WaitForMappedWindow(sign_in.title);
    ASSERT_NE(sign_in_x, 0u);
    driver->RunUntil([] { return false; }, 200ms);

    Make(main, L"main", nullptr, "sdl-main-" + tag, 0, 0);
    if (HasFatalFailure()) return;
    main.form->SetWindowPos(nullptr, 0, 0, 900, 640, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    main.form->CenterWindow();
    const ui::UiRect centred = main.form->GetWindowRect();
    sign_in.form->ShowWindow(false, false);
    main.form->ShowWindow();
    const ::Window main_x = WaitForMappedWindow(main.title);
    ASSERT_NE(main_x, 0u);
    // The manager's placement: against the screen's bottom right.
    const int screen_w = DisplayWidth(x_, DefaultScreen(x_)), screen_h = DisplayHeight(x_, DefaultScreen(x_));
    const int corner_x = screen_w - static_cast<int>(centred.GetWidth()),
              corner_y = screen_h - static_cast<int>(centred.GetHeight());
    ASSERT_TRUE(
        Run({"xdotool", "windowmove", std::to_string(main_x), std::to_string(corner_x), std::to_string(corner_y)}));
    ui::UiPoint seen{};
    EXPECT_TRUE(driver->RunUntil(
        [&] {
            driver->RunUntil([] { return false; }, 300ms);
            const auto at = ScreenOrigin(main_x);
            if (at) seen = *at;
            return at && at->x == centred.left && at->y == centred.top;
        },
        5s))
        << "at " << seen.x << "," << seen.y << ", centred at " << centred.left << "," << centred.top;
    EXPECT_EQ(main.form->GetWindowRect(), centred);

    // Up for a while: a move is kept.
    driver->RunUntil([] { return false; }, 1600ms);
    ASSERT_TRUE(Run({"xdotool", "windowmove", "--sync", std::to_string(main_x), "50", "60"}));
    EXPECT_TRUE(driver->RunUntil([&] { return main.form->GetWindowRect().left == 50; }, 5s));
    EXPECT_EQ(main.form->GetWindowRect().top, 60);
    main.form->Close();
    sign_in.form->Close();
    driver->RunUntilIdle();
}

TEST_F(SdlWindowTest, ATripleClickPressesNothingInTheWindowItOpens) {
    CheckATripleClickPressesNothingInTheWindowItOpens(*this);
}
TEST_F(SdlBareOwnedWindowTest, ATripleClickPressesNothingInTheWindowItOpens) {
    CheckATripleClickPressesNothingInTheWindowItOpens(*this);
}
TEST_F(SdlWindowTest, AnOwnedWindowPushedOverItsOwnerStaysAboveIt) {
    CheckAnOwnedWindowPushedOverItsOwnerStaysAboveIt(*this);
}
TEST_F(SdlBareOwnedWindowTest, AnOwnedWindowPushedOverItsOwnerStaysAboveIt) {
    CheckAnOwnedWindowPushedOverItsOwnerStaysAboveIt(*this);
}
TEST_F(SdlWindowTest, AnOwnedWindowStaysAboveTheMainWindowAfterItsBox) {
    CheckAnOwnedWindowStaysAboveTheMainWindowAfterItsBox(*this);
}
TEST_F(SdlBareOwnedWindowTest, AnOwnedWindowStaysAboveTheMainWindowAfterItsBox) {
    CheckAnOwnedWindowStaysAboveTheMainWindowAfterItsBox(*this);
}

}  // namespace
