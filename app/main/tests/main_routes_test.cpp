// The stand-in's routes of the main window, asked through the client's own service client
// and read with the client's own parsers.
#include "devices/tests/devices_test_env.h"
#include "devservice/main_routes.h"
#include "main/server_token.h"

namespace {

using devices_test::DevicesTest;
using devices_test::kSecond;

class MainRoutesTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void* arg) {
            std::lock_guard l(mu);
            errors.push_back(*EventBus::ParamPointer<std::wstring>(arg));
        };
        EventBus::GetInstance().Subscribe(AppEvent::ErrorMessage, event);
    }
    void TearDown() override {
        EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
        DevicesTest::TearDown();
    }
    // A signed-in POST; the whole reply, or null after a failure.
    Json::Value Post(const std::string& path, const std::string& body) {
        auto result = std::make_shared<std::promise<Json::Value>>();
        std::future<Json::Value> reply = result->get_future();
        HttpClient::GetInstance().Request(
            service.api_base_url() + path, [result](const Json::Value& r) { result->set_value(r); }, "POST", body,
            kThreadNet,
            [result](bool ok) {
                if (!ok) result->set_value(Json::Value());
            });
        EXPECT_TRUE(
            driver->RunUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(10)));
        return reply.get();
    }
    // The error text the last failed call showed.
    std::wstring LastError() {
        std::lock_guard l(mu);
        return errors.empty() ? L"" : errors.back();
    }
    ServerTokenReply Token(const std::string& code) {
        Json::Value reply = Post("/app/instance/serverToken", R"({"instanceCode":")" + code + "\"}");
        EXPECT_FALSE(reply.isNull()) << code;
        return ParseServerTokenReply(reply);
    }
    static std::shared_ptr<PadInfo> PadById(std::int64_t id) {
        // Among the phones of the last list (records of vanished phones stay until the main
        // window drops them).
        for (const std::string& code : UserData::GetInstance().orderedCodes)
            if (Pad(code)->id == id) return Pad(code);
        return nullptr;
    }

    std::mutex mu;
    std::vector<std::wstring> errors;
};

TEST_F(MainRoutesTest, ControlAddressCarriesTheFirstControlPointsLines) {
    const ServerTokenReply first = Token("BD-DEV-0005");
    EXPECT_EQ(first.id, 50005);
    EXPECT_EQ(first.instanceCode, "BD-DEV-0005");
    EXPECT_EQ(first.controlIp, "127.0.0.1");
    EXPECT_EQ(first.controlPort, devservice::ControlPortOf(50005));
    EXPECT_FALSE(first.sessionId.empty());
    EXPECT_NE(Token("BD-DEV-0005").sessionId, first.sessionId);  // fresh every time

    PadInfo pad = *Pad("BD-DEV-0005");
    ASSERT_TRUE(ApplyServerTokenReply(pad, first, true));
    EXPECT_EQ(pad.ctLine, "127.0.0.2");
    EXPECT_EQ(pad.cuLine, "127.0.0.3");
    EXPECT_EQ(pad.cmccLine, "127.0.0.4");
    EXPECT_EQ(pad.controlPort, devservice::ControlPortOf(50005));
    EXPECT_EQ(pad.sessionId, first.sessionId);

    // Another account's phone is no phone of ours.
    Json::Value refused = Post("/app/instance/serverToken", R"({"instanceCode":"CPH-DEV-0101"})");
    EXPECT_TRUE(refused.isNull());
    EXPECT_EQ(LastError(), L"设备不存在");
}

struct TokenCase {
    const char* name;
    const char* overrideJson;
    bool taken;
    ControlLines want;
};

TEST_F(MainRoutesTest, EveryShapeOfServerTokenReadsAsTheClientExpects) {
    const int port = devservice::ControlPortOf(50005);
    const TokenCase cases[] = {
        {"several objects: the first", "{}", true, {"127.0.0.2", "127.0.0.3", "127.0.0.4", port}},
        {"no list mark",
         R"({"serverToken":"{\"ctLine\":\"10.1.0.1\",\"cuLine\":\"10.1.0.2\",\"cmccLine\":\"10.1.0.3\",\"controlPort\":7001}"})",
         true,
         {"10.1.0.1", "10.1.0.2", "10.1.0.3", 7001}},
        {"empty: lines and reply port kept", R"({"serverToken":""})", true, {"old-ct", "old-cu", "old-cmcc", port}},
        {"keys missing", R"({"serverToken":"{\"controlInfoList\":[{}]}"})", true, {"", "", "", 0}},
        {"no token member at all", R"({"serverToken":null})", true, {"old-ct", "old-cu", "old-cmcc", port}},
        {"another id", R"({"id":50001})", false, {"old-ct", "old-cu", "old-cmcc", 1}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        service.accounts().OverrideServerToken("BD-DEV-0005", J(c.overrideJson));
        PadInfo pad = *Pad("BD-DEV-0005");
        pad.ctLine = "old-ct";
        pad.cuLine = "old-cu";
        pad.cmccLine = "old-cmcc";
        pad.controlPort = 1;
        EXPECT_EQ(ApplyServerTokenReply(pad, Token("BD-DEV-0005"), true), c.taken);
        EXPECT_EQ(pad.ctLine, c.want.ctLine);
        EXPECT_EQ(pad.cuLine, c.want.cuLine);
        EXPECT_EQ(pad.cmccLine, c.want.cmccLine);
        EXPECT_EQ(pad.controlPort, c.want.controlPort);
    }
}

TEST_F(MainRoutesTest, AChangeGivesAFaultyPhoneAnotherMachine) {
    ASSERT_TRUE(Pad("CPH-DEV-0004")->overSoldDevice);
    ASSERT_FALSE(Post("/app/instance/change/50004", "").isNull());
    Reload();
    EXPECT_EQ(UserData::GetInstance().listedCodes.count("CPH-DEV-0004"), 0u);
    std::shared_ptr<PadInfo> changed = PadById(50004);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->instanceCode, "CPH-DEV-0201");  // an instance the SDK service knows
    EXPECT_EQ(changed->instanceId, "CPH-DEV-0201");
    EXPECT_FALSE(changed->overSoldDevice);
    EXPECT_EQ(changed->ak, "AK-DEV-7Q2M9X4C");
    EXPECT_FALSE(changed->sk.empty());

    // Phones of other kinds get a new number; in-house ones only while spares last.
    ASSERT_FALSE(Post("/app/instance/change/50009", "").isNull());
    ASSERT_FALSE(Post("/app/instance/change/50001", "").isNull());
    EXPECT_TRUE(Post("/app/instance/change/50002", "").isNull());
    EXPECT_EQ(LastError(), L"暂无可更换的设备");
    Reload();
    EXPECT_EQ(PadById(50009)->instanceCode, "HS-CHG-0001");
    EXPECT_EQ(PadById(50001)->instanceCode, "CPH-DEV-0202");
    EXPECT_EQ(PadById(50002)->instanceCode, "CPH-DEV-0002");  // the refused one is untouched

    for (const char* path : {"/app/instance/change/99", "/app/instance/change/60001"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Post(path, "").isNull());
        EXPECT_EQ(LastError(), L"设备不存在");
    }
}

TEST_F(MainRoutesTest, GroupMovesAndDeletesChangeAllOrNothing) {
    // A move with one phone of another account moves none.
    EXPECT_TRUE(Post("/app/group/move/instance", R"({"id":103,"deviceIds":[50001,60001]})").isNull());
    EXPECT_EQ(LastError(), L"设备不存在");
    EXPECT_TRUE(Post("/app/group/move/instance", R"({"id":999,"deviceIds":[50001]})").isNull());
    EXPECT_EQ(LastError(), L"分组不存在");
    Reload();
    EXPECT_EQ(Pad("CPH-DEV-0001")->groupId, 101);
    ASSERT_FALSE(Post("/app/group/move/instance", R"({"id":103,"deviceIds":[50001,50003]})").isNull());
    Reload();
    EXPECT_EQ(Pad("CPH-DEV-0001")->groupId, 103);
    EXPECT_EQ(Pad("CPH-DEV-0003")->groupId, 103);

    // The default group stays; a deleted group's phones go to it.
    EXPECT_TRUE(Post("/app/group/delete", R"({"ids":[103,0]})").isNull());
    EXPECT_EQ(LastError(), L"默认分组不能删除");
    EXPECT_TRUE(Post("/app/group/delete", R"({"ids":[777]})").isNull());
    EXPECT_EQ(LastError(), L"分组不存在");
    ASSERT_FALSE(Post("/app/group/delete", R"({"ids":[103]})").isNull());
    Reload();
    EXPECT_EQ(UserData::GetInstance().groupOrder, (std::vector<std::int64_t>{0, 101, 102}));
    EXPECT_EQ(Pad("CPH-DEV-0001")->groupId, 0);
    EXPECT_EQ(Pad("CPH-DEV-0003")->groupId, 0);
}

}  // namespace
