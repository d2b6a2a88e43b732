#include "shop/group_renew_form.h"

#include "core/model/startup_tables.h"
#include "shop/order_request.h"
#include "shop/promo_messages.h"
#include "shop/tests/promo_test_env.h"

namespace {

using promo_test::PromoTest;

constexpr const char* kOfferPhone = "CPH-DEV-0001";

class GroupRenewFormTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // The order request is the sender's only during the send: copy what it says.
        owner->on_message = [this](const promo_test::OwnerDouble::Message& m) {
            if (m.msg != WM_MAIN_CREATE_ORDER) return;
            const auto* request = reinterpret_cast<const OrderRequest*>(m.wparam);
            Json::Value seen(Json::objectValue);
            seen["orderSource"] = request->orderSource;
            seen["count"] = request->count;
            seen["groupId"] = Json::Int64(request->groupId);
            seen["inviterUserId"] = Json::Int64(request->inviterUserId);
            seen["purchaseKind"] = request->purchaseKind;
            seen["packageId"] = request->package->id;
            seen["packageName"] = request->package->packageName;
            seen["vipCode"] = request->package->vipCode;
            seen["renewIds"] = Json::Value(Json::arrayValue);
            for (std::int64_t id : *request->renewIds) seen["renewIds"].append(Json::Int64(id));
            orders.push_back(seen);
        };
    }
    GroupRenewForm* Open(const std::string& code = kOfferPhone) {
        GroupRenewForm* form = ShowGroupRenewForm(owner_hwnd(), code);
        DrainNet();
        DrainNet();
        return form;
    }
    std::vector<std::wstring> Rows(GroupRenewForm* form) {
        std::vector<std::wstring> rows;
        auto* list = dynamic_cast<ui::Box*>(driver->Find(form, L"package_list"));
        for (std::size_t i = 0; list && i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ui::Box*>(list->GetItemAt(i));
            std::wstring text;
            for (const wchar_t* name :
                 {L"label_package_name", L"label_price", L"label_origin_price", L"label_avg_price"}) {
                auto* label = row ? dynamic_cast<ui::Label*>(row->FindSubControl(name)) : nullptr;
                text += (label ? label->GetText() : L"?") + L"|";
            }
            rows.push_back(text);
        }
        return rows;
    }

    std::vector<Json::Value> orders;
};

TEST_F(GroupRenewFormTest, ShowsThreePackagesCountsDownAndBuysTheChosenOne) {
    auto pad = UserData::GetInstance().padInfos.at(kOfferPhone);
    GroupRenewForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsWindowVisible());
    driver->RunUntilIdle();
    EXPECT_EQ(form->GetRoot()->GetPos().GetWidth(), 888) << "the content; the shadow lies around it";
    EXPECT_EQ(form->GetRoot()->GetPos().GetHeight(), 508);
    EXPECT_EQ(driver->Text(form, L"label_device_name"), Utf8ToWide(pad->instanceName));
    ASSERT_EQ(Bodies("/app/vip/package/versionList").size(), 1u);
    EXPECT_EQ(
        Bodies("/app/vip/package/versionList")[0],
        J(R"({"vipCode":")" + pad->vipCode + R"(","isGroupRenew":true,"renewIds":[)" + std::to_string(pad->id) + "]}"));
    ASSERT_EQ(Bodies("/app/report/page").size(), 1u);
    EXPECT_EQ(Bodies("/app/report/page")[0],
              J(R"({"pageName":"限时续费特惠","pageCode":"group_renewal","pageParam":")" + pad->vipCode + "\"}"));
    EXPECT_EQ(Rows(form), (std::vector<std::wstring>{L"月卡|39.90|59.00|1.33|", L"季卡|109.90|169.00|1.22|",
                                                     L"半年卡|199.90|329.00|1.11|"}))
        << "five offered, three shown";
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"25  :  01  :  01");
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"25  :  01  :  00");

    // Opened again while counting: the same window asks again and counts from the new
    // answer with one ticker.
    EXPECT_EQ(Open(), form);
    EXPECT_EQ(Sent("/app/vip/package/versionList"), 2u);
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"25  :  01  :  01");
    Second();
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"25  :  01  :  00");
    EXPECT_EQ(Rows(form).size(), 3u);

    ASSERT_TRUE(driver->Click(form, L"btn_buy1"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0], J(R"({"orderSource":0,"count":1,"groupId":0,"inviterUserId":0,"purchaseKind":2,
        "packageId":302,"packageName":"季卡","vipCode":")" +
                           pad->vipCode + R"(","renewIds":[)" + std::to_string(pad->id) + "]}"));
    EXPECT_FALSE(form->IsWindowVisible());
    EXPECT_EQ(form->seconds(), 0);
}

TEST_F(GroupRenewFormTest, ClosingAsksAndOnlyGivingUpHandsTheTimeToTheCountdown) {
    GroupRenewForm* form = Open();
    ASSERT_NE(form, nullptr);
    Second();
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetTitleLabel()->GetText(), L"系统提示");
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"您确认不使用特权续费吗？时间结束将关闭特权哦！");
    EXPECT_EQ(boxes[0]->GetYesButton()->GetText(), L"继续付款");
    EXPECT_EQ(boxes[0]->GetNoButton()->GetText(), L"忍痛退出");
    TakeBox(true);
    EXPECT_TRUE(form->IsWindowVisible()) << "继续付款 keeps the offer";
    EXPECT_TRUE(owner->Of(WM_MAIN_SHOW_COUNTDOWN).empty());
    Second();
    EXPECT_EQ(form->seconds(), 90059) << "still counting";

    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    TakeBox(false);
    ASSERT_EQ(owner->Of(WM_MAIN_SHOW_COUNTDOWN).size(), 1u);
    EXPECT_EQ(owner->Of(WM_MAIN_SHOW_COUNTDOWN)[0].wparam, 90059u);
    EXPECT_FALSE(form->IsWindowVisible());
    EXPECT_TRUE(ui::IsWindow(form->GetHWND())) << "hidden, not destroyed";
    Second();
    EXPECT_EQ(form->seconds(), 0) << "stopped";
}

TEST_F(GroupRenewFormTest, EscNeitherClosesTheOfferNorGivesItUp) {
    GroupRenewForm* form = Open();
    ASSERT_NE(form, nullptr);
    const ui::HWND hwnd = form->GetHWND();
    driver->PressKey(form, ui::VK_ESCAPE);
    driver->RunUntilIdle();
    ASSERT_TRUE(ui::IsWindow(hwnd));
    EXPECT_TRUE(form->IsWindowVisible());
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(owner->Of(WM_MAIN_SHOW_COUNTDOWN).empty());
    Second();
    EXPECT_EQ(form->seconds(), 90060) << "still counting";
}

TEST_F(GroupRenewFormTest, NoOfferPhoneNoTimeAndAVanishedPhone) {
    EXPECT_EQ(ShowGroupRenewForm(owner_hwnd(), ""), nullptr);
    EXPECT_EQ(
        nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::GroupRenewForm, window_class::GroupRenewForm),
        nullptr);

    service.promo().SetGroupRenewSeconds(0);
    GroupRenewForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"label_remain_time"), L"00  :  00  :  00");
    Second();
    EXPECT_TRUE(form->IsWindowVisible()) << "no countdown runs out";

    // The phone left the list: nothing is asked and the window hides.
    UserData::GetInstance().padInfos.erase(kOfferPhone);
    EXPECT_EQ(Open(), form);
    EXPECT_EQ(Sent("/app/vip/package/versionList"), 1u);
    EXPECT_FALSE(form->IsWindowVisible());
}

// A refresh whose package request fails, or whose answer has no element, leaves the window as it
// was: the same rows, the countdown running on, no page report; only a failure is reported.
TEST_F(GroupRenewFormTest, AFailedOrEmptyRefreshLeavesTheOfferAsItWas) {
    GroupRenewForm* form = Open();
    ASSERT_NE(form, nullptr);
    const std::vector<std::wstring> rows = Rows(form);
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* what;
        devservice::Failure failure;
        int reported;
    } cases[] = {
        {"refused", devservice::Failure::ServiceCode(500, "活动已结束"), 1},
        {"server error", devservice::Failure::HttpStatus(502), 1},
        {"no element", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功","data":[]})"), 0},
        {"no data", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功"})"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.InjectFailure("/app/vip/package/versionList", c.failure);
        const int seconds = form->seconds();
        const int reported = Raised(AppEvent::ErrorMessage);
        const std::size_t reports = Sent("/app/report/page");
        EXPECT_EQ(Open(), form);
        driver->RunUntilIdle();
        EXPECT_TRUE(form->IsWindowVisible());
        EXPECT_EQ(Rows(form), rows);
        EXPECT_EQ(form->seconds(), seconds);
        EXPECT_EQ(Sent("/app/report/page"), reports);
        EXPECT_EQ(Raised(AppEvent::ErrorMessage) - reported, c.reported);
        Second();
        EXPECT_EQ(form->seconds(), seconds - 1) << "still counting, with one ticker";
    }
}

// The question's close button is no answer: the offer stays open and keeps counting.
TEST_F(GroupRenewFormTest, ClosingTheQuestionKeepsTheOffer) {
    GroupRenewForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_NE(boxes[0]->GetCloseButton(), nullptr);
    boxes[0]->GetCloseButton()->Activate();
    driver->RunUntilIdle();
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(form->IsWindowVisible());
    EXPECT_TRUE(owner->Of(WM_MAIN_SHOW_COUNTDOWN).empty());
    const int seconds = form->seconds();
    Second();
    EXPECT_EQ(form->seconds(), seconds - 1);
}

}  // namespace
