// Phone windows opened from the main window on the program's skin, against the stand-in with
// its emulated phone over wss: what the opening click sends the phone, and the batch app
// window they open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "devservice/phone_protocol.h"
#include "devices/batch_start_form.h"
#include "main/tests/main_window_fixture.h"
#include "pad/pad_control.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/window_table.h"

namespace {

using namespace std::chrono_literals;
namespace msg = devservice::phone::msg;

constexpr const char* kInHouse = "CPH-DEV-0001";

class PhoneWindowTest : public main_test::MainWindowFixture {
protected:
    PhoneWindowTest() : MainWindowFixture(true, main_test::WithEmulatedPhone(), main_test::Audio::kDummy) {}
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
        ASSERT_TRUE(driver->RunUntil([this] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    }
    static nim_comp::WindowEx* BatchWindow() {
        return nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::BatchStartForm,
                                                                  window_class::BatchStartForm);
    }
    // Whether `upper` stands over `lower` in the toolkit's stacking (front first).
    static bool Over(ui::Window* upper, ui::Window* lower) {
        const std::vector<ui::Window*> stack = ui::GetAllWindows();
        const auto a = std::find(stack.begin(), stack.end(), upper), b = std::find(stack.begin(), stack.end(), lower);
        return a != stack.end() && b != stack.end() && a < b;
    }
    // The touches the phone got, once everything sent before has arrived (a text goes last,
    // and the channel keeps the order): "action x,y" each.
    std::vector<std::string> TouchesAtPhone(PadControl& session) {
        session.SendInputString("end");
        EXPECT_TRUE(driver->RunUntil([&] { return service.phone()->CountInputs(msg::kInStringReq) > 0; }, 10s));
        std::vector<std::string> touches;
        for (const auto& in : service.phone()->inputs()) {
            if (in.type != msg::kInTouchReq) continue;
            std::string touch = std::to_string(in.ints.at(0));
            for (const auto& [x, y] : in.points) touch += " " + std::to_string(x) + "," + std::to_string(y);
            touches.push_back(touch);
        }
        service.phone()->ClearInputs();
        return touches;
    }
    // Lets the previews' sessions play and settle (each play lifts any pointer left down on
    // its phone), then forgets what the phone got so far.
    void SettlePhone(PadControl& session) {
        ASSERT_TRUE(driver->RunUntil([&] { return (session.GetState() & kPadPlaying) != 0; }, 30s));
        for (int i = 0; i < 50; ++i) {
            driver->Advance(20ms);
            std::this_thread::sleep_for(10ms);
        }
        TouchesAtPhone(session);
    }
    MainForm* main = nullptr;
};

// A double click on a tile or a list row opens the phone's window with its first click; the
// second lands on the new window, where the pointer already was, and goes on to the window
// system as the second click of a double click. Neither click touches the phone, and the
// phone shows no touch marker (the plays of its sessions lift any pointer without placing
// one); a click begun on the window's picture afterwards does touch it.
TEST_F(PhoneWindowTest, OpeningAWindowTouchesNothing) {
    const auto marker = [&] {
        const std::optional<devservice::PhoneScreen> screen = service.phone()->screen(kInHouse);
        return screen ? std::make_pair(screen->marker_x, screen->marker_y) : std::make_pair(-2, -2);
    };
    const struct {
        const char* what;
        bool list;
    } cases[] = {{"from a tile", false}, {"from a list row", true}};
    PadForm* form = nullptr;
    std::shared_ptr<PadControl> session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (form) {
            form->Close(1);
            driver->RunUntilIdle();
        }
        if (c.list) {
            ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
        }
        session = UserData::GetInstance().sessions.at(kInHouse);
        SettlePhone(*session);
        const ui::UiRect opener = driver->Pos(main, L"CPH-DEV-0001");
        const ui::UiPoint at =
            main->ClientToScreen({(opener.left + opener.right) / 2, (opener.top + opener.bottom) / 2});

        ASSERT_TRUE(driver->Click(main, L"CPH-DEV-0001"));
        form = dynamic_cast<PadForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(PadForm::kClassName, L"CPH-DEV-0001"));
        ASSERT_NE(form, nullptr);
        // The window came up with its picture under the pointer.
        const ui::UiRect view = form->GetVideoView()->GetPos();
        form->MoveWindow(static_cast<int>(at.x - (view.left + view.right) / 2),
                         static_cast<int>(at.y - (view.top + view.bottom) / 2));
        driver->RunUntilIdle();
        const ui::UiPoint client = form->ScreenToClient(at);
        ASSERT_TRUE(form->GetVideoView()->GetPos().Contains(client));
        const ui::LPARAM point = ui::MakePointParam(static_cast<int>(client.x), static_cast<int>(client.y));
        for (ui::UINT m : {ui::WM_MOUSEMOVE, ui::WM_LBUTTONDBLCLK, ui::WM_LBUTTONUP}) {
            ui::SendMessage(form->GetHWND(), m, 0, point);
        }
        driver->RunUntilIdle();
        EXPECT_EQ(TouchesAtPhone(*session), std::vector<std::string>{});
        EXPECT_EQ(marker(), std::make_pair(-1, -1)) << "the phone shows a touch marker";
    }

    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"video_view"));
    const std::vector<std::string> touches = TouchesAtPhone(*session);
    ASSERT_EQ(touches.size(), 2u) << "a click on the picture reaches the phone";
    EXPECT_EQ(touches[0].substr(0, 2), "0 ");
    EXPECT_EQ(touches[1].substr(0, 2), "1 ");
    EXPECT_NE(marker(), std::make_pair(-1, -1)) << "where the click was";
    form->Close(1);
    driver->RunUntilIdle();
}

// The app list a phone window opens is that window's own and stands over it wherever the
// phone window stands: beside it, and at the screen's right edge, where it lies over the
// phone window. It is not hidden under it, neither when it opens nor when it is asked for
// again, from the phone window or by its own refresh.
TEST_F(PhoneWindowTest, TheAppListStandsOverThePhoneWindowThatOpenedIt) {
    PadForm* form = OpenPadWindow(main->GetHWND(), "CPH-DEV-0001");
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    const ui::UiRect work = ui::Screen::MonitorFromRect(form->GetWindowRect()).work;
    const int width = static_cast<int>(form->GetWindowRect().GetWidth());
    const struct {
        const char* what;
        int x;
    } places[] = {
        {"at the screen's left edge", static_cast<int>(work.left)},
        {"in the middle", static_cast<int>(work.left + (work.GetWidth() - width) / 2)},
        {"at the screen's right edge", static_cast<int>(work.right) - width},
    };
    const struct {
        const char* what;
        std::function<bool()> ask;
    } asks[] = {
        {"opened from the grid icon", [&] { return driver->Click(form, L"btn_apps"); }},
        {"the grid icon again", [&] { return driver->Click(form, L"btn_apps"); }},
        {"the list's refresh", [&] { return BatchWindow() && driver->Click(BatchWindow(), L"btn_apps_refresh"); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        form->MoveWindow(place.x, static_cast<int>(work.top));
        driver->RunUntilIdle();
        for (const auto& c : asks) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(c.ask());
            DrainNet();
            nim_comp::WindowEx* list = BatchWindow();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->GetParentHWND(), form->GetHWND()) << "owned by its phone window";
            EXPECT_TRUE(list->IsWindowVisible());
            EXPECT_TRUE(Over(list, form)) << "hidden under its phone window";
            driver->Advance(BatchStartForm::kRefreshLockMs * 1ms);
        }
        // The next place starts with the list closed: it opens there anew.
        if (nim_comp::WindowEx* list = BatchWindow()) list->Close(1);
        driver->RunUntilIdle();
    }
}

}  // namespace
