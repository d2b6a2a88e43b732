#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/animation/animation_player.h"
#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;

class AnimationPlayerTest : public ui_test::WindowTest {
protected:
    // A 0 -> 100 run over 100 ms, a frame every 10 ms, recording what it plays.
    std::unique_ptr<ui::AnimationPlayer> MakePlayer(bool loop = false) {
        auto p = std::make_unique<ui::AnimationPlayer>();
        p->SetStartValue(0);
        p->SetEndValue(100);
        p->SetTotalMillSeconds(100);
        p->SetFrameInterval(10);
        p->SetReverseLoop(loop);
        p->SetCallback([this](int64_t v) { values.push_back(v); });
        p->SetCompleteCallback([this] { ++completed; });
        return p;
    }
    int64_t Last() const { return values.empty() ? -1 : values.back(); }
    std::vector<int64_t> values;
    int completed = 0;
};

TEST_F(AnimationPlayerTest, PlaysLinearlyOnTheTestClockAndCompletesOnce) {
    auto p = MakePlayer();
    p->Start();
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_TRUE(values.empty());
    driver->Advance(10ms);
    EXPECT_EQ(Last(), 10);
    driver->Advance(40ms);
    EXPECT_EQ(Last(), 50);
    EXPECT_EQ(p->GetCurrentValue(), 50);
    EXPECT_EQ(completed, 0);
    driver->Advance(50ms);
    EXPECT_EQ(Last(), 100);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(p->IsPlaying());
    const size_t frames = values.size();
    EXPECT_EQ(frames, 10u);
    driver->Advance(500ms);
    EXPECT_EQ(values.size(), frames);
    EXPECT_EQ(completed, 1);

    // A custom easing shapes the way; the end is still exact.
    p->SetEasing([](double t) { return t * t; });
    p->Start();
    driver->Advance(50ms);
    EXPECT_EQ(Last(), 25);
    driver->Advance(50ms);
    EXPECT_EQ(Last(), 100);
    EXPECT_EQ(completed, 2);
}

TEST_F(AnimationPlayerTest, ReverseLoopSwapsEndsWithoutEndingUntilStopped) {
    auto p = MakePlayer(true);
    p->Start();
    struct Point {
        std::chrono::milliseconds step;
        int64_t value;
    };
    for (const Point& pt : {Point{100ms, 100}, Point{50ms, 50}, Point{50ms, 0}, Point{30ms, 30}, Point{270ms, 100}}) {
        driver->Advance(pt.step);
        EXPECT_EQ(Last(), pt.value);
    }
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(p->IsPlaying());
    driver->Advance(20ms);
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    const size_t frames = values.size();
    const int64_t at = p->GetCurrentValue();
    EXPECT_EQ(at, 80);
    driver->Advance(1000ms);
    EXPECT_EQ(values.size(), frames);
    EXPECT_EQ(p->GetCurrentValue(), at);
    EXPECT_EQ(completed, 0);
}

TEST_F(AnimationPlayerTest, ReverseTurnsAroundFromTheCurrentValue) {
    auto p = MakePlayer();
    p->Start();
    driver->Advance(60ms);
    EXPECT_EQ(Last(), 60);
    p->ReverseFromCurrent();
    // The way back is 60 of 100, so it takes 60 ms.
    driver->Advance(30ms);
    EXPECT_EQ(Last(), 30);
    EXPECT_EQ(completed, 0);
    driver->Advance(30ms);
    EXPECT_EQ(Last(), 0);
    EXPECT_EQ(completed, 1);
    // Continue plays from where it is to the end value.
    p->PlayTo(0, 40);
    driver->Advance(40ms);
    EXPECT_EQ(Last(), 40);
    p->Continue();
    driver->Advance(60ms);
    EXPECT_EQ(Last(), 100);
    EXPECT_EQ(completed, 3);
}

TEST_F(AnimationPlayerTest, NothingRunsOnceTheOwnerOrThePlayerIsGone) {
    auto owner = std::make_shared<int>(0);
    auto p = MakePlayer(true);
    p->SetOwner(std::weak_ptr<int>(owner));
    p->Start();
    driver->Advance(20ms);
    const size_t frames = values.size();
    owner.reset();
    driver->Advance(200ms);
    EXPECT_EQ(values.size(), frames);
    EXPECT_FALSE(p->IsPlaying());

    // A player destroyed mid-run, and one that destroys itself from its own callback.
    p = MakePlayer(true);
    p->Start();
    driver->Advance(20ms);
    p.reset();
    const size_t before = values.size();
    driver->Advance(200ms);
    EXPECT_EQ(values.size(), before);

    p = MakePlayer();
    p->SetCallback([&](int64_t v) {
        values.push_back(v);
        if (v >= 30) p.reset();
    });
    p->Start();
    driver->Advance(200ms);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Last(), 30);
    EXPECT_EQ(completed, 0);
}

TEST_F(AnimationPlayerTest, ZeroDurationLandsOnTheEndAtOnce) {
    auto p = MakePlayer(true);
    p->SetTotalMillSeconds(0);
    p->Start();
    EXPECT_EQ(Last(), 100);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_TRUE(p->IsReverseLoop());
}

}  // namespace
