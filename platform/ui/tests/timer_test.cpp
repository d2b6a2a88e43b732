#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;
using ui_test::TestForm;

class TimerTest : public ui_test::WindowTest {};

TEST_F(TimerTest, RunsOnTheTaskClockACountOfTimesOrUntilItsOwnerGoes) {
    auto owner = std::make_shared<int>(0);
    int counted = 0, forever = 0;
    ASSERT_TRUE(ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(owner), [&] { ++counted; }, 100, 3));
    ASSERT_TRUE(ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(owner), [&] { ++forever; }, 50));
    driver->Advance(99ms);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(forever, 1);
    driver->Advance(1ms);
    EXPECT_EQ(counted, 1);
    driver->Advance(1000ms);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(forever, 22);
    owner.reset();
    driver->Advance(1000ms);
    EXPECT_EQ(forever, 22);

    // Invalid timers are refused.
    auto o2 = std::make_shared<int>(0);
    EXPECT_FALSE(ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(o2), [] {}, 0));
    EXPECT_FALSE(ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(o2), {}, 10));
    EXPECT_FALSE(ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(o2), [] {}, 10, 0));
    EXPECT_FALSE(ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(owner), [] {}, 10));
}

TEST_F(TimerTest, TimersBoundToADestroyedWindowOrControlNeverFire) {
    TestForm* form = TestForm::Open(L"PadForm", L"AC001");
    int window_ticks = 0, control_ticks = 0, cancelled = 0;
    nbase::WeakCallbackFlag group;
    ui::TimerManager::GetInstance()->AddCancelableTimer(form->GetWeakFlag(), [&] { ++window_ticks; }, 50);
    ui::Control* row = form->FindControl(L"row3");
    ui::TimerManager::GetInstance()->AddCancelableTimer(row->GetWeakFlag(), [&] { ++control_ticks; }, 50);
    ui::TimerManager::GetInstance()->AddCancelableTimer(group.GetWeakFlag(), [&] { ++cancelled; }, 50, 9);
    driver->Advance(100ms);
    EXPECT_EQ(window_ticks, 2);
    EXPECT_EQ(control_ticks, 2);
    EXPECT_EQ(cancelled, 2);
    group.Cancel();
    dynamic_cast<ui::Box*>(form->FindControl(L"list"))->Remove(row);
    driver->Advance(100ms);
    EXPECT_EQ(control_ticks, 2);
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(window_ticks, 4);
    form->Close();
    driver->RunUntilIdle();
    driver->Advance(500ms);
    EXPECT_EQ(window_ticks, 4);
}

}  // namespace
