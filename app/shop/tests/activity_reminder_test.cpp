#include "shop/activity_reminder.h"

#include "core/model/startup_tables.h"
#include "shop/activity_box.h"
#include "shop/notice_form.h"
#include "shop/tests/promo_test_env.h"

namespace {

using promo_test::PromoTest;

class ActivityReminderTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        promoter_ = std::make_unique<ActivityPromoter>(owner.get());
    }
    void TearDown() override {
        promoter_.reset();
        PromoTest::TearDown();
    }
    void Remind(const std::string& data) {
        service.promo().SetReminder(J(data));
        promoter_->RequestActivityReminder();
        DrainNet();
    }
    // Past the fade.
    void Settle() { driver->Advance(std::chrono::milliseconds(400)); }
    bool BoxShown() { return promoter_->activity_box() && promoter_->activity_box()->IsVisible(); }
    bool ClickInBox(const std::wstring& name) {
        ui::Control* c = promoter_->activity_box()->FindSubControl(name);
        if (!c) return false;
        c->Activate();
        driver->RunUntilIdle();
        return true;
    }
    NoticeForm* Notice() {
        return dynamic_cast<NoticeForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::NoticeForm, window_class::NoticeForm));
    }
    std::string Picture(const std::string& name) { return service.base_url() + "/static/" + name + ".png"; }

    std::unique_ptr<ActivityPromoter> promoter_;
};

TEST_F(ActivityReminderTest, APictureCoversThePageAndLeadsToItsPageOrTheShop) {
    const std::string page = service.base_url() + "/activity/demo.html";
    Remind(R"({"show":true,"pcImageUrl":")" + Picture("act_one") + R"(","url":")" + page +
           R"(","title":"也有标题","content":"c","activityType":3})");
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(promoter_->activity_box()->GetParent(), owner->GetRoot()) << "laid over the main window's page";
    driver->Advance(std::chrono::milliseconds(400));
    EXPECT_EQ(promoter_->activity_box()->GetPos(), owner->GetRoot()->GetPos()) << "covering all of it";
    EXPECT_EQ(dynamic_cast<ui::HttpImage*>(promoter_->activity_box()->FindSubControl(L"image_url"))->GetImageUrl(),
              Utf8ToWide(Picture("act_one")));
    EXPECT_EQ(Notice(), nullptr) << "a picture wins over a text";

    ASSERT_TRUE(ClickInBox(L"btn_detail"));
    Settle();
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(opener->opened(), std::vector<std::string>{page});
    EXPECT_EQ(Raised(AppEvent::OpenStore), 0);

    // A second activity without a page: the same box, the handlers bound once, so one
    // click opens the shop once.
    ActivityBox* box = promoter_->activity_box();
    Remind(R"({"show":true,"pcImageUrl":")" + Picture("act_two") + R"(","url":"","activityType":7})");
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(promoter_->activity_box(), box);
    EXPECT_EQ(dynamic_cast<ui::HttpImage*>(box->FindSubControl(L"image_url"))->GetImageUrl(),
              Utf8ToWide(Picture("act_two")));
    ASSERT_TRUE(ClickInBox(L"btnbox_image"));
    Settle();
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(Raised(AppEvent::OpenStore), 1);
    EXPECT_EQ(last_open_store.load(), 7);
    EXPECT_EQ(opener->opened().size(), 1u);

    // Closing triggers nothing; a link that is not a web page is never handed on.
    Remind(R"({"show":true,"pcImageUrl":")" + Picture("act_two") + R"(","url":"file:///etc/passwd"})");
    ASSERT_TRUE(ClickInBox(L"btn_close"));
    Settle();
    EXPECT_FALSE(BoxShown());
    Remind(R"({"show":true,"pcImageUrl":")" + Picture("act_two") + R"(","url":"file:///etc/passwd"})");
    ASSERT_TRUE(ClickInBox(L"btn_detail"));
    Settle();
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(Raised(AppEvent::OpenStore), 1);
}

TEST_F(ActivityReminderTest, ATextOpensOneNoticeThatLaterTextsReplace) {
    Remind(R"({"show":true,"pcImageUrl":"","title":"","content":"只有内容"})");
    EXPECT_EQ(Notice(), nullptr) << "neither picture nor title";
    Remind(R"({"show":false,"title":"关着的"})");
    EXPECT_EQ(Notice(), nullptr);
    Remind("null");
    EXPECT_EQ(Notice(), nullptr);

    Remind(R"({"show":true,"title":"维护通知","content":"今晚<b>维护</b>"})");
    NoticeForm* notice = Notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetParentHWND(), owner_hwnd());
    EXPECT_TRUE(owner->IsWindowEnabled()) << "not modal";
    EXPECT_EQ(driver->Text(notice, L"label_title"), L"维护通知");
    EXPECT_EQ(driver->Text(notice, L"rich_content"), L"今晚<b>维护</b>") << "plain text";
    EXPECT_FALSE(BoxShown());

    owner->ActivateWindow();
    Remind(R"({"show":true,"title":"新通知","content":"新内容"})");
    EXPECT_EQ(Notice(), notice) << "no second window";
    EXPECT_EQ(driver->Text(notice, L"label_title"), L"新通知");
    EXPECT_EQ(driver->Text(notice, L"rich_content"), L"新内容");
    EXPECT_EQ(driver->ActiveWindow(), notice);
}

TEST_F(ActivityReminderTest, AReplyForAGonePromoterIsDropped) {
    service.InjectFailure("/app/activity/reminder", devservice::Failure::Delay(200));
    service.promo().SetReminder(J(R"({"show":true,"title":"迟到的"})"));
    {
        ActivityPromoter gone(owner.get());
        gone.RequestActivityReminder();
    }
    DrainNet();
    EXPECT_EQ(Notice(), nullptr);
}

}  // namespace
