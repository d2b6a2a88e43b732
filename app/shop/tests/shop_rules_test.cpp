// The shop's rules without a window: prices, quantities, the catalogue reader, the
// default tier, order bodies, the activation code list and replies of the wrong kind.
#include <gtest/gtest.h>
#include <json/json.h>

#include "core/net/json_parse.h"
#include "core/model/user_data.h"
#include "shop/activation_codes.h"
#include "shop/activity_reminder.h"
#include "shop/article_info.h"
#include "shop/catalog.h"
#include "shop/group_buying_campaign.h"
#include "shop/group_renew_form.h"
#include "shop/novice_packages.h"
#include "shop/order.h"
#include "shop/price.h"

namespace {

PackageInfo Priced(double sale, double origin = 0, int promotion = 0, int minCount = 0) {
    PackageInfo p;
    p.salePrice = sale;
    p.originPrice = origin;
    p.promotionType = promotion;
    p.minCount = minCount;
    return p;
}

Json::Value J(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(ParseJson(text, v)) << text;
    return v;
}

TEST(ShopPrice, TotalsWithPromotionsAndFullReduction) {
    struct Case {
        int kind;
        int count;
        int phones;
        PackageInfo package;
        bool reduction;
        double total;
    };
    const Case cases[] = {
        {kPurchaseNew, 1, 0, Priced(39.99), true, 39.99},
        {kPurchaseNew, 1, 0, Priced(40), true, 30},
        {kPurchaseNew, 1, 0, Priced(69.99), true, 59.99},
        {kPurchaseNew, 1, 0, Priced(70), true, 50},
        {kPurchaseNew, 1, 0, Priced(110), true, 80},
        {kPurchaseNew, 1, 0, Priced(115), true, 85},
        {kPurchaseNew, 1, 0, Priced(150.50), true, 110.50},
        {kPurchaseNew, 1, 0, Priced(70, 0, 97), true, 70},   // exempt
        {kPurchaseNew, 1, 0, Priced(70), false, 70},         // campaign off
        {kPurchaseNew, 3, 0, Priced(10, 15, 1), false, 40},  // 10 + 2 x 15
        {kPurchaseNew, 1, 0, Priced(10, 15, 1), false, 10},
        {kPurchaseRenew, 3, 4, Priced(5), false, 60},                 // per phone
        {kPurchaseRenew, 1, 3, Priced(10, 15, 1), false, 40},         // three units over three phones
        {kPurchaseRenew, 2, 0, Priced(10), false, 0},                 // nothing ticked
        {kPurchaseNew, 7, 0, Priced(9.99999999), true, 49.99999993},  // 69.99999993 shows as 70.00: 20 off
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ComputeTotal(c.kind, c.count, c.package, c.phones, c.reduction), c.total, 1e-6)
            << "kind " << c.kind << " count " << c.count << " sale " << c.package.salePrice;
    }
}

TEST(ShopPrice, MinimumAndTypedQuantities) {
    EXPECT_EQ(MinimumCount(kPurchaseRenew, Priced(1, 0, 0, 10), 4), 3);
    EXPECT_EQ(MinimumCount(kPurchaseRenew, Priced(1, 0, 0, 10), 0), 1);
    EXPECT_EQ(MinimumCount(kPurchaseRenew, Priced(1, 0, 0, 3), 4), 1);  // minimum below the phones
    EXPECT_EQ(MinimumCount(kPurchaseRenewOne, Priced(1, 0, 0, 1), 1), 1);
    EXPECT_EQ(MinimumCount(kPurchaseNew, Priced(1, 0, 0, 3), 0), 3);
    EXPECT_EQ(MinimumCount(kPurchaseNew, Priced(1, 0, 0, 0), 0), 0);
    const std::pair<std::wstring, int> typed[] = {{L"", 1},       {L"0", 1},   {L"-5", 1},  {L"150", 99},
                                                  {L"12abc", 12}, {L"abc", 1}, {L"99", 99}, {L"100000000000", 99}};
    for (const auto& [text, count] : typed) EXPECT_EQ(ParseCount(text), count) << text.size();
}

TEST(ShopCatalog, ParsesTheTreeSortingSuppliersAndDroppingEmptySystems) {
    const auto tiers = ParseVersionList(J(R"({"code":200,"data":[{"vipCode":"VIP1","vipName":"a","vipDescription":"d",
        "productVersionVos":[
          {"supplier":"other","alias":"O","systemVersion":[{"deviceVersionCode":"V8","saleStatus":"0","packageList":[{"id":1}]}]},
          {"supplier":"intelligent","alias":"I","systemVersion":[
             {"deviceVersionCode":"V10","deviceVersionName":"安卓10","saleStatus":"1","packageList":[
               {"id":7,"packageType":2,"packageName":"p","originPrice":12,"salePrice":9.9,"avgPrice":0.33,"buyDay":30,
                "promotionType":1,"promotionName":"n","promotionDescription":"d","limitCount":5,"minCount":"2"}]},
             {"deviceVersionCode":"V12","saleStatus":"0","packageList":[]}]},
          {"supplier":"baidu","alias":"B","systemVersion":[]},
          {"supplier":"weird","alias":"W","systemVersion":"junk"}]},
        {"vipCode":5}]})"));
    ASSERT_EQ(tiers.size(), 2u);
    const VipTierInfo& t = tiers[0];
    ASSERT_EQ(t.productVersions.size(), 4u);
    EXPECT_EQ(t.productVersions[0].supplier, "baidu");
    EXPECT_EQ(t.productVersions[1].supplier, "intelligent");
    EXPECT_EQ(t.productVersions[2].supplier, "other");  // unknown ones after, in answer order
    EXPECT_EQ(t.productVersions[2].supplierKind, kCatalogSupplierOther);
    EXPECT_EQ(t.productVersions[3].supplier, "weird");
    ASSERT_EQ(t.productVersions[1].systemVersions.size(), 1u);  // V12 had no packages
    const SystemVersionInfo& s = t.productVersions[1].systemVersions[0];
    EXPECT_EQ(s.saleStatus, 1);
    ASSERT_EQ(s.packages.size(), 1u);
    const PackageInfo& p = s.packages[0];
    EXPECT_EQ(p.vipCode, "VIP1");
    EXPECT_EQ(p.deviceVersionName, "安卓10");
    EXPECT_EQ(p.id, 7);
    EXPECT_DOUBLE_EQ(p.originPrice, 12);
    EXPECT_DOUBLE_EQ(p.salePrice, 9.9);
    EXPECT_EQ(p.limitCount, 5);
    EXPECT_EQ(p.minCount, 0);  // wrong type
    EXPECT_EQ(tiers[1].vipCode, "");
    EXPECT_TRUE(ParseVersionList(J(R"({"data":{}})")).empty());
}

class DefaultTierTest : public ::testing::Test {
protected:
    void TearDown() override { UserData::ResetInstanceForTesting(); }
    static void AddPhone(const std::string& code, const std::string& tier, const std::string& supplier) {
        UserData& data = UserData::GetInstance();
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = code;
        pad->vipCode = tier;
        pad->channelCode = supplier;
        data.padInfos[code] = pad;
        data.orderedCodes.push_back(code);
        OwnedSystemEntry entry;
        entry.channelCode = supplier;
        entry.deviceVersionCode = "V10";
        data.ownedSystemsByTier[tier].push_back(entry);
    }
};

TEST_F(DefaultTierTest, ChoosesTargetEarlierChoiceFirstOwnedTierOrVip1) {
    UserData& data = UserData::GetInstance();
    PurchasePage page;
    EXPECT_TRUE(SelectDefaultTier(page, data));  // nothing owned
    EXPECT_EQ(page.currentTier, "VIP1");
    EXPECT_EQ(page.currentSupplier, "baidu");
    EXPECT_EQ(page.lastGeneralTier, "VIP1");
    EXPECT_TRUE(page.selectGeneralModeAfterFill);

    page.currentTier = "VIP3";  // an earlier choice is kept
    page.selectCustomModeAfterFill = true;
    EXPECT_FALSE(SelectDefaultTier(page, data));
    EXPECT_EQ(page.currentTier, "VIP3");
    EXPECT_FALSE(page.selectCustomModeAfterFill);

    AddPhone("C-1", "GAME1", "intelligent");
    AddPhone("C-2", "VIP2", "huoshan");
    AddPhone("C-3", "VIP4", "baidu");
    StoreCustomGames(data, ParseCustomGameList(J(R"({"data":[{"vipCode":"GAME1","gameName":"王者荣耀"}]})")));
    PurchasePage fresh;
    EXPECT_TRUE(SelectDefaultTier(fresh, data));
    EXPECT_EQ(fresh.currentTier, "GAME1");  // the first owned tier in phone order
    EXPECT_EQ(fresh.currentSupplier, "intelligent");
    EXPECT_EQ(fresh.lastCustomTier, "GAME1");
    EXPECT_EQ(fresh.lastGeneralTier, "VIP2");
    EXPECT_EQ(fresh.currentGame, L"王者荣耀");
    EXPECT_TRUE(fresh.selectCustomModeAfterFill);

    page.renewTarget = "C-3";  // the phone whose renewal opened the page wins
    EXPECT_TRUE(SelectDefaultTier(page, data));
    EXPECT_EQ(page.currentTier, "VIP4");
    EXPECT_EQ(page.currentSupplier, "baidu");
    EXPECT_EQ(page.lastGeneralTier, "VIP4");
    page.renewTarget = "GONE";  // not in the list: as if empty, so the choice is kept
    EXPECT_FALSE(SelectDefaultTier(page, data));
    EXPECT_EQ(page.currentTier, "VIP4");
}

TEST(ShopOrder, BodiesForPageAndGroupBuyingOrders) {
    PackageInfo p = Priced(19.9);
    p.id = 1101;
    OrderRequest group;
    group.orderSource = kOrderSourceGroupBuying;
    group.count = 3;
    group.inviterUserId = 77;
    EXPECT_EQ(CompactJson(BuildOrderBody(p, {}, &group, 1, 0, 4)),
              R"({"count":3,"inviterUserId":77,"orderSource":5,"packageId":1101,"payType":4,"totalAmount":"59.70"})");
    EXPECT_EQ(CompactJson(BuildOrderBody(p, {50001, 50002}, nullptr, 2, 79.6, 2)),
              R"({"count":2,"packageId":1101,"payType":2,"renewIds":[50001,50002],"totalAmount":"79.60"})");
    OrderRequest renewal;  // group renewal: the page's count and total
    renewal.purchaseKind = kPurchaseRenew;
    EXPECT_EQ(CompactJson(BuildOrderBody(p, {9}, &renewal, 5, 100, 4)),
              R"({"count":5,"packageId":1101,"payType":4,"renewIds":[9],"totalAmount":"100.00"})");
}

TEST(ShopOrder, RepliesReadWithTypesChecked) {
    const PaymentInfo pay =
        ParsePayment(J(R"({"data":{"orderNo":"SO1","payType":"4","codeUrl":5,"payUrl":"https://x"}})"));
    EXPECT_EQ(pay.orderNo, "SO1");
    EXPECT_EQ(pay.payType, 0);
    EXPECT_EQ(pay.codeUrl, "");
    EXPECT_EQ(pay.payUrl, "https://x");
    const auto rows = ParseOrderList(J(R"({"data":{"rows":[{"orderNo":"A","buyCount":2,"totalAmount":9.5,
        "orderStatus":"SUCCESS"},{"orderNo":3}]}})"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].buyCount, 2);
    EXPECT_DOUBLE_EQ(rows[0].totalAmount, 9.5);
    EXPECT_EQ(rows[1].orderNo, "");
    EXPECT_TRUE(ParseOrderList(J(R"({"data":{}})")).empty());
    EXPECT_TRUE(ParseOrderList(J(R"({"data":[]})")).empty());
}

// The envelope hands the parsers object roots, but a root of another kind (from any other
// caller) is a failed answer of each, never an exception.
TEST(ShopReplies, ARootThatIsNotAnObjectIsAFailedAnswer) {
    for (const char* text : {R"([{"data":[{"show":true}]}])", R"("data")", "5", "false", "null"}) {
        SCOPED_TRACE(text);
        const Json::Value root = J(text);
        EXPECT_TRUE(ParsePayment(root).orderNo.empty());
        EXPECT_TRUE(ParseOrderState(root).orderNo.empty());
        EXPECT_TRUE(ParseOrderList(root).empty());
        EXPECT_TRUE(ParseVersionList(root).empty());
        EXPECT_TRUE(ParseCustomGameList(root).empty());
        EXPECT_TRUE(ParseNoviceGroups(root).empty());
        EXPECT_TRUE(ActivationCodes::ParseAnswer(root).empty());
        EXPECT_FALSE(ParseGroupBuyingCampaign(root));
        EXPECT_TRUE(ParseGroupBuyingPackages(root).empty());
        EXPECT_FALSE(ParseGroupRenewOffer(root));
        EXPECT_FALSE(ParseActivityReminder(root));
        EXPECT_TRUE(ParseArticleList(root).empty());
    }
}

TEST(ShopActivation, CodesKeptOnceInOrderWithVerdicts) {
    ActivationCodes codes;
    EXPECT_EQ(codes.Add("A\r\nB\n\n B \rA").added, 3u);
    EXPECT_EQ(codes.Add("B\rC").added, 1u);
    EXPECT_EQ(codes.order(), (std::vector<std::string>{"A", "B", " B ", "C"}));
    codes.Apply(ActivationCodes::ParseAnswer(J(R"({"data":{"useActivationCodes":[
        {"activationCode":"A","instancesName":"云手机1","activateStatus":0},
        {"activationCode":"B","instancesName":"","activateStatus":2},
        {"activationCode":"Z","activateStatus":3}]}})")));
    EXPECT_EQ(codes.Pending(), (std::vector<std::string>{" B ", "C"}));
    EXPECT_EQ(codes.Find("A")->instancesName, "云手机1");
    EXPECT_NE(codes.Find("Z"), nullptr);  // kept, not listed
    EXPECT_EQ(codes.order().size(), 4u);
    codes.DeleteUsed();
    EXPECT_EQ(codes.order(), (std::vector<std::string>{"B", " B ", "C"}));
    EXPECT_EQ(codes.Add("A").added, 1u);  // removed codes can come back
    EXPECT_EQ(codes.Find("A")->activateStatus, -1);

    ActivationCodes many;
    std::string text;
    for (int i = 0; i < 205; ++i) text += "K" + std::to_string(i) + "\n";
    const ActivationCodes::AddResult result = many.Add(text);
    EXPECT_EQ(result.added, ActivationCodes::kMaxCodes);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(ActivationCodes::StatusPicture(7), L"active/active_device_shortage.png");
    EXPECT_EQ(ActivationCodes::StatusPicture(8), L"");
}

}  // namespace
