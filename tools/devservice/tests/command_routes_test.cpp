// Reboot, factory reset and the new-phone command: the account check, and an in-house phone
// that drops its channel, holds and drops new ones while it restarts, then plays again.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "devservice/command_routes.h"
#include "phone_client.h"
#include "testsupport/json_text.h"

namespace devservice::phone_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDemo = "13800138000";

class CommandRoutesTest : public PhoneTest {
protected:
    int Post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", service_->port());
        httplib::Headers h = {{"Authorization", service_->accounts().IssueToken(kDemo)},
                              {"appVersion", "1.0.89"},
                              {"appSource", "1"},
                              {"channelCode", "sk"},
                              {"appDeviceId", "02-42-ac-11-00-02"}};
        auto res = client.Post("/api" + path, h, body, "application/json");
        EXPECT_TRUE(res);
        return res ? testsupport::ParseJsonOrFail(res->body)["code"].asInt() : 0;
    }
};

TEST_F(CommandRoutesTest, OnlyTheAccountsPhonesAndTheKnownBodiesAreTaken) {
    ASSERT_EQ(instance_, "CPH-DEV-0001");  // the demo account's in-house phone
    Channel playing = OpenPlaying();
    const struct {
        const char* path;
        const char* body;
        int code;
    } cases[] = {
        {"/app/command/reboot", R"({"instanceCodes":["HW-DEV-0010"]})", 200},
        {"/app/command/reset", R"({"instanceCodes":["HW-DEV-0010","BD-DEV-0005"]})", 200},
        {"/app/command/reboot", R"({"instanceCodes":["CPH-DEV-0001","CPH-DEV-0101"]})", 500},  // another's phone
        {"/app/command/reset", R"({"instanceCodes":[]})", 400},
        {"/app/command/reboot", R"({"instanceCodes":"CPH-DEV-0001"})", 400},
        {"/app/command/reboot", R"({"ids":[50001]})", 400},
        {"/app/command/newPad", R"({"ids":[50005],"brand":"HUAWEI","model":"Mate 40","manufacturer":"HUAWEI"})", 200},
        {"/app/command/newPad", R"({"ids":[50005]})", 200},
        {"/app/command/newPad", R"({"ids":[50005],"flag":1})", 200},
        {"/app/command/newPad", R"({"ids":[50005],"flag":2})", 400},
        {"/app/command/newPad", R"({"ids":[50005],"brand":"HUAWEI"})", 400},
        {"/app/command/newPad", R"({"ids":[50001,60001]})", 500},  // another's phone
        {"/app/command/newPad", R"({"ids":["50005"]})", 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Post(c.path, c.body), c.code) << c.path << " " << c.body;
    }
    // The refused calls naming the in-house phone restarted nothing.
    EXPECT_FALSE(playing.recorder->Wait("status 0", 1, 300ms));
    EXPECT_EQ(phone().connections_accepted(), 1);
    // The bodies are logged as sent.
    const auto logged = service_->requests_to("/api/app/command/newPad");
    ASSERT_EQ(logged.size(), 7u);
    EXPECT_EQ(logged[1].body, R"({"ids":[50005]})");
}

TEST_F(CommandRoutesTest, ARestartingPhoneHoldsItsChannelsAndPlaysOnceItIsUp) {
    service_->commands().SetRestartTime(700ms);
    for (const char* path : {"/app/command/reboot", "/app/command/newPad"}) {
        SCOPED_TRACE(path);
        Channel before = OpenPlaying();
        const auto restarted = std::chrono::steady_clock::now();
        ASSERT_EQ(Post(path, path == std::string("/app/command/reboot") ? R"({"instanceCodes":["CPH-DEV-0001"]})"
                                                                        : R"({"ids":[50001],"flag":1})"),
                  200);
        EXPECT_TRUE(before.recorder->Wait("status 0"));
        manager_->DelWirelane(before.lane);

        // Down for less than the hub waits: the channel is answered once the phone is up.
        Channel during = Open(PhoneConnect(instance_));
        ASSERT_LT(std::chrono::steady_clock::now() - restarted, 700ms) << "the machine was too slow to look";
        EXPECT_TRUE(during.recorder->Wait("status 2")) << ::testing::PrintToString(during.recorder->lines());
        EXPECT_GE(std::chrono::steady_clock::now() - restarted, 700ms);
        manager_->DelWirelane(during.lane);
    }
}

TEST_F(CommandRoutesTest, APhoneDownLongerThanTheHubWaitsDropsTheChannelWithoutAnAnswer) {
    service_->commands().SetRestartTime(3000ms);
    ASSERT_EQ(Post("/app/command/reboot", R"({"instanceCodes":["CPH-DEV-0001"]})"), 200);
    const auto restarted = std::chrono::steady_clock::now();
    Channel during = Open(PhoneConnect(instance_));
    // A lost connection (what a client reconnects after), about a second later, and no refusal.
    EXPECT_TRUE(during.recorder->Wait("status 0", 1, 5000ms));
    const auto dropped = std::chrono::steady_clock::now() - restarted;
    EXPECT_GE(dropped, 900ms);
    EXPECT_LT(dropped, 2500ms);
    EXPECT_FALSE(during.recorder->Wait("error ", 1, 0ms));
    manager_->DelWirelane(during.lane);
}

TEST_F(CommandRoutesTest, AResetWipesTheScreenAndARebootKeepsIt) {
    service_->commands().SetRestartTime(1ms);
    Channel c = OpenPlaying();
    ASSERT_EQ(c.lane->SendInputStringReq("abc"), 0);
    ASSERT_TRUE(phone().WaitInput(3000));
    ASSERT_EQ(phone().screen(instance_)->text, "abc");

    ASSERT_EQ(Post("/app/command/reboot", R"({"instanceCodes":["CPH-DEV-0001"]})"), 200);
    EXPECT_EQ(phone().screen(instance_)->text, "abc");
    ASSERT_EQ(Post("/app/command/reset", R"({"instanceCodes":["CPH-DEV-0001"]})"), 200);
    const auto wiped = phone().screen(instance_);
    EXPECT_EQ(wiped->text, "");
    EXPECT_EQ(wiped->instance, instance_);
    EXPECT_EQ(wiped->video.width, 144);
}

}  // namespace
}  // namespace devservice::phone_test
