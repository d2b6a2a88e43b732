// The activation-code page with its package tree and the redemption box, against the
// service stand-in.
#include "shop/tests/shop_test_env.h"

namespace {

using shop_test::ShopTest;

class ActivationTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(2);
        driver->RunUntilIdle();
    }
    void Add(const std::wstring& text) {
        dynamic_cast<ui::Label*>(C(L"rich_active_list"))->SetText(text);
        Click(L"btn_active_add");
    }
    // Each row: code, phone names, status picture.
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> Rows() const {
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> rows;
        ui::Box* list = BoxOf(L"listbox_active_list");
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ui::Box*>(list->GetItemAt(i));
            rows.emplace_back(ItemText(L"listbox_active_list", i, L"label_active"),
                              ItemText(L"listbox_active_list", i, L"label_device"),
                              row->FindSubControl(L"control_active_status")->GetBkImage().file);
        }
        return rows;
    }
    using Row = std::tuple<std::wstring, std::wstring, std::wstring>;
};

TEST_F(ActivationTest, NewPhoneCodesDedupedSentAndAnswered) {
    Add(L"ACT-NEW-0001\r\nACT-NEW-0001\nACT-EXPIRED\n\n ACT-USED \r");
    Add(L"ACT-EXPIRED");
    EXPECT_EQ(Text(L"rich_active_list"), L"");
    EXPECT_EQ(Rows(),
              (std::vector<Row>{{L"ACT-NEW-0001", L"", L""}, {L"ACT-EXPIRED", L"", L""}, {L" ACT-USED ", L"", L""}}));
    loading.clear();
    Click(L"btn_active_exchange");
    EXPECT_EQ(CompactJson(Bodies("/app/activation/use/add").at(0)),
              R"({"activationCodes":["ACT-NEW-0001","ACT-EXPIRED"," ACT-USED "]})");
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    EXPECT_EQ(Rows(), (std::vector<Row>{{L"ACT-NEW-0001", L"新云手机1", L"active/active_success.png"},
                                        {L"ACT-EXPIRED", L"", L"active/active_expire.png"},
                                        {L" ACT-USED ", L"", L"active/active_not_exist.png"}}));
    // Nothing left to send.
    Click(L"btn_active_exchange");
    EXPECT_EQ(TakeBox(), (std::pair<std::wstring, std::wstring>{L"请输入可用的激活码", L"系统提示"}));
    EXPECT_EQ(Sent("/app/activation/use/add"), 1u);
    // The codes still waiting go out with the next use, the others not again.
    Add(L"ACT-NEW-0002");
    Click(L"btn_active_exchange");
    EXPECT_EQ(CompactJson(Bodies("/app/activation/use/add").at(1)), R"({"activationCodes":["ACT-NEW-0002"]})");
    Click(L"btn_active_delete");
    EXPECT_EQ(Rows(), (std::vector<Row>{{L"ACT-EXPIRED", L"", L"active/active_expire.png"},
                                        {L" ACT-USED ", L"", L"active/active_not_exist.png"}}));
    Click(L"btn_active_clean");
    EXPECT_TRUE(Rows().empty());

    std::wstring many;
    for (int i = 0; i < 201; ++i) many += L"K" + std::to_wstring(i) + L"\n";
    Add(many);
    EXPECT_EQ(TakeBox().first, L"最多添加200个激活码");
    EXPECT_EQ(Rows().size(), 200u);
    // The other mode empties the page; so does a click on the mode in force.
    Click(L"option_active_new");
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ActivationTest, AnAnswerWithoutAnIntegerStatusIsNoSuccess) {
    const std::wstring failed = L"active/active_exception.png";
    const struct {
        const char* status;  // the element's "activateStatus" member, or nothing
        std::wstring picture;
    } cases[] = {
        {nullptr, failed},
        {R"("0")", failed},
        {"null", failed},
        {"true", failed},
        {"0.5", failed},
        {"{}", failed},
        {"0", L"active/active_success.png"},
        {"2", L"active/active_used.png"},
    };
    std::wstring codes;
    std::string elements;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string code = "C" + std::to_string(i);
        codes += Utf8ToWide(code) + L"\n";
        elements += (i ? "," : "") + std::string(R"({"activationCode":")") + code + R"(","instancesName":"")";
        if (cases[i].status) elements += std::string(R"(,"activateStatus":)") + cases[i].status;
        elements += "}";
    }
    Add(codes);
    service.InjectFailure(
        "/app/activation/use/add",
        devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":{"useActivationCodes":[)" + elements + "]}}"));
    Click(L"btn_active_exchange");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::get<2>(rows[i]), cases[i].picture) << (cases[i].status ? cases[i].status : "(missing)");
    }
    // Only the activated code counts as used.
    Click(L"btn_active_delete");
    EXPECT_EQ(Rows().size(), std::size(cases) - 1);
    EXPECT_EQ(pages->codes().Find("C6"), nullptr);
}

TEST_F(ActivationTest, RenewalCodesAskBeforeExtendingTheTickedPhones) {
    Click(L"option_active_renew");
    EXPECT_TRUE(C(L"box_active_tree")->IsVisible());
    EXPECT_TRUE(C(L"label_renew_rule")->IsVisible());
    EXPECT_EQ(Sent("/app/activation/package/list"), 1u);

    Add(L"ACT-REN-0001\nACT-REN-0002\nACT-REN-0003");
    Click(L"btn_active_exchange");
    EXPECT_EQ(TakeBox().first, L"请勾选需要续费的云手机");
    Pad("CPH-DEV-0001")->activeTicked = true;  // sku 301
    Pad("BD-DEV-0005")->activeTicked = true;   // sku 301
    Pad("CPH-DEV-0002")->activeTicked = true;  // sku 302
    Click(L"btn_active_exchange");
    EXPECT_EQ(TakeBox().first, L"只能选择一种系统套餐");
    Add(L"ACT-REN-0009");
    EXPECT_EQ(TakeBox().first, L"只能选择一种系统套餐");
    EXPECT_EQ(Rows().size(), 3u);
    Pad("CPH-DEV-0002")->activeTicked = false;

    loading.clear();
    Click(L"btn_active_exchange");
    EXPECT_EQ(TakeBox(false).first, L"当前激活码3个, 勾选设备2个, 部分设备会使用多张激活码！是否继续？");
    Settle();
    EXPECT_EQ(Sent("/app/activation/use/extend"), 0u);
    EXPECT_TRUE(loading.empty());

    const std::int64_t before = Pad("CPH-DEV-0001")->expireSeconds;
    Click(L"btn_active_exchange");
    EXPECT_EQ(TakeBox(true).first, L"当前激活码3个, 勾选设备2个, 部分设备会使用多张激活码！是否继续？");
    Settle();
    EXPECT_EQ(
        CompactJson(Bodies("/app/activation/use/extend").at(0)),
        R"({"activationCodes":["ACT-REN-0001","ACT-REN-0002","ACT-REN-0003"],"skuId":301,"userInstanceIds":[50001,50005]})");
    EXPECT_EQ(std::get<2>(Rows()[0]), L"active/active_success.png");
    EXPECT_EQ(std::get<1>(Rows()[0]), L"云手机1");
    Reload();
    EXPECT_GE(Pad("CPH-DEV-0001")->expireSeconds, before + 30 * 86400 - 60);

    // Fewer codes than phones: the other question; equal counts go out at once.
    Click(L"btn_active_clean");
    Add(L"ACT-X");
    Click(L"btn_active_exchange");
    EXPECT_EQ(TakeBox(false).first, L"当前激活码1个, 勾选设备2个, 多勾选的设备会无法续费！是否继续？");
    Add(L"ACT-Y");
    Click(L"btn_active_exchange");
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_EQ(Sent("/app/activation/use/extend"), 2u);
}

TEST_F(ActivationTest, PackageTreeCountsTicksAndKeepsThem) {
    Pad("CPH-DEV-0001")->activeTicked = true;
    Click(L"option_active_renew");
    auto* tree = dynamic_cast<ui::TreeView*>(C(L"active_tree"));
    ui::TreeNode* root = tree->GetRootNode();
    ASSERT_EQ(root->GetChildNodeCount(), 4u);
    auto title = [&](std::size_t i) {
        return dynamic_cast<ui::Label*>(root->GetChildNode(i)->FindSubControl(L"label_title"))->GetText();
    };
    auto check = [&](std::size_t i) { return root->GetChildNode(i)->FindSubControl(L"checkbox_select"); };
    // VIP1 V12: one phone, ticked; VIP4 V8: one phone; the V12 VIP1 phone of another
    // version (BD-DEV-0005, V10) is not listed.
    EXPECT_EQ(title(0), L"VIP1 V12激活套餐 (1/1)");
    EXPECT_TRUE(check(0)->IsSelected());
    EXPECT_EQ(title(1), L"VIP2 V10激活套餐 (0/1)");
    EXPECT_EQ(check(1)->GetStateImages().images[ui::kControlStateNormal].file, L"../public/checkbox/check_no.png");
    EXPECT_FALSE(check(1)->IsSelected());
    EXPECT_EQ(root->GetChildNode(0)->GetChildNode(0)->GetDataID(), L"CPH-DEV-0001");
    // The first entry sorted the phones for the tree, once.
    EXPECT_EQ(sorts, std::vector<int>{3});

    // A double click anywhere unticks every visible phone; the titles follow.
    root->GetChildNode(0)->SetExpand(true);
    driver->RunUntilIdle();
    ASSERT_TRUE(driver->DoubleClick(host, L"active_tree"));
    driver->RunUntilIdle();
    EXPECT_FALSE(Pad("CPH-DEV-0001")->activeTicked);
    EXPECT_EQ(title(0), L"VIP1 V12激活套餐 (0/1)");

    // Leaving and entering the mode again keeps ticks and asks for a fresh list.
    Pad("CPH-DEV-0002")->activeTicked = true;
    Click(L"option_active_new");
    Click(L"option_active_renew");
    EXPECT_EQ(Sent("/app/activation/package/list"), 2u);
    EXPECT_EQ(sorts.size(), 1u);
    EXPECT_EQ(title(1), L"VIP2 V10激活套餐 (1/1)");
    EXPECT_EQ(check(1)->IsSelected(), true);
}

TEST_F(ActivationTest, RedemptionCodeSuccessReturnsToThePhones) {
    dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(3);
    driver->RunUntilIdle();
    Click(L"btn_redemption");  // empty: nothing sent
    EXPECT_EQ(Sent("/app/activation/applyRedemptionCode"), 0u);

    dynamic_cast<ui::Label*>(C(L"rich_redemption_code"))->SetText(L"NOPE");
    Click(L"btn_redemption");
    EXPECT_EQ(TakeBox(), (std::pair<std::wstring, std::wstring>{L"兑换失败!", L"系统提示"}));
    EXPECT_EQ(Page(L"tabbox_main"), 3);
    EXPECT_EQ(phoneListRequests, 0);

    dynamic_cast<ui::Label*>(C(L"rich_redemption_code"))->SetText(L"RDM-0001");
    Click(L"btn_redemption");
    EXPECT_EQ(TakeBox(), (std::pair<std::wstring, std::wstring>{L"兑换成功!", L"系统提示"}));
    EXPECT_EQ(Page(L"tabbox_main"), 0);
    EXPECT_EQ(Page(L"tabbox_sub_device"), 0);
    EXPECT_EQ(phoneListRequests, 1);
    EXPECT_EQ(loading, std::vector<bool>{true});
    EXPECT_EQ(Text(L"rich_redemption_code"), L"RDM-0001");
    Reload();
    EXPECT_NE(Pad("SHOP-0001"), nullptr);

    // A reply whose "data" is no boolean counts as a failure.
    service.InjectFailure("/app/activation/applyRedemptionCode",
                          devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":"true"})"));
    dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(3);
    Click(L"btn_redemption");
    EXPECT_EQ(TakeBox().first, L"兑换失败!");
}

}  // namespace

// A failed package list keeps the tree it had; an answer without packages empties it.
TEST_F(ActivationTest, AFailedPackageListKeepsTheTreeAndAnEmptyOneEmptiesIt) {
    Click(L"option_active_renew");
    ui::TreeNode* root = dynamic_cast<ui::TreeView*>(C(L"active_tree"))->GetRootNode();
    auto titles = [&] {
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < root->GetChildNodeCount(); ++i)
            out.push_back(dynamic_cast<ui::Label*>(root->GetChildNode(i)->FindSubControl(L"label_title"))->GetText());
        return out;
    };
    const std::vector<std::wstring> full = titles();
    ASSERT_EQ(full.size(), 4u);
    const struct {
        const char* what;
        devservice::Failure failure;
        bool failed;
    } cases[] = {
        {"refused", devservice::Failure::ServiceCode(500, "系统繁忙"), true},
        {"server error", devservice::Failure::HttpStatus(502), true},
        {"empty list", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功","data":[]})"), false},
        {"no data", devservice::Failure::RawBody(R"({"code":200,"msg":"操作成功"})"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start from the full tree each time.
        Click(L"option_active_new");
        Click(L"option_active_renew");
        ASSERT_EQ(titles(), full);
        service.InjectFailure("/app/activation/package/list", c.failure);
        const std::size_t sent = Sent("/app/activation/package/list");
        const int reported = raised.at(static_cast<int>(AppEvent::ErrorMessage)).load();
        Click(L"option_active_new");
        Click(L"option_active_renew");
        EXPECT_EQ(Sent("/app/activation/package/list"), sent + 1);
        EXPECT_EQ(titles(), c.failed ? full : std::vector<std::wstring>{});
        EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load() - reported, c.failed ? 1 : 0);
    }
}
