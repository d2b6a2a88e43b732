#include "shop/activity_reminder.h"

#include "core/model/startup_tables.h"
#include "shop/activity_box.h"
#include "shop/notice_form.h"
#include "shop/promo_window.h"
#include "shop/tests/promo_test_env.h"
#include "ui/comp/window_ex.h"
#include "ui_ext/tests/open_boxes.h"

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

// A window of its own (a phone window) whose box's answer closes it, whatever the answer.
class BoxedWindow : public nim_comp::WindowEx {
public:
    explicit BoxedWindow(std::wstring id) : id_(std::move(id)) {}
    std::wstring GetWindowClassName() const override { return L"BoxedWindow"; }
    std::wstring RegistryId() const override { return id_; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"notice_form.xml"; }

private:
    std::wstring id_;
};

TEST_F(ActivityReminderTest, BoxesOfOtherWindowsEndOnlyByTheirOwnAnswerWhileThePictureIsUp) {
    // Handles only: a window or box that went is not touched again.
    std::vector<ui::HWND> windows, boxes(2, nullptr);
    std::vector<int> answers(2, 0);
    for (int i = 0; i < 2; ++i) {
        auto* w = new BoxedWindow(L"phone" + std::to_wstring(i));
        ASSERT_NE(w->Create(nullptr, L"phone", kPromoWindowStyle, 0), nullptr);
        w->SetWindowPos(nullptr, 150 + 300 * i, 150, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        w->ShowWindow(true, true);
        const ui::HWND h = w->GetHWND();
        ASSERT_TRUE(OpenMsgBox(
            h,
            [h, &answers, i](MsgBoxResult) {
                ++answers[i];
                if (ui::Window* gone = ui::WindowFromHandle(h)) gone->Close(1);
            },
            L"连接失败", L"提示", L"STRING_OK", true, L"", false));
        windows.push_back(h);
    }
    driver->RunUntilIdle();
    for (nim_comp::MsgBox* box : ui_ext_test::OpenMsgBoxes()) {
        for (int i = 0; i < 2; ++i) {
            if (box->GetParentHWND() == windows[i]) boxes[i] = box->GetHWND();
        }
    }
    ASSERT_NE(boxes[0], nullptr);
    ASSERT_NE(boxes[1], nullptr);
    auto answer = [&](int i) {
        auto* box = dynamic_cast<nim_comp::MsgBox*>(ui::WindowFromHandle(boxes[i]));
        ASSERT_NE(box, nullptr);
        box->GetYesButton()->Activate();
        driver->RunUntilIdle();
    };

    // The picture comes up over the main window; clicks on its dimmed page, then its own
    // 关闭, then a notice in a window of its own over the main window.
    Remind(R"({"show":true,"pcImageUrl":")" + Picture("act_one") + R"(","url":"https://x.example/a"})");
    ASSERT_TRUE(BoxShown());
    Settle();
    const ui::UiRect page = owner->GetRoot()->GetPos();
    for (ui::UiPoint at :
         {ui::UiPoint{page.left + 10, page.top + 60}, ui::UiPoint{page.right - 10, page.bottom - 10}}) {
        driver->ClickAt(owner.get(), at);
        driver->Advance(std::chrono::milliseconds(600));
    }
    EXPECT_TRUE(BoxShown()) << "the dimmed page is not an answer of the picture either";
    ASSERT_TRUE(ClickInBox(L"btn_close"));
    Settle();
    Remind(R"({"show":true,"title":"维护通知","content":"今晚维护"})");
    ASSERT_NE(Notice(), nullptr);
    driver->Advance(std::chrono::minutes(3));
    driver->RunUntilIdle();
    // Close requests nobody answered, as a program closing its windows sends them: to the
    // phone windows (which their boxes hold) and to the boxes themselves.
    for (int i = 0; i < 2; ++i) {
        ui::PostMessage(windows[i], ui::WM_CLOSE, 1, 0);
        ui::PostMessage(boxes[i], ui::WM_CLOSE, 1, 0);
    }
    driver->RunUntilIdle();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ui::IsWindow(boxes[i])) << "box " << i << " ended without an answer";
        EXPECT_TRUE(ui::IsWindow(windows[i])) << "window " << i << " closed by itself";
        EXPECT_EQ(answers[i], 0);
    }

    // Its own answer ends a box, and only that one.
    answer(0);
    EXPECT_EQ(answers, (std::vector<int>{1, 0}));
    EXPECT_FALSE(ui::IsWindow(windows[0]));
    EXPECT_TRUE(ui::IsWindow(boxes[1]));
    EXPECT_TRUE(ui::IsWindow(windows[1]));
    answer(1);
    EXPECT_FALSE(ui::IsWindow(windows[1]));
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
