#include <gtest/gtest.h>

#include <memory>

#include "ui/animation/animation_manager.h"
#include "ui/core/box.h"
#include "ui/render/bitmap.h"
#include "ui/render/render_context.h"
#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;
using ui_test::TestForm;

class AnimationManagerTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        control = std::make_unique<ui::Control>();
    }
    void TearDown() override {
        control.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<ui::Control> control;
};

TEST_F(AnimationManagerTest, FadeOutEndsHiddenAndFadeInStartsVisibleAtAlphaZero) {
    control->ApplyAttribute(L"fadealpha", L"true");
    EXPECT_TRUE(control->GetAnimationManager().IsFadeAlpha());

    control->SetVisible(false);
    EXPECT_TRUE(control->IsVisible());
    driver->Advance(100ms);
    EXPECT_TRUE(control->IsVisible());
    EXPECT_NEAR(control->GetAlpha(), 128, 1);
    driver->Advance(100ms);
    EXPECT_FALSE(control->IsVisible());
    EXPECT_EQ(control->GetAlpha(), 255);  // the resting alpha is back for the next show

    control->SetVisible(true);
    EXPECT_TRUE(control->IsVisible());
    EXPECT_EQ(control->GetAlpha(), 0);
    driver->Advance(50ms);
    EXPECT_NEAR(control->GetAlpha(), 64, 1);
    driver->Advance(150ms);
    EXPECT_EQ(control->GetAlpha(), 255);
    EXPECT_TRUE(control->IsVisible());
}

TEST_F(AnimationManagerTest, FadeTurnsAroundAndKeepsTheRestingAlpha) {
    control->SetAlpha(200);
    control->ApplyAttribute(L"fadealpha", L"true");
    control->SetVisible(false);
    driver->Advance(100ms);
    EXPECT_EQ(control->GetAlpha(), 100);
    control->SetVisible(true);  // turns around where it is: 100 of 200 back up
    driver->Advance(50ms);
    EXPECT_EQ(control->GetAlpha(), 150);
    driver->Advance(200ms);
    EXPECT_EQ(control->GetAlpha(), 200);
    EXPECT_TRUE(control->IsVisible());

    // Showing a shown control, or hiding a hidden one, plays nothing.
    control->SetVisible(true);
    EXPECT_FALSE(control->GetAnimationManager().GetAnimationPlayer(ui::kAnimationAlpha)->IsPlaying());

    // Switching the fade off mid-fade-out lands hidden at once; then visibility is plain.
    control->SetVisible(false);
    driver->Advance(50ms);
    control->ApplyAttribute(L"fadealpha", L"false");
    EXPECT_FALSE(control->IsVisible());
    EXPECT_EQ(control->GetAlpha(), 200);
    control->SetVisible(true);
    EXPECT_TRUE(control->IsVisible());
    EXPECT_EQ(control->GetAlpha(), 200);
}

TEST_F(AnimationManagerTest, HotStateFadesWithFadeHotAndJumpsWithout) {
    ui::AnimationManager& m = control->GetAnimationManager();
    control->SetState(ui::kControlStateHot);
    EXPECT_EQ(m.GetHotAlpha(), 255);
    control->SetState(ui::kControlStateNormal);
    EXPECT_EQ(m.GetHotAlpha(), 0);

    control->ApplyAttribute(L"fadehot", L"true");
    control->SetState(ui::kControlStateHot);
    EXPECT_EQ(m.GetHotAlpha(), 0);
    driver->Advance(100ms);
    EXPECT_NEAR(m.GetHotAlpha(), 128, 1);
    control->SetState(ui::kControlStateNormal);  // back down from where it is
    driver->Advance(50ms);
    EXPECT_NEAR(m.GetHotAlpha(), 64, 1);
    driver->Advance(100ms);
    EXPECT_EQ(m.GetHotAlpha(), 0);
    control->SetState(ui::kControlStateHot);
    driver->Advance(200ms);
    EXPECT_EQ(m.GetHotAlpha(), 255);
    control->SetEnabled(false);  // disabling leaves the hot state too
    driver->Advance(200ms);
    EXPECT_EQ(m.GetHotAlpha(), 0);
}

TEST_F(AnimationManagerTest, ARollPlaysWhileShownAndAReplacedPlayerStops) {
    int frames = 0, old_frames = 0;
    auto old_roll = std::make_unique<ui::AnimationPlayer>();
    old_roll->SetEndValue(10);
    old_roll->SetTotalMillSeconds(100);
    old_roll->SetReverseLoop(true);
    old_roll->SetCallback([&](int64_t) { ++old_frames; });
    ui::AnimationManager& m = control->GetAnimationManager();
    m.SetAnimationPlayer(ui::kAnimationLoopRoll, std::move(old_roll))->Start();
    driver->Advance(50ms);
    EXPECT_GT(old_frames, 0);

    auto roll = std::make_unique<ui::AnimationPlayer>();
    roll->SetEndValue(200);
    roll->SetTotalMillSeconds(100);
    roll->SetReverseLoop(true);
    roll->SetCallback([&](int64_t) { ++frames; });
    m.SetAnimationPlayer(ui::kAnimationLoopRoll, std::move(roll));
    const int old_seen = old_frames;
    control->SetVisible(false);  // no fade-out: hidden at once, roll stopped
    EXPECT_FALSE(control->IsVisible());
    driver->Advance(100ms);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(old_frames, old_seen);
    control->SetVisible(true);
    EXPECT_TRUE(control->IsVisible());
    driver->Advance(100ms);
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(m.GetAnimationPlayer(ui::kAnimationLoopRoll)->IsPlaying());
    m.RemoveAnimationPlayer(ui::kAnimationLoopRoll);
    const int seen = frames;
    driver->Advance(100ms);
    EXPECT_EQ(frames, seen);
    EXPECT_EQ(m.GetAnimationPlayer(ui::kAnimationLoopRoll), nullptr);
}

TEST_F(AnimationManagerTest, AControlDestroyedMidAnimationGetsNoMoreCallbacks) {
    TestForm* form = TestForm::Open(L"PadForm", L"AC001");
    ASSERT_NE(form, nullptr);
    ui::Control* row = form->FindControl(L"row3");
    ASSERT_NE(row, nullptr);
    int frames = 0;
    auto player = std::make_unique<ui::AnimationPlayer>();
    player->SetEndValue(100);
    player->SetTotalMillSeconds(100);
    player->SetReverseLoop(true);
    player->SetCallback([&](int64_t) { ++frames; });
    ui::AnimationPlayer* roll = row->GetAnimationManager().SetAnimationPlayer(ui::kAnimationLoopRoll, std::move(player));
    row->ApplyAttribute(L"fadealpha", L"true");
    row->ApplyAttribute(L"fadehot", L"true");
    row->SetState(ui::kControlStateHot);
    row->SetVisible(false);  // a fade-out, a hot fade and a roll all running
    roll->Start();
    driver->Advance(50ms);
    EXPECT_TRUE(row->IsVisible());
    EXPECT_GT(frames, 0);
    const int seen = frames;
    dynamic_cast<ui::Box*>(form->FindControl(L"list"))->Remove(row);
    driver->Advance(500ms);  // ASan: any frame reaching the dead control fails here
    EXPECT_EQ(frames, seen);
    form->Close();
    driver->RunUntilIdle();
}

}  // namespace

namespace {

TEST_F(AnimationManagerTest, TheHotLookIsPaintedAsStronglyAsItsFadeHasGot) {
    control->ApplyAttribute(L"fadehot", L"true");
    control->ApplyAttribute(L"normalcolor", L"#FFFF0000");
    control->ApplyAttribute(L"hotcolor", L"#FF0000FF");
    control->SetPlacement(ui::UiRect(0, 0, 10, 10));
    ui::Bitmap bitmap(10, 10);
    auto paint = [&] {
        auto render = ui::CreateRenderContext(bitmap);
        control->Paint(*render, ui::UiRect(0, 0, 10, 10));
        return bitmap.GetPixel(5, 5);
    };
    auto blue = [](uint32_t argb) { return static_cast<int>(argb & 0xFF); };
    auto red = [](uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); };

    EXPECT_EQ(paint(), 0xFFFF0000u);
    control->SetState(ui::kControlStateHot);
    EXPECT_EQ(paint(), 0xFFFF0000u);  // the fade starts from the normal look
    driver->Advance(100ms);
    const uint32_t half = paint();
    EXPECT_NEAR(blue(half), 128, 3);
    EXPECT_NEAR(red(half), 127, 3);
    driver->Advance(100ms);
    EXPECT_EQ(paint(), 0xFF0000FFu);
    control->SetState(ui::kControlStateNormal);
    driver->Advance(200ms);
    EXPECT_EQ(paint(), 0xFFFF0000u);
}

}  // namespace
