// A second sign-in in the same process, through the real phone library against the
// stand-in's emulated phones: the new main window's tiles play as a fresh start's do.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "main/group_item.h"
#include "main/preview_item.h"
#include "main/tests/account_rounds.h"
#include "main/tests/main_window_fixture.h"
#include "pad/pad_control.h"
#include "pad/video_view.h"
#include "ui/control/checkbox.h"
#include "ui/control/list_box.h"

namespace {

using namespace std::chrono_literals;
using main_test::PageTiles;
using namespace signin_test;

constexpr std::int64_t kGameGroup = 101;  // "游戏多开": the demo account's clones join it
constexpr int kInHousePhones = 44;

class SignInAgainTest : public account_test::SignOutRound<main_test::MainWindowFixture> {
protected:
    SignInAgainTest() : SignOutRound(true, main_test::WithEmulatedPhone(kInHousePhones), main_test::Audio::kDummy) {}

    MainForm* OpenMain() {
        UserSettings::GetInstance().viewScale = 2;  // "视图60%"
        MainForm* main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        return main;
    }
    // The account window's "退出登录" answered with "确定", then the sign-in by code in the
    // sign-in window, which opens the new main window.
    MainForm* SignOutAndInByCode(MainForm* main) {
        LoginForm* login = SignOut(main);
        if (!login || !SignInByCode(login)) return nullptr;
        MainForm* next = nullptr;
        EXPECT_TRUE(driver->RunUntil([&] {
            DrainNet();
            next = Main();
            return next && next->GetLoadingBox() && !next->GetLoadingBox()->IsVisible();
        }));
        return next;
    }
    // Closes what the sign-in put up over the main window (the weekly reward, the group
    // buying countdown); the number closed.
    std::size_t ClosePopUps() {
        std::size_t closed = 0;
        for (nim_comp::WindowEx* window : nim_comp::WindowsManager::GetInstance()->GetAllWindows()) {
            if (window->GetWindowClassName() == window_class::MainForm) continue;
            window->Close();
            ++closed;
        }
        driver->RunUntilIdle();
        return closed;
    }
    // Clicks the group row's tick box and waits for the page's session work.
    void TickGroup(MainForm* main) {
        auto* group = dynamic_cast<GroupItem*>(main->FindControl(std::to_wstring(kGameGroup)));
        ASSERT_NE(group, nullptr);
        group->checkbox()->Activate();
        driver->RunUntilIdle();
        ASSERT_TRUE(driver->RunUntil([main] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    }
    static bool HasPicture(Item* tile) {
        auto* view = dynamic_cast<ui::DuiVideoView*>(tile->GetVideoDisplay());
        return view != nullptr && view->PictureWidth() > 0;
    }
    // Waits, with the program's clock moving on, until every in-house tile of the page has a
    // picture; the codes of those without one.
    std::vector<std::string> WaitForPictures(MainForm* main, std::chrono::seconds limit) {
        std::vector<std::string> missing;
        for (const auto deadline = std::chrono::steady_clock::now() + limit;;) {
            driver->Advance(20ms);
            std::this_thread::sleep_for(10ms);
            missing.clear();
            for (Item* tile : PageTiles(main)) {
                if (tile->pad()->supplierKind == kSupplierIntelligent && !HasPicture(tile)) {
                    missing.push_back(tile->pad()->instanceCode);
                }
            }
            if (missing.empty() || std::chrono::steady_clock::now() >= deadline) return missing;
        }
    }
};

// Ticked and unticked, signed out and in again, ticked once more: the page plays, without a
// page change, as it did after the first sign-in.
TEST_F(SignInAgainTest, TheTicksOfASecondSignInPlayOnThePage) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    TickGroup(main);
    const std::size_t onPage = PageTiles(main).size();
    ASSERT_GE(onPage, 2u);
    ASSERT_LT(onPage, static_cast<std::size_t>(kInHousePhones)) << "the window must be small enough for pages";
    EXPECT_EQ(WaitForPictures(main, 60s), std::vector<std::string>{}) << "the first sign-in's page";
    TickGroup(main);  // unticked: the page is empty again
    ASSERT_TRUE(PageTiles(main).empty());

    main = SignOutAndInByCode(main);
    ASSERT_NE(main, nullptr);
    EXPECT_GT(ClosePopUps(), 0u);
    TickGroup(main);
    ASSERT_EQ(PageTiles(main).size(), onPage);
    EXPECT_EQ(WaitForPictures(main, 60s), std::vector<std::string>{}) << "the second sign-in's page";
}

}  // namespace
