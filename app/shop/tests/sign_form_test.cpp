#include "shop/sign_form.h"

#include <ctime>

#include "core/model/startup_tables.h"
#include "main/main_messages.h"
#include "shop/promo_messages.h"
#include "shop/tests/promo_test_env.h"

namespace {

using promo_test::PromoTest;

// Noon of a Thursday, local time, in milliseconds.
std::int64_t ThursdayNoonMs() {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 4;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

class SignFormTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        service.promo().SetClock([] { return ThursdayNoonMs(); });
        account = AccountId();
    }
    // The service's record of this week: Monday signed, Tuesday missed, Wednesday a day of
    // another kind, today (Thursday) as given.
    void Week(int thursday, int monthly, int given, std::int64_t gained = 7199) {
        service.promo().SetWeeklyRecord(account, J(R"({"id":31,"userId":)" + std::to_string(account) +
                                                   R"(,"monday":1,"tuesday":null,"wednesday":3,"thursday":)" +
                                                   std::to_string(thursday) + R"(,"friday":null,"saturday":null,
            "sunday":null,"accumulateGainDuration":)" +
                                                   std::to_string(gained) +
                                                   R"(,"accumulateSignNumber":1,"dayOfWeek":"星期四",
            "createBy":"system","createTime":"2024-01-01 00:00:00","updateBy":"","updateTime":"","remark":"",
            "delFlag":0,"giveSignNumber":)" + std::to_string(given) +
                                                   R"(,"isDoubling":0,"monthlyFreeSignNumber":)" +
                                                   std::to_string(monthly) + "}"));
    }
    SignForm* OpenForm() {
        SignForm* form = CreateSignForm(owner_hwnd());
        EXPECT_NE(form, nullptr);
        EXPECT_FALSE(form->IsWindowVisible()) << "created hidden";
        ShowSignForm(form);
        DrainNet();
        return form;
    }
    std::wstring Picture(SignForm* form, int day) {
        ui::Control* tile = driver->Find(form, L"sign_tile" + std::to_wstring(day));
        if (!tile) return L"(none)";
        return dynamic_cast<ui::Box*>(tile)->FindSubControl(L"status_img")->GetBkImage().file;
    }
    std::vector<ui::WPARAM> Dots() {
        std::vector<ui::WPARAM> dots;
        for (const auto& m : owner->Of(WM_MAIN_SIGN_RED_DOT)) dots.push_back(m.wparam);
        return dots;
    }

    std::int64_t account = 0;
};

TEST_F(SignFormTest, ShowsTheWeekAndSignsTodayThenAMissedDay) {
    Week(0, 0, 1);
    SignForm* form = OpenForm();
    ASSERT_TRUE(form->IsWindowVisible());
    driver->RunUntilIdle();
    EXPECT_EQ(form->GetRoot()->GetPos().GetWidth(), 888) << "the content; the shadow lies around it";
    EXPECT_EQ(form->GetRoot()->GetPos().GetHeight(), 508);
    EXPECT_EQ(Dots(), std::vector<ui::WPARAM>{1}) << "today not signed";

    const struct {
        std::wstring picture;
        bool enabled;
    } tiles[] = {
        {L"sign/tick_gray.png", false}, {L"sign/Late_sign.png", true}, {L"sign/gift.png", false},
        {L"sign/gift.png", false},      {L"sign/gift.png", false},     {L"sign/gift.png", false},
        {L"sign/gift.png", false},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Picture(form, i), tiles[i].picture);
        EXPECT_EQ(driver->IsEnabled(form, L"sign_tile" + std::to_wstring(i)), tiles[i].enabled);
    }
    ui::Control* monday = driver->Find(form, L"sign_tile0");
    EXPECT_EQ(dynamic_cast<ui::Label*>(dynamic_cast<ui::Box*>(monday)->FindSubControl(L"label_week"))->GetText(),
              L"周一");
    EXPECT_EQ(dynamic_cast<ui::Label*>(dynamic_cast<ui::Box*>(monday)->FindSubControl(L"label_hour"))->GetText(),
              L"1小时");
    EXPECT_EQ(driver->Text(form, L"btn_normal_sign"), L"签到");
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_normal_sign"));
    EXPECT_EQ(driver->Text(form, L"late_sign_count"), L"1");
    EXPECT_EQ(driver->Text(form, L"sign_days"), L"1天");
    EXPECT_EQ(driver->Text(form, L"gain_hour"), L"已累计获得1小时");
    EXPECT_DOUBLE_EQ(dynamic_cast<ui::Progress*>(driver->Find(form, L"sign_progress"))->GetValue(), 2.6666);

    // Today: the record goes back with Thursday set, nothing taken from the make-up signs.
    ASSERT_TRUE(driver->Click(form, L"btn_normal_sign"));
    EXPECT_FALSE(driver->IsEnabled(form, L"btn_normal_sign")) << "disabled until the next update";
    DrainNet();
    DrainNet();
    ASSERT_EQ(Bodies("/appUserWeeklySign/userSign").size(), 1u);
    const Json::Value today = Bodies("/appUserWeeklySign/userSign")[0];
    EXPECT_EQ(today["thursday"], 1);
    EXPECT_TRUE(today["tuesday"].isNull());
    EXPECT_EQ(today["isSupplementarySignature"], false);
    EXPECT_EQ(today["giveSignNumber"], 1);
    EXPECT_FALSE(today.isMember("dayOfWeek"));
    EXPECT_EQ(owner->Of(WM_MAIN_REFRESH_LIST).size(), 1u) << "the hour goes to a phone";
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetTitleLabel()->GetText(), L"签到成功!");
    EXPECT_EQ(boxes[0]->GetContent()->GetText(),
              L"已获得1小时签到奖励\n奖励时长将自动发放到您的剩余时间最长的云手机中");
    EXPECT_EQ(boxes[0]->GetYesButton()->GetText(), L"确认");
    EXPECT_FALSE(boxes[0]->GetNoButton()->IsVisible());
    TakeBox();
    EXPECT_EQ(driver->Text(form, L"btn_normal_sign"), L"今天已签到");
    EXPECT_FALSE(driver->IsEnabled(form, L"btn_normal_sign"));
    EXPECT_EQ(driver->Text(form, L"sign_days"), L"2天");
    EXPECT_EQ(driver->Text(form, L"gain_hour"), L"已累计获得2小时");
    EXPECT_EQ(Dots(), (std::vector<ui::WPARAM>{1, 1})) << "Tuesday is still missed and a sign is left";

    // Tuesday with the granted make-up sign.
    ASSERT_TRUE(driver->Click(form, L"sign_tile1"));
    DrainNet();
    DrainNet();
    ASSERT_EQ(Bodies("/appUserWeeklySign/userSign").size(), 2u);
    const Json::Value makeUp = Bodies("/appUserWeeklySign/userSign")[1];
    EXPECT_EQ(makeUp["tuesday"], 1);
    EXPECT_EQ(makeUp["giveSignNumber"], 0);
    EXPECT_EQ(makeUp["isSupplementarySignature"], true);
    EXPECT_EQ(TakeBox().second, L"签到成功!");
    EXPECT_EQ(Picture(form, 1), L"sign/tick_gray.png");
    EXPECT_EQ(driver->Text(form, L"late_sign_count"), L"0");
    EXPECT_EQ(Dots(), (std::vector<ui::WPARAM>{1, 1, 0}));
    EXPECT_EQ(service.promo().WeeklyRecord(account)["accumulateGainDuration"], 7199 + 2 * 3600);
}

TEST_F(SignFormTest, NoMakeUpSignLeftAsksNothingAndTheDotAnswersWhileTheBoxIsOpen) {
    Week(1, 0, 0);
    SignForm* form = OpenForm();
    EXPECT_EQ(Dots(), std::vector<ui::WPARAM>{0}) << "today signed, missed days, no make-up sign";
    ASSERT_TRUE(driver->IsEnabled(form, L"sign_tile1")) << "a missed day can be clicked all the same";
    ASSERT_TRUE(driver->Click(form, L"sign_tile1"));
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"补签次数已用完！");
    EXPECT_EQ(boxes[0]->GetTitleLabel()->GetText(), L"提示");
    EXPECT_TRUE(driver->IsEnabled(form, L"sign_tile1")) << "nothing was asked: the week stays as it is";
    EXPECT_EQ(form->record().days[1], 0);

    // The net thread's synchronous red-dot message is answered while the box is open.
    RequestWeeklySignStatus(form, 0);
    DrainNet();
    EXPECT_EQ(Dots(), (std::vector<ui::WPARAM>{0, 0}));
    TakeBox();
    DrainNet();
    EXPECT_EQ(Sent("/appUserWeeklySign/userSign"), 0u);
}

TEST_F(SignFormTest, ARecordTheServiceNoLongerHoldsIsRefusedAndSaidSo) {
    Week(0, 1, 0);
    SignForm* form = OpenForm();
    // Meanwhile the week changed at the service (signed elsewhere): the record sent back
    // differs by more than one sign.
    Week(0, 1, 0, 10800);
    ASSERT_TRUE(driver->Click(form, L"btn_normal_sign"));
    DrainNet();
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"签到失败！"), std::wstring(L"提示")));
    EXPECT_EQ(owner->Of(WM_MAIN_REFRESH_LIST).size(), 0u);
    EXPECT_EQ(service.promo().WeeklyRecord(account)["thursday"], 0) << "nothing signed";
    // The window shows the service's week again: today open to sign, the hours it holds.
    DrainNet();
    EXPECT_EQ(form->record().days[3], 0);
    EXPECT_EQ(driver->Text(form, L"btn_normal_sign"), L"签到");
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_normal_sign"));
    EXPECT_TRUE(driver->IsEnabled(form, L"sign_tile1"));
    EXPECT_EQ(driver->Text(form, L"gain_hour"), L"已累计获得3小时");
}

TEST_F(SignFormTest, ASignTheServiceDoesNotAnswerGivesTheWeekBack) {
    Week(0, 1, 0);
    SignForm* form = OpenForm();
    const int errors = Raised(AppEvent::ErrorMessage);
    service.InjectFailure("/appUserWeeklySign/userSign", devservice::Failure::HttpStatus(500));
    ASSERT_TRUE(driver->Click(form, L"sign_tile1"));  // a make-up sign
    DrainNet();
    DrainNet();
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), errors + 1) << "the common error text";
    EXPECT_EQ(form->record().days[1], 0);
    EXPECT_EQ(form->record().monthlyFreeSignNumber, 1) << "the make-up sign is not spent";
    EXPECT_EQ(driver->Text(form, L"late_sign_count"), L"1");
    EXPECT_TRUE(driver->IsEnabled(form, L"sign_tile1"));
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_normal_sign"));
    EXPECT_EQ(Picture(form, 1), L"sign/Late_sign.png");
}

TEST_F(SignFormTest, CloseAndEscOnlyHide) {
    Week(0, 1, 0);
    SignForm* form = OpenForm();
    const ui::HWND hwnd = form->GetHWND();
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    EXPECT_TRUE(ui::IsWindow(hwnd));
    EXPECT_FALSE(form->IsWindowVisible());
    ShowSignForm(form);
    DrainNet();
    ASSERT_TRUE(form->IsWindowVisible());
    driver->PressKey(form, 0x1B);
    EXPECT_TRUE(ui::IsWindow(hwnd));
    EXPECT_FALSE(form->IsWindowVisible());
    form->Close();
    driver->RunUntilIdle();
    EXPECT_TRUE(ui::IsWindow(hwnd)) << "a close request hides it too";
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::SignForm, window_class::SignForm), form);
}

}  // namespace
