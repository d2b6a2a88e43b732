// The batch menu's group list on a real X display, driven by real pointer motion from
// xdotool: the pointer travels from "批量移动分组" into the group list beside the menu in
// small steps, the list stays open on the way, and a click on a group moves the ticked
// phones on the service stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "core/model/user_data.h"
#include "main/group_list_menu.h"
#include "os/process.h"
#include "testsupport/desktop_xvfb.h"
#include "ui/comp/menu_wnd.h"
#include "ui/sdl/sdl_display.h"

namespace {

using namespace signin_test;
using namespace std::chrono_literals;

class BatchMenuOnDisplayTest : public SignInTest {
protected:
    void SetUp() override {
        REQUIRE_TEST_DISPLAY();
        // Real pointer motion: only on a display of the tests' own.
        if (!desktop_test::TestDisplay::IsPrivate()) GTEST_SKIP() << "needs an X display of its own";
        display_ = desktop_test::TestDisplay::Name();
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("SKYLET_HEADLESS");
        SignInTest::SetUp();
        if (HasFatalFailure()) return;
        // The windows become real ones: the back-end first, then a driver whose loop takes
        // the display's events.
        driver.reset();
        ASSERT_TRUE(ui::InstallDisplayBackendIfAvailable());
        driver = std::make_unique<ui::TestDriver>();
        MainForm::SetHandOffTimeoutForTesting(std::chrono::milliseconds(200));
        SignInDemoAccount();
        UserData::ResetInstanceForTesting();
        main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        ASSERT_NE(main, nullptr);
        for (auto& [code, pad] : UserData::GetInstance().padInfos) pad->ticked = false;
        service.ClearRequests();
    }
    void TearDown() override {
        if (!display_.empty()) {
            SignInTest::TearDown();
            if (ui::IsDisplayBackendInstalled()) ui::UninstallDisplayBackend();
            MainForm::SetHandOffTimeoutForTesting(MainForm::kHandOffTimeout);
            unsetenv("DISPLAY");
        }
    }

    // xdotool run to its end while the UI keeps taking the display's events.
    bool Xdotool(const std::vector<std::string>& args) {
        os::SpawnOptions options;
        options.output = os::ChildOutput::kPipe;
        os::Process tool = os::Process::Spawn("/usr/bin/xdotool", args, options);
        if (!tool.started()) return false;
        std::string out;
        bool ended = false;
        driver->RunUntil(
            [&] {
                ended = tool.ReadAll(&out, std::chrono::steady_clock::now() + 1ms, 1 << 16);
                return ended;
            },
            20s);
        if (!ended) return false;
        const auto status = tool.WaitUntil(std::chrono::steady_clock::now() + 2s);
        return status && status->success();
    }
    // Lets the display's events for what was just done arrive and be handled.
    void Settle() {
        driver->RunUntil([] { return false; }, 150ms);
    }
    static ui::UiPoint CentreOnScreen(ui::Window* w, ui::Control* c) {
        const ui::UiRect r = c->GetPos();
        return w->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    static std::string Coord(double v) { return std::to_string(static_cast<int>(v)); }

    std::string display_;
    MainForm* main = nullptr;
};

TEST_F(BatchMenuOnDisplayTest, ThePointerMovesIntoTheGroupListAndAClickMovesTheTickedPhones) {
    for (const char* code : {"BD-DEV-0005", "BD-DEV-0008"}) UserData::GetInstance().padInfos.at(code)->ticked = true;
    // The window mapped and drawn before the pointer goes to it.
    main->ShowWindow(true, true);
    driver->RunUntil([] { return false; }, 1s);
    ui::Control* batch = main->FindControl(L"btn_batch");
    ASSERT_NE(batch, nullptr);
    const ui::UiPoint button = CentreOnScreen(main, batch);
    ASSERT_TRUE(Xdotool({"mousemove", Coord(button.x), Coord(button.y), "click", "1"}));
    ASSERT_TRUE(driver->RunUntil([&] { return driver->OpenMenu() != nullptr; }, 5s)) << "no batch menu";
    nim_comp::CMenuWnd* menu = driver->OpenMenu();
    ui::Control* entry = menu->FindControl(L"menu_batch_group");
    ASSERT_NE(entry, nullptr);
    const ui::UiPoint from = CentreOnScreen(menu, entry);
    ASSERT_TRUE(Xdotool({"mousemove", Coord(from.x), Coord(from.y)}));
    ASSERT_TRUE(driver->RunUntil([] { return FindGroupListMenu() != nullptr; }, 5s)) << "no group list on hover";
    nim_comp::CMenuWnd* groups = FindGroupListMenu();
    ui::Control* first = groups->FindControl(L"menu_element");
    ASSERT_NE(first, nullptr);
    const ui::UiPoint to = CentreOnScreen(groups, first);

    // 4-pixel steps from the entry into the list, as a hand moves the pointer, each
    // handled before the next.
    std::vector<std::string> steps;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const int count = std::max(1, static_cast<int>(std::hypot(dx, dy) / 4));
    for (int i = 1; i <= count; ++i) {
        steps.insert(steps.end(),
                     {"mousemove", Coord(from.x + dx * i / count), Coord(from.y + dy * i / count), "sleep", "0.01"});
    }
    for (size_t k = 0; k < steps.size(); k += 5) {
        ASSERT_TRUE(Xdotool({steps[k], steps[k + 1], steps[k + 2]}));
        driver->RunUntil([] { return false; }, 30ms);
        if (!FindGroupListMenu()) {
            ADD_FAILURE() << "the list closed with the pointer at " << steps[k + 1] << "," << steps[k + 2] << " menu "
                          << menu->GetWindowRect().left << "," << menu->GetWindowRect().top << ","
                          << menu->GetWindowRect().right << "," << menu->GetWindowRect().bottom << " from " << from.x
                          << "," << from.y << " to " << to.x << "," << to.y;
            break;
        }
    }
    Settle();
    ASSERT_NE(FindGroupListMenu(), nullptr) << "the group list closed as the pointer moved into it";

    ASSERT_TRUE(Xdotool({"click", "1"}));
    ASSERT_TRUE(driver->RunUntil([&] { return !service.requests_to("/api/app/group/move/instance").empty(); }, 5s))
        << "no move request reached the service";
    DrainNet();
    const std::string group = std::to_string(UserData::GetInstance().groupOrder.front());
    const auto moves = service.requests_to("/api/app/group/move/instance");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].body, R"({"deviceIds":[50005,50008],"id":)" + group + "}");
}

}  // namespace
