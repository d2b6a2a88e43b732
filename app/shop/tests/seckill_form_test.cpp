#include "shop/seckill_form.h"

#include <chrono>

#include "core/model/startup_tables.h"
#include "shop/tests/promo_test_env.h"
#include "ui/base/task_clock.h"
#include "ui/control/list_box.h"

namespace {

using promo_test::PromoTest;

SeckillSession S(int status) {
    SeckillSession s;
    s.status = status;
    return s;
}

TEST(SeckillSelectionTest, DefaultSelectionTable) {
    const struct {
        std::vector<int> statuses;
        int selected;  // before
        int expected;
    } cases[] = {
        {{2, 2, 0, 0}, -1, 0},  // the first unfinished one is upcoming: the first row
        {{2, 1, 0}, -1, 1},     // running: that one
        {{2, 2, 2}, -1, 2},     // all over: the last
        {{0, 1}, -1, 0},       {{2, 0, 1}, -1, 0}, {{5, 1}, -1, 1},  // any other status is over
        {{}, -1, -1},          {{2, 1, 0}, 2, 2},                    // a choice survives reloads
        {{2}, 4, 4},                                                 // even beyond the list: callers check the bounds
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::vector<SeckillSession> sessions;
        for (int status : cases[i].statuses) sessions.push_back(S(status));
        EXPECT_EQ(DefaultSeckillSelection(cases[i].selected, sessions), cases[i].expected);
    }
}

class SeckillFormTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // The service's sessions hold still, so the seconds it names do not depend on how
        // busy the machine is.
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        service.promo().SetClock([now] { return now; });
    }
    SeckillForm* Open() {
        SeckillForm* form = ShowSeckillForm(owner_hwnd());
        EXPECT_NE(form, nullptr);
        DrainNet();
        return form;
    }
    std::wstring Button(SeckillForm* form) { return driver->Text(form, L"btn_seckill"); }
    std::wstring ButtonImage(SeckillForm* form) {
        return driver->Find(form, L"btn_seckill")->GetStateImages().images[ui::kControlStateNormal].file;
    }
    std::string Id(int i) { return std::to_string(devservice::PromoRoutes::kFirstSessionId + i); }
    bool Pick(SeckillForm* form, int row) {
        if (!driver->SelectItem(form, L"box_seckill_list", row)) return false;
        DrainNet();
        return true;
    }
};

TEST_F(SeckillFormTest, TheRunningSessionGrabsAPhoneThatJoinsTheList) {
    SeckillForm* form = Open();
    EXPECT_FALSE(owner->IsWindowEnabled()) << "modal";
    EXPECT_EQ(form->selected(), 1) << "ended, running, upcoming: the running one";
    EXPECT_EQ(Button(form), L"立即领取");
    EXPECT_EQ(ButtonImage(form), L"seckill/btn_hover.png");
    EXPECT_EQ(Sent("/app/activity/flash/session/" + Id(1)), 0u) << "no detail for the default selection";
    const std::size_t phones = UserData::GetInstance().orderedCodes.size();

    ASSERT_TRUE(driver->Click(form, L"btn_seckill"));
    DrainNet();
    DrainNet();
    EXPECT_EQ(Sent("/app/activity/flash/seckill/" + Id(1)), 1u) << "the whole 64-bit id";
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    EXPECT_EQ(Sent("/app/activity/flash/session/" + Id(1)), 1u) << "the state shown is refreshed";
    Reload();
    EXPECT_EQ(UserData::GetInstance().orderedCodes.size(), phones + 1);

    // A second grab is the service's to refuse: its text, no list reload.
    ASSERT_TRUE(driver->Click(form, L"btn_seckill"));
    DrainNet();
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), 1);
    form->Close();
    driver->RunUntilIdle();
    EXPECT_TRUE(owner->IsWindowEnabled());
}

TEST_F(SeckillFormTest, TheSessionTabsStandClearBelowTheCaptionInsideTheirList) {
    SeckillForm* form = Open();
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    const ui::UiRect caption = driver->Find(form, L"closebtn")->GetParent()->GetPos();
    const ui::UiRect list = driver->Pos(form, L"box_seckill_list");
    auto* rows = dynamic_cast<ui::ListBox*>(driver->Find(form, L"box_seckill_list"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->GetCount(), 3u);
    for (std::size_t i = 0; i < rows->GetCount(); ++i) {
        SCOPED_TRACE(i);
        auto* row = dynamic_cast<ui::Box*>(rows->GetItemAt(i));
        const ui::UiRect tab = row->FindSubControl(L"box_bk")->GetPos();
        const ui::UiRect status = row->FindSubControl(L"label_status")->GetPos();
        // A gap between the caption and the tab, so the tab does not hang from the caption.
        EXPECT_GE(tab.top, caption.bottom + 8) << "caption ends at " << caption.bottom;
        EXPECT_LE(status.bottom, list.bottom);
        EXPECT_GT(status.top, tab.bottom);
    }
}

TEST_F(SeckillFormTest, AnUpcomingSessionCountsDownOneTickerAtATime) {
    SeckillForm* form = Open();
    ASSERT_TRUE(Pick(form, 2));
    EXPECT_EQ(Sent("/app/activity/flash/session/" + Id(2)), 1u);
    EXPECT_EQ(Button(form), L"01:02:05后开抢");
    EXPECT_EQ(ButtonImage(form), L"seckill/btn_normal.png");
    Second();
    EXPECT_EQ(Button(form), L"01:02:04后开抢");

    // Picked twice in a row: still one second per second.
    ASSERT_TRUE(Pick(form, 2));
    ASSERT_TRUE(Pick(form, 2));
    Second();
    EXPECT_EQ(Button(form), L"01:02:04后开抢");
    Second();
    EXPECT_EQ(Button(form), L"01:02:03后开抢");

    // An ended session stops the countdown.
    ASSERT_TRUE(Pick(form, 0));
    EXPECT_EQ(Button(form), L"已结束");
    EXPECT_EQ(ButtonImage(form), L"seckill/btn_disable.png");
    Second();
    EXPECT_EQ(Button(form), L"已结束");
}

TEST_F(SeckillFormTest, ReachingZeroReloadsTheListOnce) {
    // The service's time moves with the test clock, as the real one moves with the real
    // clock: at zero the session it names has opened. (A service that stood still would
    // name the same two seconds again and rightly start a second countdown.)
    const std::int64_t start =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const nbase::TaskClock::time_point origin = nbase::TaskClock::now();
    service.promo().SetClock([start, origin] {
        return start + std::chrono::duration_cast<std::chrono::milliseconds>(nbase::TaskClock::now() - origin).count();
    });
    service.promo().SetUpcomingSeconds(2);
    SeckillForm* form = Open();
    ASSERT_EQ(Sent("/app/activity/flash/session/list"), 1u);
    ASSERT_TRUE(Pick(form, 2));
    EXPECT_EQ(Button(form), L"00:00:02后开抢");
    Second();
    EXPECT_EQ(Button(form), L"00:00:01后开抢");
    Second();
    DrainNet();
    EXPECT_EQ(Sent("/app/activity/flash/session/list"), 2u);
    EXPECT_EQ(form->selected(), 2) << "the same place after the reload";
    EXPECT_EQ(Button(form), L"立即领取") << "the reloaded list has the session open";
    Second();
    Second();
    // Whatever a later tick sent has reached the service before it is counted.
    DrainNet();
    EXPECT_EQ(Sent("/app/activity/flash/session/list"), 2u) << "one reload";

    const std::size_t details = Sent("/app/activity/flash/session/" + Id(1));
    ASSERT_TRUE(Pick(form, 1));
    EXPECT_EQ(Sent("/app/activity/flash/session/" + Id(1)), details + 1) << "exactly one detail request";
}

}  // namespace
