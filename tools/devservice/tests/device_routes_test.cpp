#include "devservice/service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include "testsupport/json_text.h"

namespace devservice {
namespace {

constexpr const char* kDemo = "13800138000";
constexpr const char* kSecond = "13900139000";

class DeviceRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service_.Start()); }

    Json::Value Call(const std::string& path, const std::string& body, const std::string& mobile) {
        httplib::Client client("127.0.0.1", service_.port());
        httplib::Headers h = {{"Authorization", service_.accounts().IssueToken(mobile)},
                              {"appVersion", "1.0.89"},
                              {"appSource", "1"},
                              {"channelCode", "sk"},
                              {"appDeviceId", "02-42-ac-11-00-02"}};
        auto res =
            body.empty() ? client.Get("/api" + path, h) : client.Post("/api" + path, h, body, "application/json");
        EXPECT_TRUE(res);
        return res ? testsupport::ParseJsonOrFail(res->body) : Json::Value();
    }
    std::string Code(const std::string& mobile, const std::string& kind) {
        Call("/app/sendCode", R"({"mobile":")" + mobile + R"(","businessType":")" + kind + "\"}", mobile);
        return service_.accounts().SentCode(mobile, kind).value_or("");
    }
    int PhoneState(const std::string& mobile, std::int64_t id, const char* member) {
        const Json::Value list = Call("/app/instance/list", "", mobile);
        for (const Json::Value& phone : list["data"]) {
            if (phone["id"].asInt64() == id) return phone[member].asInt();
        }
        return -1;  // not listed
    }

    Service service_;
};

TEST_F(DeviceRoutesTest, AuthorizationIsConfirmedByCodeSharedAndCancelledByEitherParty) {
    const std::string grant = R"({"ids":[50001],"accountNumber":")" + std::string(kSecond) + R"(","time":2,"code":")";
    EXPECT_EQ(Call("/app/authorize", grant + "000000\"}", kDemo)["code"], 500) << "no code sent yet";
    const std::string code = Code(kDemo, "authorize");
    EXPECT_EQ(
        Call("/app/authorize",
             R"({"ids":[60001],"accountNumber":")" + std::string(kSecond) + R"(","time":2,"code":")" + code + "\"}",
             kDemo)["code"],
        500)
        << "not the caller's phone";
    EXPECT_EQ(Call("/app/authorize", grant + code + "\"}", kDemo)["code"], 200);
    EXPECT_EQ(Call("/app/authorize", grant + code + "\"}", kDemo)["code"], 500) << "a code confirms once";
    EXPECT_EQ(PhoneState(kDemo, 50001, "isAuthorized"), 2);
    EXPECT_EQ(PhoneState(kSecond, 50001, "isAuthorized"), 1);

    const Json::Value list = Call("/app/authorize/list", "", kSecond)["data"];
    ASSERT_EQ(list["grantAuthorizes"].size(), 1u);
    EXPECT_EQ(list["ownerAuthorizes"].size(), 0u);
    const std::string cancel = R"({"id":)" + std::to_string(list["grantAuthorizes"][0]["id"].asInt64()) + "}";
    EXPECT_EQ(Call("/app/authorize/v2/manage", cancel, kSecond)["code"], 200);
    EXPECT_EQ(Call("/app/authorize/v2/manage", cancel, kDemo)["code"], 500) << "cancelled already";
    EXPECT_EQ(PhoneState(kDemo, 50001, "isAuthorized"), 0);
    EXPECT_EQ(PhoneState(kSecond, 50001, "isAuthorized"), -1);
    const Json::Value records = Call("/app/authorize/record/list", "", kDemo)["data"];
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["authorizeStatus"], "已取消");
    EXPECT_EQ(records[0]["authorizeWayStatus"], 0);
}

TEST_F(DeviceRoutesTest, TransferChecksTheOwnerAndAnswersTheRefusedIds) {
    auto transfer = [&](const std::string& proof, const std::string& ids) {
        return Call("/app/instance/userEquipmentTransfer",
                    R"({"phoneNumber":")" + std::string(kSecond) + R"(","userInstanceIds":)" + ids + "," + proof + "}",
                    kDemo);
    };
    EXPECT_EQ(transfer(R"("transferType":1,"password":"wrong")", "[50001]")["code"], 500);
    EXPECT_EQ(transfer(R"("transferType":2,"code":"000000")", "[50001]")["code"], 500);
    EXPECT_EQ(transfer(R"("transferType":1,"password":"Skylet2024")", "[1,2,3,4,5,6,7,8,9,10,11]")["code"], 500);
    // 50003 is in maintenance, 50002 a test refuses, 70000 is nobody's.
    service_.accounts().RefuseTransferOf({50002});
    const Json::Value reply =
        transfer(R"("transferType":2,"code":")" + Code(kDemo, "equipmentTransfer") + "\"", "[50001,50002,50003,70000]");
    ASSERT_EQ(reply["code"], 200);
    EXPECT_EQ(reply["data"], testsupport::ParseJsonOrFail("[50002,50003,70000]"));
    EXPECT_EQ(PhoneState(kDemo, 50001, "isTransferable"), -1);
    EXPECT_EQ(PhoneState(kSecond, 50001, "isTransferable"), 1) << "a phone is transferred once";
    EXPECT_EQ(PhoneState(kDemo, 50002, "isTransferable"), 0);
}

TEST_F(DeviceRoutesTest, AgreementPagesAreServed) {
    httplib::Client client("127.0.0.1", service_.port());
    for (const char* page : {"/app/auth_agreement.html", "/app/transfer_agreement.html"}) {
        auto res = client.Get(page);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->body.find("<html>"), std::string::npos);
    }
    auto res = client.Get("/app/other.html");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

}  // namespace
}  // namespace devservice
