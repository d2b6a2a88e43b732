// The seconds a sign-out / sign-in round takes to show the page playing again: the demo
// account's 44 in-house phones (the stand-in's emulated phone, cloned) all ticked in the main
// window at 视图60%, then, round after round, 退出登录 and a sign-in of the same account; the
// ticks come back with the account, and the round is timed from the sign-out until every
// in-house tile of the shown page has a picture, and from the new main window until then.
// The round goes the user's way: 退出登录 and 确定 in the account window, the code sign-in.
// The program's clock moves with the wall clock, so its timers and the connection pacing run
// at their real pace. Prints one line a round and the slowest round.
//   bash scripts/bench.sh bench_sign_in_round
// SKYLET_BENCH_ROUNDS sets the number of rounds (3).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "pad/video_view.h"
#include "ui/control/checkbox.h"
#include "ui/control/list_box.h"

namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;
using main_test::PageTiles;

constexpr std::int64_t kGameGroup = 101;  // "游戏多开": the demo account's clones join it
constexpr int kInHousePhones = 44;

int Rounds() {
    const char* text = std::getenv("SKYLET_BENCH_ROUNDS");
    const int rounds = text ? std::atoi(text) : 3;
    return rounds > 0 ? rounds : 3;
}

double Seconds(Wall::duration d) { return std::chrono::duration<double>(d).count(); }

class SignInRound : public account_test::SignOutRound<main_test::MainWindowFixture> {
protected:
    SignInRound() : SignOutRound(true, main_test::WithEmulatedPhone(kInHousePhones), main_test::Audio::kDummy) {}

    MainForm* OpenMain() {
        UserSettings::GetInstance().viewScale = 2;  // "视图60%"
        MainForm* main = ShowMainForm(false);
        DrainNet();
        return main;
    }
    // Runs the program for `step` of wall time, its clock moving with the wall clock.
    void RunFor(Wall::duration step) {
        const Wall::time_point end = Wall::now() + step;
        for (Wall::time_point last = Wall::now(); last < end;) {
            std::this_thread::sleep_for(5ms);
            const Wall::time_point now = Wall::now();
            driver->Advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
            last += std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
        }
    }
    // The in-house tiles of the page without a picture.
    static int Dark(MainForm* main) {
        int dark = 0;
        for (Item* tile : PageTiles(main)) {
            auto* view = dynamic_cast<ui::DuiVideoView*>(tile->GetVideoDisplay());
            if (tile->pad()->supplierKind == kSupplierIntelligent && (!view || view->PictureWidth() <= 0)) ++dark;
        }
        return dark;
    }
    // Runs the program until the page has tiles and every one has a picture, or `limit`.
    bool WaitForPictures(MainForm* main, Wall::duration limit) {
        for (const Wall::time_point end = Wall::now() + limit; Wall::now() < end;) {
            RunFor(20ms);
            if (!PageTiles(main).empty() && Dark(main) == 0) return true;
        }
        return false;
    }
    static int Ticked() {
        int ticked = 0;
        for (const auto& [code, pad] : UserData::GetInstance().padInfos) ticked += pad && pad->ticked ? 1 : 0;
        return ticked;
    }
};

TEST_F(SignInRound, FortyFourTickedPhones) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto* group = dynamic_cast<GroupItem*>(main->FindControl(std::to_wstring(kGameGroup)));
    ASSERT_NE(group, nullptr);
    group->checkbox()->Activate();
    ASSERT_EQ(Ticked(), kInHousePhones);
    ASSERT_TRUE(WaitForPictures(main, 60s)) << "the first sign-in's page never played";
    const std::size_t onPage = PageTiles(main).size();
    std::printf("%d phones ticked, %zu tiles on the page\n", kInHousePhones, onPage);

    double slowest = 0;
    for (int round = 1; round <= Rounds(); ++round) {
        // The account window's "退出登录", answered with "确定" (the clock starts), then the
        // sign-in by code in the sign-in window, which opens the new main window.
        Wall::time_point out;
        LoginForm* login = SignOut(main, &out);
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(SignInByCode(login));
        ASSERT_TRUE(driver->RunUntil([&] { return (main = Main()) != nullptr; }, 30s));
        const Wall::time_point shown = Wall::now();
        const bool played = WaitForPictures(main, 60s);
        const Wall::time_point end = Wall::now();
        std::printf("round %d: %d ticked, %zu tiles, %s %.2f s after the sign-out (%.2f s after the new main window)\n",
                    round, Ticked(), PageTiles(main).size(), played ? "all playing" : "STILL DARK", Seconds(end - out),
                    Seconds(end - shown));
        std::fflush(stdout);
        EXPECT_TRUE(played) << Dark(main) << " tiles without a picture after 60 s";
        EXPECT_EQ(Ticked(), kInHousePhones);
        slowest = std::max(slowest, Seconds(end - out));
    }
    std::printf("slowest round: %.2f s from the sign-out to the page playing\n", slowest);
}

}  // namespace
