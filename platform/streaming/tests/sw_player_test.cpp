#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "streaming/sw_data_source.h"
#include "streaming/sw_display.h"
#include "streaming/sw_engine.h"
#include "streaming/sw_keyboard.h"
#include "streaming/sw_listener.h"
#include "streaming/sw_player.h"
#include "streaming/sw_test_controller.h"

namespace {

struct CountingListener : SWDataSourceListener {
    std::atomic<int> connected{0};
    std::atomic<int> played{0};
    std::atomic<int> errors{0};
    void onConnected() override { ++connected; }
    void onPlayStarted() override { ++played; }
    void onError(int, const char*) override { ++errors; }
};

struct CountingDisplay : VideoDisplayWinBase {
    std::atomic<int> pictures{0};
    void onRenderer() override { ++pictures; }
};

class StandIn : public ::testing::Test {
protected:
    void SetUp() override { controller.SetScripted(true); }
    void TearDown() override { controller.SetScripted(false); }

    // A started player on `display` whose source logged in as `code`.
    std::unique_ptr<SWPlayer> Play(VideoDisplayWinBase* display, SWDataSourceListener* listener,
                                   const std::string& code) {
        auto player = std::make_unique<SWPlayer>();
        player->setDisplay(display);
        auto source = std::make_shared<SWDataSourceWebrtc>(player->getId(), listener);
        source->setLoginParams("h", 1, 2, "s", code.c_str(), 0);
        player->setDataSource(source);
        player->start();
        return player;
    }

    SWTestController& controller = SWTestController::Get();
};

TEST_F(StandIn, TouchesFollowTheDisplayTheOutputMovedTo) {
    CountingListener listener;
    CountingDisplay tile;
    CountingDisplay window;
    auto player = Play(&tile, &listener, "p1");
    int x = 10, y = 20;
    float pressure = 0;
    tile.OnTouchEvent(0, 1, &x, &y, &pressure);
    player->changeDisplay(&window);
    window.OnTouchEvent(2, 1, &x, &y, &pressure);
    tile.OnTouchEvent(1, 1, &x, &y, &pressure);  // no longer bound: goes nowhere

    const auto log = controller.CallLog("p1");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "sendTouchEvent(0,1,10,20,0)");
    EXPECT_EQ(log[3], "sendTouchEvent(2,1,10,20,0)");

    EXPECT_TRUE(controller.DeliverPicture(player->getId(), 4, 2, 0xFF102030u));
    EXPECT_EQ(tile.pictures, 0);
    EXPECT_EQ(window.pictures, 1);
    window.lockFrameBuffer();
    EXPECT_EQ(window.frameWidth(), 4);
    EXPECT_EQ(window.frameBuffer()[7], 0xFF102030u);
    window.unlockFrameBuffer();
}

TEST_F(StandIn, NothingReachesListenerOrDisplayAfterStop) {
    CountingListener listener;
    CountingDisplay display;
    auto player = Play(&display, &listener, "p2");
    const int id = player->getId();
    using T = SWTestController::Thread;
    EXPECT_TRUE(controller.Raise(
        id, [](SWDataSourceListener& l) { l.onError(1, ""); }, T::kLibrary));
    player->stop();
    EXPECT_FALSE(controller.Raise(
        id, [](SWDataSourceListener& l) { l.onError(2, ""); }, T::kLibrary));
    EXPECT_FALSE(controller.Raise(
        id, [](SWDataSourceListener& l) { l.onError(3, ""); }, T::kCaller));
    EXPECT_FALSE(controller.DeliverPicture(id, 2, 2, 0));
    EXPECT_EQ(listener.errors, 1);
    EXPECT_EQ(display.pictures, 0);
    EXPECT_EQ(controller.RuleBreaks(), 0);
}

TEST_F(StandIn, StopInsideItsOwnCallbackDoesNotWaitForItselfAndIsCounted) {
    CountingListener listener;
    CountingDisplay display;
    auto player = Play(&display, &listener, "p3");
    EXPECT_TRUE(controller.Raise(player->getId(), [&](SWDataSourceListener&) { player.reset(); }));
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(controller.RuleBreaks(), 1);
    EXPECT_EQ(controller.PlayersAlive(), 0);
}

TEST_F(StandIn, ScriptedModeRaisesNothingByItself) {
    CountingListener listener;
    CountingDisplay display;
    auto player = Play(&display, &listener, "p4");
    player->getDataSource()->screenCast(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(listener.connected + listener.played, 0);
    EXPECT_EQ(display.pictures, 0);
    VideoLevel level;
    EXPECT_EQ(player->getDataSource()->getVideoLevelResult(&level), -1);
    controller.SetVideoLevelResult(player->getId(), 0, VideoLevel{2, 288, 512, 1, 64});
    controller.SetScreenRotation(player->getId(), 3);
    EXPECT_EQ(player->getDataSource()->getVideoLevelResult(&level), 0);
    EXPECT_EQ(level.width, 288);
    EXPECT_EQ(player->getDataSource()->getScreenRotation(), 3);
}

TEST(StandInAuto, PlaysAtTheRequestedSizeAndMarksTheTouch) {
    SWTestController::Get().SetScripted(false);
    CountingListener listener;
    CountingDisplay display;
    display.setDstFormat(-1, 40, 80, 0);
    SWPlayer player;
    player.setDisplay(&display);
    auto source = std::make_shared<SWDataSourceWebrtc>(player.getId(), &listener);
    source->setVideoLevel(2, 0, 400, 800, 0, 64, 30);
    player.setDataSource(source);
    player.start();
    source->screenCast(1);
    int x = 200, y = 400;  // the middle of the remote picture
    float pressure = 0;
    display.OnTouchEvent(0, 1, &x, &y, &pressure);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((display.pictures < 2 || listener.played == 0) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.stop();
    const int seen = display.pictures;
    EXPECT_EQ(listener.connected, 1);
    EXPECT_EQ(listener.played, 1);
    ASSERT_GE(seen, 2);
    display.lockFrameBuffer();
    EXPECT_EQ(display.frameWidth(), 40);
    EXPECT_EQ(display.frameHeight(), 80);
    EXPECT_EQ(display.frameBuffer()[40 * 40 + 20], 0xFFFFFFFFu);  // the touch at (20, 40)
    display.unlockFrameBuffer();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(display.pictures, seen);
}

// The automatic mode's pictures are a phone's screen, as an emulated phone shows: they hold
// still while nothing happens (no moving band), one phone's differs from another's (its name),
// and they are the screen of the phone's name at the time of day.
TEST(StandInAuto, ShowsAStillPhoneScreenWithTheNameAndTheTime) {
    SWTestController::Get().SetScripted(false);
    struct Phone {
        CountingListener listener;
        CountingDisplay display;
        SWPlayer player;
        std::shared_ptr<SWDataSourceWebrtc> source;
    };
    auto start = [](Phone& p, const char* code) {
        p.display.setDstFormat(-1, 180, 320, 0);
        p.player.setDisplay(&p.display);
        p.source = std::make_shared<SWDataSourceWebrtc>(p.player.getId(), &p.listener);
        p.source->setLoginParams("h", 1, 2, "s", code, 0);
        p.source->setVideoLevel(2, 0, 720, 1280, 0, 64, 30);
        p.player.setDataSource(p.source);
        p.player.start();
        p.source->screenCast(1);
    };
    auto waitFor = [](CountingDisplay& d, int pictures) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (d.pictures < pictures && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return d.pictures >= pictures;
    };
    auto copy = [](CountingDisplay& d) {
        d.lockFrameBuffer();
        std::vector<uint32_t> pixels(d.frameBuffer(), d.frameBuffer() + d.frameWidth() * d.frameHeight());
        d.unlockFrameBuffer();
        return pixels;
    };
    auto secondsOfDay = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
    Phone a, b;
    start(a, "GEN-00001");
    start(b, "BD-DEV-0005");
    ASSERT_TRUE(waitFor(a.display, 1) && waitFor(b.display, 1));
    // Two pictures of one phone a few frames apart within one second of the clock are the same;
    // a second phone's at that moment is another. A tick of the clock in between tries again.
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        const int before = secondsOfDay();
        const int seen = a.display.pictures;
        const std::vector<uint32_t> first = copy(a.display);
        const std::vector<uint32_t> other = copy(b.display);
        ASSERT_TRUE(waitFor(a.display, seen + 3));
        const std::vector<uint32_t> later = copy(a.display);
        if (secondsOfDay() != before) continue;
        compared = true;
        EXPECT_EQ(first, later) << "the picture moves by itself";
        EXPECT_NE(first, other) << "two phones show the same screen";
        std::vector<uint32_t> expected(180 * 320);
        swdetail::PaintPhoneScreen(expected.data(), 180, 320, "GEN-00001", before);
        EXPECT_EQ(first, expected) << "not the phone's screen at " << swdetail::ClockText(before);
    }
    EXPECT_TRUE(compared);
    a.player.stop();
    b.player.stop();
}

// The phone screen: its clock and its name are drawn (each change shows), in bright ink
// over a wallpaper of many shades.
TEST(StandInAuto, ThePhoneScreenShowsItsClockAndName) {
    constexpr int w = 180, h = 320;
    auto paint = [](const std::string& name, int seconds) {
        std::vector<uint32_t> pixels(w * h);
        swdetail::PaintPhoneScreen(pixels.data(), w, h, name, seconds);
        return pixels;
    };
    const std::vector<uint32_t> noon = paint("GEN-00001", 12 * 3600);
    EXPECT_EQ(swdetail::ClockText(12 * 3600 + 5 * 60 + 9), "12:05:09");
    EXPECT_NE(noon, paint("GEN-00001", 12 * 3600 + 1)) << "the seconds do not show";
    EXPECT_NE(noon, paint("GEN-00002", 12 * 3600)) << "the name does not show";
    EXPECT_EQ(noon, paint("GEN-00001", 12 * 3600));
    std::set<uint32_t> colours(noon.begin(), noon.end());
    EXPECT_GT(colours.size(), 32u) << "a flat picture";
    const auto white = std::count(noon.begin(), noon.end(), 0xFFFFFFFFu);
    EXPECT_GT(white, w * h / 200) << "no clock drawn";
}

TEST(Keyboard, CodesFromThePairsAndThePhoneButtons) {
    const struct {
        int virtualKey;
        int code;
    } cases[] = {{0x41, 30},  {0x0D, 28},  {0x6E, 52},  {0xAE, 114}, {0xAF, 115},
                 {0xA6, 158}, {0xAC, 172}, {0x5D, 139}, {0xFF, -1},  {0x141, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Keyboard::GetInstance()->getKeyCode(c.virtualKey), c.code) << c.virtualKey;
    }
}

}  // namespace
