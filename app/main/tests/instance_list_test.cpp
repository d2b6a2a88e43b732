#include "main/instance_list.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>

#include "testsupport/json_text.h"

namespace {

Json::Value Parse(const std::string& text) { return testsupport::ParseJsonOrFail(text); }

Json::Value Phone(const std::string& code, const std::string& extra = "") {
    return Parse(R"({"instanceCode":")" + code + R"(","instanceName":"云手机","expireSeconds":864000)" +
                 (extra.empty() ? "" : "," + extra) + "}");
}

Json::Value Reply(std::initializer_list<Json::Value> phones) {
    Json::Value reply(Json::objectValue);
    reply["code"] = 200;
    reply["data"] = Json::Value(Json::arrayValue);
    for (const Json::Value& p : phones) reply["data"].append(p);
    return reply;
}

PadInfo ParseOne(const std::string& extra) {
    auto entries = ParseInstanceList(Reply({Phone("P1", extra)}));
    EXPECT_TRUE(entries && entries->size() == 1u) << extra;
    PadInfo pad = entries && !entries->empty() ? entries->front() : PadInfo{};
    pad.UpdateDerivedState();
    return pad;
}

TEST(InstanceListTest, DerivedFieldsFollowTheServiceFields) {
    struct Case {
        std::string extra;
        int supplierKind;
        int displayState;
    } cases[] = {
        {R"("channelCode":"intelligent")", kSupplierIntelligent, kDisplayOwn},
        {R"("channelCode":"huoshan")", kSupplierHuoshan, kDisplayOwn},
        {R"("channelCode":"huawei")", kSupplierHuawei, kDisplayOwn},
        {R"("channelCode":"Baidu")", kSupplierBaidu, kDisplayOwn},
        {R"("channelCode":"")", kSupplierBaidu, kDisplayOwn},
        {R"("expireSeconds":259199)", kSupplierBaidu, kDisplayExpiring},
        {R"("expireSeconds":259200,"isAuthorized":2)", kSupplierBaidu, kDisplayAuthorizedOut},
        {R"("expireSeconds":259200,"isAuthorized":1)", kSupplierBaidu, kDisplayAuthorizedIn},
        {R"("expireSeconds":10,"maintenanceStatus":1)", kSupplierBaidu, kDisplayMaintenance},
    };
    for (const Case& c : cases) {
        PadInfo pad = ParseOne(c.extra);
        EXPECT_EQ(pad.supplierKind, c.supplierKind) << c.extra;
        EXPECT_EQ(pad.displayState, c.displayState) << c.extra;
    }
    PadInfo named = ParseOne(R"("instanceName":"ab12-c3","customize":"2","controlPort":"9100")");
    EXPECT_EQ(named.nameNumber, 123u);
    EXPECT_EQ(named.namePrefixNumber, 12);
    EXPECT_EQ(named.customize, 2);
    EXPECT_EQ(named.controlPort, 9100);
    EXPECT_EQ(ParseOne(R"("instanceName":"x-5y7")").namePrefixNumber, -5);
    // Wrong kinds read as nothing, never throw.
    PadInfo junk = ParseOne(R"("customize":"2x","controlPort":"","id":"12","vipCode":7,"overSoldDevice":"yes",)"
                            R"("expireSeconds":1.5,"groupId":[1])");
    EXPECT_EQ(junk.customize, 0);
    EXPECT_EQ(junk.controlPort, 0);
    EXPECT_EQ(junk.id, 0);
    EXPECT_EQ(junk.vipCode, "");
    EXPECT_FALSE(junk.overSoldDevice);
    EXPECT_EQ(junk.expireSeconds, 0);
    EXPECT_EQ(junk.groupId, 0);
}

TEST(InstanceListTest, DataShapes) {
    for (const char* text : {R"({"code":200})", R"({"code":200,"data":null})", R"({"code":200,"data":[]})"}) {
        auto entries = ParseInstanceList(Parse(text));
        ASSERT_TRUE(entries) << text;
        EXPECT_TRUE(entries->empty()) << text;
    }
    for (const char* text : {R"({"code":200,"data":{}})", R"({"code":200,"data":"x"})", R"({"code":200,"data":3})",
                             R"([{"data":[]}])", R"("data")", "3", "null"}) {
        EXPECT_FALSE(ParseInstanceList(Parse(text))) << text;
        EXPECT_FALSE(ParseGroupList(Parse(text))) << text;
    }
    Json::Value reply = Reply({Phone("A", R"("id":1)"), Phone("", R"("id":2)"), Phone("A", R"("id":3)"), Phone("B")});
    reply["data"].append(5);
    reply["data"].append(Json::Value(Json::arrayValue));
    auto entries = ParseInstanceList(reply);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].instanceCode, "A");
    EXPECT_EQ((*entries)[0].id, 1);  // a repeated code keeps its first entry
    EXPECT_EQ((*entries)[1].instanceCode, "B");
}

TEST(InstanceListTest, RecordsAreReusedAndKeepTheClientsState) {
    UserData store;
    ApplyInstanceList(store, *ParseInstanceList(Reply({Phone("A", R"("instanceName":"旧")"), Phone("B")})), 100);
    std::shared_ptr<PadInfo> a = store.padInfos["A"];
    a->ticked = true;
    a->shown = true;
    a->ctLine = "10.0.0.1";
    a->statusText = L"连接中";
    a->windowHandle = reinterpret_cast<ui::HWND>(0x10);

    ApplyInstanceList(store, *ParseInstanceList(Reply({Phone("C"), Phone("A", R"("instanceName":"新")")})), 200);
    EXPECT_EQ(store.padInfos["A"], a);
    EXPECT_EQ(a->instanceName, "新");
    EXPECT_TRUE(a->ticked);
    EXPECT_TRUE(a->shown);
    EXPECT_EQ(a->ctLine, "10.0.0.1");
    EXPECT_EQ(a->statusText, L"连接中");
    EXPECT_EQ(a->windowHandle, reinterpret_cast<ui::HWND>(0x10));
    EXPECT_EQ(store.orderedCodes, (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(store.listedCodes.count("B"), 0u);
    EXPECT_EQ(store.padInfos.count("B"), 1u);  // dropped only once its window is closed
    EXPECT_EQ(store.lastListTime, 200);
}

TEST(InstanceListTest, TierCatalogueHoldsOneEntryPerSupplierAndSystem) {
    UserData store;
    ApplyInstanceList(store,
                      *ParseInstanceList(Reply({
                          Phone("A", R"("id":1,"vipCode":"VIP1","channelCode":"baidu","deviceVersionCode":"V12")"),
                          Phone("B", R"("id":2,"vipCode":"VIP1","channelCode":"baidu","deviceVersionCode":"V12")"),
                          Phone("C", R"("id":3,"vipCode":"VIP1","channelCode":"baidu","deviceVersionCode":"V10")"),
                          Phone("D", R"("id":4,"vipCode":"VIP1","channelCode":"huawei","deviceVersionCode":"V12")"),
                          Phone("E", R"("id":5,"vipCode":"VIP2","customize":"2")"),
                          Phone("F", R"("id":6,"vipCode":"")"),
                      })),
                      1);
    ASSERT_EQ(store.ownedSystemsByTier.size(), 1u);
    const auto& tier = store.ownedSystemsByTier["VIP1"];
    ASSERT_EQ(tier.size(), 3u);
    EXPECT_EQ(tier[0].id, 1);
    EXPECT_EQ(tier[1].instanceCode, "C");
    EXPECT_EQ(tier[2].channelCode, "huawei");
}

TEST(InstanceListTest, GroupRenewReminderModes) {
    struct Case {
        std::vector<std::string> candidates;  // extra members of each listed phone
        int mode;
    } cases[] = {
        {{R"("isGroupRenew":true,"isDisplay":0,"expireSeconds":100000)",
          R"("isGroupRenew":true,"isDisplay":0,"expireSeconds":100000)"},
         0},
        {{R"("isGroupRenew":true,"isDisplay":0,"expireSeconds":100000)"}, 1},
        {{R"("isGroupRenew":true,"isDisplay":0,"expireSeconds":86400)"}, 2},
        {{R"("isGroupRenew":true,"isDisplay":1,"groupRenewActivityTime":60,"expireSeconds":86400)"}, 0},
        {{R"("isGroupRenew":true,"isDisplay":1,"groupRenewActivityTime":60,"expireSeconds":86401)"}, 2},
        {{R"("isGroupRenew":true,"isDisplay":1,"groupRenewActivityTime":60,"expireSeconds":259201)"}, 0},
        {{R"("isGroupRenew":true,"isDisplay":1,"expireSeconds":100000)"}, 0},                   // not a candidate
        {{R"("isGroupRenew":true,"isDisplay":0,"isAuthorized":1,"expireSeconds":100000)"}, 0},  // not a candidate
    };
    for (const Case& c : cases) {
        UserData store;
        Json::Value reply = Reply({Phone("X")});
        for (std::size_t i = 0; i < c.candidates.size(); ++i)
            reply["data"].append(Phone("C" + std::to_string(i), c.candidates[i]));
        const GroupRenewCandidate candidate = ApplyInstanceList(store, *ParseInstanceList(reply), 5000);
        EXPECT_EQ(GroupRenewReminderMode(candidate), c.mode) << c.candidates[0];
        if (candidate.count > 0) {
            EXPECT_EQ(candidate.instanceCode, "C0");
            EXPECT_EQ(candidate.listTime, 5000);
        }
    }
}

TEST(InstanceListTest, StatusCounts) {
    UserData store;
    EXPECT_EQ(CountStatus(store).total, 0);
    ApplyInstanceList(
        store,
        *ParseInstanceList(Reply({Phone("A", R"("maintenanceStatus":1)"), Phone("B", R"("expireSeconds":259199)"),
                                  Phone("C", R"("expireSeconds":259200,"isAuthorized":1)"), Phone("D")})),
        1);
    const StatusCounts counts = CountStatus(store);
    EXPECT_EQ(counts.online, 3);
    EXPECT_EQ(counts.maintenance, 1);
    EXPECT_EQ(counts.expiring, 1);
    EXPECT_EQ(counts.total, 4);
    EXPECT_EQ(counts.authorized, 1);
}

}  // namespace
