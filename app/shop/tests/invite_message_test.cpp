#include "shop/invite_form.h"
#include "shop/message_form.h"

#include "core/model/startup_tables.h"
#include "shop/tests/promo_test_env.h"

namespace {

using promo_test::PromoTest;

class InviteFormTest : public PromoTest {
protected:
    void TearDown() override {
        ui::GlobalManager::Instance().SetDpiScale(1.0);
        PromoTest::TearDown();
    }
    InviteForm* Open() {
        InviteForm* form = ShowInviteForm(owner_hwnd());
        EXPECT_NE(form, nullptr);
        DrainNet();
        return form;
    }
    std::vector<std::wstring> Rows(InviteForm* form) {
        std::vector<std::wstring> rows;
        auto* list = dynamic_cast<ui::Box*>(driver->Find(form, L"list_record"));
        for (std::size_t i = 0; list && i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ui::Box*>(list->GetItemAt(i));
            rows.push_back(dynamic_cast<ui::Label*>(row->FindSubControl(L"label_nickname"))->GetText() + L"|" +
                           dynamic_cast<ui::Label*>(row->FindSubControl(L"label_time"))->GetText());
        }
        return rows;
    }
};

TEST_F(InviteFormTest, ShowsTheHoursAndFriendsAndExchangesOnce) {
    InviteForm* form = Open();
    EXPECT_FALSE(owner->IsWindowEnabled()) << "modal";
    EXPECT_EQ(driver->Text(form, L"label_total"), L"12");
    EXPECT_EQ(driver->Text(form, L"label_exchange"), L"6");
    EXPECT_EQ(Rows(form), (std::vector<std::wstring>{L"小明|4小时", L"阿花|4小时", L"老王|4小时"}));
    EXPECT_EQ(Bodies("/app/activity/reward/list")[0], J(R"({"pageNum":1,"pageSize":1000})"));
    EXPECT_EQ(driver->Find(form, L"list_record")->IsVisible(), true);
    auto* first = dynamic_cast<ui::Box*>(driver->Find(form, L"list_record"))->GetItemAt(0);
    EXPECT_EQ(first->GetFixedHeight(), 24);

    ASSERT_TRUE(driver->Click(form, L"btn_invite"));
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"活动已下线，请尽快兑换时长"), std::wstring(L"提示")));
    DrainNet();
    EXPECT_EQ(Sent("/app/activity/reward/exchange"), 0u) << "the invite button asks nothing";

    ASSERT_TRUE(driver->Click(form, L"btn_exchange"));
    DrainNet();
    const auto [content, title] = TakeBox();
    EXPECT_EQ(title, L"系统提示");
    EXPECT_EQ(content.rfind(L"已将时长兑换至设备邀请奖励云手机", 0), 0u) << content;
    EXPECT_EQ(driver->Text(form, L"label_exchange"), L"0");
    EXPECT_EQ(driver->Text(form, L"label_total"), L"12");
    EXPECT_EQ(Rows(form).size(), 3u);
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);

    // Nothing left: the service refuses with its own text; nothing changes here.
    ASSERT_TRUE(driver->Click(form, L"btn_exchange"));
    DrainNet();
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), 1);
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    form->Close();
    driver->RunUntilIdle();
    EXPECT_TRUE(owner->IsWindowEnabled());
}

TEST_F(InviteFormTest, RowsFollowTheDisplayScale) {
    ui::GlobalManager::Instance().SetDpiScale(1.5);
    InviteForm* form = Open();
    auto* first = dynamic_cast<ui::Box*>(driver->Find(form, L"list_record"))->GetItemAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFixedHeight(), 36);
}

class MessageFormTest : public PromoTest {};

TEST_F(MessageFormTest, OneTabPerMessageTheFirstChosen) {
    MessageForm* form = ShowMessageForm(owner_hwnd());
    ASSERT_NE(form, nullptr);
    DrainNet();
    EXPECT_FALSE(owner->IsWindowEnabled());
    EXPECT_EQ(Bodies("/app/message/list")[0], J(R"({"pageNum":1,"pageSize":10})"));
    auto* tabs = dynamic_cast<ui::TabBox*>(driver->Find(form, L"tab_box"));
    ASSERT_EQ(tabs->GetCount(), 3u);
    EXPECT_EQ(driver->Text(form, L"option_item0"), L"系统维护通知");
    EXPECT_EQ(driver->Text(form, L"option_item2"), L"新功能上线");
    EXPECT_TRUE(driver->IsSelected(form, L"option_item0"));
    EXPECT_EQ(tabs->GetCurSel(), 0);
    auto text = [&](int page, const wchar_t* name) {
        return dynamic_cast<ui::Label*>(dynamic_cast<ui::Box*>(tabs->GetItemAt(page))->FindSubControl(name))->GetText();
    };
    EXPECT_EQ(text(0, L"richedit_content"), L"系统维护通知：详情请查看活动公告。");

    ASSERT_TRUE(driver->Click(form, L"option_item2"));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_TRUE(driver->IsVisible(form, L"option_item2"));
    EXPECT_EQ(text(2, L"richedit_content"), L"新功能上线：详情请查看活动公告。");
    EXPECT_FALSE(text(2, L"label_title").empty()) << "the time";
    form->Close();
    driver->RunUntilIdle();
    EXPECT_TRUE(owner->IsWindowEnabled());
}

// A refused or failed message request is reported and leaves the centre empty; an answer
// without rows leaves both boxes empty, reported as no failure.
TEST_F(MessageFormTest, AFailedOrEmptyAnswerLeavesBothBoxesEmpty) {
    const struct {
        const char* what;
        devservice::Failure failure;
        int reported;
    } cases[] = {
        {"refused", devservice::Failure::ServiceCode(500, "系统繁忙"), 1},
        {"server error", devservice::Failure::HttpStatus(502), 1},
        {"no rows", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功","data":{}})"), 0},
        {"rows not a list", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功","data":{"rows":{}}})"), 0},
        {"no data", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功"})"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.InjectFailure("/app/message/list", c.failure);
        const int before = raised.at(static_cast<int>(AppEvent::ErrorMessage)).load();
        MessageForm* form = ShowMessageForm(owner_hwnd());
        ASSERT_NE(form, nullptr);
        DrainNet();
        driver->RunUntilIdle();
        EXPECT_EQ(dynamic_cast<ui::TabBox*>(driver->Find(form, L"tab_box"))->GetCount(), 0u);
        EXPECT_EQ(dynamic_cast<ui::Box*>(driver->Find(form, L"tab_item"))->GetCount(), 0u);
        EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load() - before, c.reported);
        form->Close();
        driver->RunUntilIdle();
        EXPECT_TRUE(owner->IsWindowEnabled());
    }
}

}  // namespace
