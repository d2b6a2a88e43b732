#include "devservice/service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "testsupport/json_text.h"
#include "testsupport/scratch_dir.h"

namespace devservice {
namespace {

constexpr const char* kDemo = "13800138000";
constexpr const char* kSecond = "13900139000";

Json::Value Parse(const std::string& text) { return testsupport::ParseJsonOrFail(text); }

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        service_.accounts().SetClock([this] { return now_.load(); });
        ASSERT_TRUE(service_.Start());
    }

    Json::Value Call(const std::string& method, const std::string& path, const std::string& body = {},
                     const std::string& token = {}) {
        httplib::Client client("127.0.0.1", service_.port());
        httplib::Headers h = {{"Authorization", token}, {"appVersion", "1.0.89"}, {"appSource", "1"},
                              {"channelCode", "sk"}, {"appDeviceId", "02-42-ac-11-00-02"}};
        auto res = method == "GET" ? client.Get("/api" + path, h)
                                   : client.Post("/api" + path, h, body, "application/json");
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, 200);
        return Parse(res->body);
    }
    Json::Value SendCode(const std::string& mobile, const std::string& kind, const std::string& token = {}) {
        return Call("POST", "/app/sendCode", "{\"mobile\":\"" + mobile + "\",\"businessType\":\"" + kind + "\"}", token);
    }
    Json::Value PasswordLogin(const std::string& mobile, const std::string& password) {
        return Call("POST", "/app/account/login", "{\"phoneNumber\":\"" + mobile + "\",\"password\":\"" + password + "\"}");
    }
    Json::Value CodeLogin(const std::string& mobile, const std::string& code) {
        return Call("POST", "/app/mobileLogin", "{\"mobile\":\"" + mobile + "\",\"code\":\"" + code + "\"}");
    }
    Json::Value List(const std::string& token) { return Call("GET", "/app/instance/list", {}, token); }

    static Json::Value PhoneOf(const Json::Value& list, const std::string& code) {
        for (const Json::Value& phone : list["data"])
            if (phone["instanceCode"].asString() == code) return phone;
        return {};
    }

    std::atomic<std::int64_t> now_{1'800'000'000};
    Service service_;
};

TEST_F(AccountsTest, PasswordSignInAnswersTheSignInDataAndRefusesWrongInput) {
    Json::Value ok = PasswordLogin(kDemo, "Skylet2024");
    ASSERT_EQ(ok["code"].asInt(), 200) << ok;
    const Json::Value& data = ok["data"];
    EXPECT_EQ(data["id"].asInt64(), 10001);
    EXPECT_EQ(data["nickName"].asString(), "演示账号");
    EXPECT_EQ(data["phoneNumber"].asString(), kDemo);
    EXPECT_EQ(data["password"].asString(), "d124b4c41490d2e6124291d6864792f0");  // md5 of Skylet2024
    EXPECT_EQ(data["avatar"].asString(), service_.base_url() + "/static/avatar-demo.png");
    for (const char* member : {"token", "uuid", "loginIp", "channelCode"}) EXPECT_TRUE(data[member].isString()) << member;
    for (const char* member : {"status", "sex", "isVoice", "isMic", "isCamera", "isFull"})
        EXPECT_TRUE(data[member].isInt()) << member;
    EXPECT_EQ(PasswordLogin(kSecond, "Switch2024")["data"]["avatar"].asString(), "");

    struct Case {
        std::string body;
        int code;
        const char* msg;
    } cases[] = {
        {"{\"phoneNumber\":\"13800138000\",\"password\":\"wrong-pass\"}", 500, "账号或密码错误"},
        {"{\"phoneNumber\":\"13700000000\",\"password\":\"Skylet2024\"}", 500, "账号或密码错误"},
        {"{\"phoneNumber\":13800138000,\"password\":\"Skylet2024\"}", 400, "参数错误"},
        {"{\"phoneNumber\":\"13800138000\"}", 400, "参数错误"},
        {"not json", 400, "参数错误"},
    };
    for (const Case& c : cases) {
        Json::Value answer = Call("POST", "/app/account/login", c.body);
        EXPECT_EQ(answer["code"].asInt(), c.code) << c.body;
        EXPECT_EQ(answer["msg"].asString(), c.msg) << c.body;
        EXPECT_FALSE(answer.isMember("data")) << c.body;
    }
}

TEST_F(AccountsTest, SendCodeFollowsTheKindOfCode) {
    const std::string token = service_.accounts().IssueToken(kDemo);
    struct Case {
        std::string mobile, kind, token;
        int code;
        const char* msg;
    } cases[] = {
        {"13700000001", "login", "", 200, "操作成功"},
        {"1370000000", "login", "", 400, "手机号格式错误"},
        {"137000000a1", "login", "", 400, "手机号格式错误"},
        {kDemo, "passwordLogin", "", 200, "操作成功"},
        {"13700000001", "passwordLogin", "", 500, "该手机号未注册"},
        {kSecond, "checkChangePhone", "", 200, "操作成功"},
        {"13700000002", "changePhone", "", 200, "操作成功"},
        {kSecond, "changePhone", "", 500, "该手机号已注册"},
        {kDemo, "updatePassword", token, 200, "操作成功"},
        {kSecond, "updatePassword", token, 500, "手机号与当前账号不符"},
        {kDemo, "updatePassword", "", 401, "登录已过期，请重新登录"},
    };
    for (const Case& c : cases) {
        Json::Value answer = SendCode(c.mobile, c.kind, c.token);
        EXPECT_EQ(answer["code"].asInt(), c.code) << c.mobile << " " << c.kind;
        EXPECT_EQ(answer["msg"].asString(), c.msg) << c.mobile << " " << c.kind;
        if (c.code == 200) {
            EXPECT_TRUE(service_.accounts().SentCode(c.mobile, c.kind)) << c.mobile << " " << c.kind;
        }
    }
    EXPECT_FALSE(service_.accounts().SentCode("13700000001", "passwordLogin"));
    EXPECT_FALSE(service_.accounts().SentCode(kSecond, "changePhone"));
    EXPECT_FALSE(service_.accounts().SentCode(kSecond, "updatePassword"));
    EXPECT_EQ(service_.accounts().SentCode("13700000001", "login"), "246810");
    EXPECT_EQ(Call("POST", "/app/sendCode", "{\"mobile\":13700000001,\"businessType\":\"login\"}")["code"].asInt(), 400);
}

TEST_F(AccountsTest, CodeSignInNeedsAFreshLoginCodeAndMakesNewAccounts) {
    EXPECT_EQ(CodeLogin(kDemo, "246810")["msg"].asString(), "验证码错误或已过期");  // none sent yet
    SendCode(kDemo, "passwordLogin");
    EXPECT_EQ(CodeLogin(kDemo, "246810")["msg"].asString(), "验证码错误或已过期");  // not a sign-in code

    SendCode(kDemo, "login");
    now_ += 300;
    EXPECT_EQ(CodeLogin(kDemo, "123456")["msg"].asString(), "验证码错误或已过期");
    Json::Value ok = CodeLogin(kDemo, "246810");  // exactly 300 s old still counts
    ASSERT_EQ(ok["code"].asInt(), 200) << ok;
    EXPECT_EQ(ok["data"]["id"].asInt64(), 10001);
    EXPECT_EQ(CodeLogin(kDemo, "246810")["code"].asInt(), 500);  // used up

    SendCode(kDemo, "login");
    now_ += 301;
    EXPECT_EQ(CodeLogin(kDemo, "246810")["msg"].asString(), "验证码错误或已过期");

    SendCode("13700000009", "login");
    Json::Value fresh = CodeLogin("13700000009", "246810");
    ASSERT_EQ(fresh["code"].asInt(), 200) << fresh;
    EXPECT_EQ(fresh["data"]["password"].asString(), "");
    EXPECT_GT(fresh["data"]["id"].asInt64(), 10002);
    Json::Value list = List(fresh["data"]["token"].asString());
    EXPECT_EQ(list["code"].asInt(), 200);
    EXPECT_EQ(list["data"].size(), 0u);
    EXPECT_EQ(PasswordLogin("13700000009", "")["code"].asInt(), 500);  // no password to match
}

TEST_F(AccountsTest, TokensLastSevenDaysSurviveRestartsAndCanBeRevoked) {
    const std::string token = PasswordLogin(kDemo, "Skylet2024")["data"]["token"].asString();
    for (const std::string& bad : {std::string(), std::string("junk"), token + "0", "10002" + token.substr(5)}) {
        Json::Value answer = List(bad);
        EXPECT_EQ(answer["code"].asInt(), 401) << bad;
        EXPECT_EQ(answer["msg"].asString(), "登录已过期，请重新登录");
    }
    EXPECT_EQ(Call("GET", "/app/group/list")["code"].asInt(), 401);
    EXPECT_EQ(List(token)["code"].asInt(), 200);

    {
        Service restarted;
        restarted.accounts().SetClock([this] { return now_.load(); });
        ASSERT_TRUE(restarted.Start());
        EXPECT_TRUE(restarted.accounts().AccountOfToken(token));
    }

    now_ += 604800;
    EXPECT_EQ(List(token)["code"].asInt(), 200);
    now_ += 1;
    EXPECT_EQ(List(token)["code"].asInt(), 401);

    const std::string second = PasswordLogin(kSecond, "Switch2024")["data"]["token"].asString();
    const std::string demo = PasswordLogin(kDemo, "Skylet2024")["data"]["token"].asString();
    service_.accounts().RevokeTokens(kDemo);
    EXPECT_EQ(List(demo)["code"].asInt(), 401);
    EXPECT_EQ(List(second)["code"].asInt(), 200);
    const std::string again = PasswordLogin(kDemo, "Skylet2024")["data"]["token"].asString();
    EXPECT_EQ(List(again)["code"].asInt(), 200);
}

TEST_F(AccountsTest, PhoneListCarriesTheDemoPhones) {
    const std::string token = service_.accounts().IssueToken(kDemo);
    Json::Value list = List(token);
    ASSERT_EQ(list["data"].size(), 10u);
    std::set<std::string> channels, tiers, systems;
    int intelligent = 0;
    for (const Json::Value& phone : list["data"]) {
        channels.insert(phone["channelCode"].asString());
        tiers.insert(phone["vipCode"].asString() + phone["vipName"].asString());
        systems.insert(phone["deviceVersionCode"].asString());
        EXPECT_TRUE(phone["customize"].isString());
        EXPECT_TRUE(phone["controlPort"].isString());
        EXPECT_EQ(phone["userId"].asInt64(), 10001);
        if (phone["channelCode"].asString() == "intelligent") {
            ++intelligent;
            EXPECT_EQ(phone["ak"].asString(), "AK-DEV-7Q2M9X4C");
            EXPECT_EQ(phone["sk"].asString(), "dev-secret-5b8e1f0a9c3d47e2b6a4");
        } else {
            // The outside library's phones start only with a login session and a control address.
            EXPECT_FALSE(phone["sessionId"].asString().empty()) << phone["instanceCode"];
            EXPECT_FALSE(phone["controlIp"].asString().empty()) << phone["instanceCode"];
            EXPECT_NE(phone["controlPort"].asString(), "0") << phone["instanceCode"];
        }
    }
    EXPECT_EQ(intelligent, 4);
    EXPECT_EQ(channels, (std::set<std::string>{"intelligent", "baidu", "huoshan", "huawei"}));
    EXPECT_EQ(tiers, (std::set<std::string>{"VIP1畅玩型", "VIP2标准型", "VIP3高级型", "VIP4旗舰型", "CUSTOM1定制型"}));
    EXPECT_EQ(systems, (std::set<std::string>{"V12", "V10", "V8"}));
    EXPECT_EQ(PhoneOf(list, "CPH-DEV-0002")["expireSeconds"].asInt64(), 172800);
    EXPECT_EQ(PhoneOf(list, "CPH-DEV-0003")["maintenanceStatus"].asInt(), 1);
    EXPECT_TRUE(PhoneOf(list, "CPH-DEV-0004")["overSoldDevice"].asBool());
    EXPECT_EQ(PhoneOf(list, "BD-DEV-0008")["customize"].asString(), "2");

    now_ += 100;
    EXPECT_EQ(PhoneOf(List(token), "CPH-DEV-0002")["expireSeconds"].asInt64(), 172700);
    now_ += 200000;
    EXPECT_EQ(PhoneOf(List(token), "CPH-DEV-0002")["expireSeconds"].asInt64(), 0);

    Json::Value groups = Call("GET", "/app/group/list", {}, token);
    ASSERT_EQ(groups["data"].size(), 4u);
    EXPECT_EQ(groups["data"][3]["id"].asInt64(), 103);
    EXPECT_EQ(groups["data"][3]["groupName"].asString(), "空分组");

    Json::Value second = List(service_.accounts().IssueToken(kSecond));
    ASSERT_EQ(second["data"].size(), 2u);
    EXPECT_EQ(PhoneOf(second, "CPH-DEV-0101")["ak"].asString(), "AK-DEV-3H6K1P8W");
}

TEST_F(AccountsTest, TestCallsChangeTheNextList) {
    const std::string token = service_.accounts().IssueToken(kDemo);
    Json::Value added(Json::objectValue);
    added["instanceCode"] = "NEW-0001";
    added["instanceName"] = "新手机";
    added["expiresIn"] = 500;
    ASSERT_TRUE(service_.accounts().AddPhone(kDemo, added));
    ASSERT_TRUE(service_.accounts().RemovePhone("CPH-DEV-0001"));
    Json::Value renamed(Json::objectValue);
    renamed["instanceName"] = "改名";
    ASSERT_TRUE(service_.accounts().EditPhone("CPH-DEV-0002", renamed));
    ASSERT_TRUE(service_.accounts().MovePhone("CPH-DEV-0003", 103));
    EXPECT_FALSE(service_.accounts().RemovePhone("NO-SUCH"));

    Json::Value list = List(token);
    EXPECT_EQ(list["data"].size(), 10u);
    EXPECT_TRUE(PhoneOf(list, "CPH-DEV-0001").isNull());
    EXPECT_EQ(PhoneOf(list, "NEW-0001")["expireSeconds"].asInt64(), 500);
    EXPECT_EQ(PhoneOf(list, "CPH-DEV-0002")["instanceName"].asString(), "改名");
    EXPECT_EQ(PhoneOf(list, "CPH-DEV-0003")["groupId"].asInt64(), 103);
}

TEST(AccountOptionsTest, FlagsReplaceTheDemoAccountsAndAddPhones) {
    Options options;
    options.accounts.demo_mobile = "13600136000";
    options.accounts.demo_password = "Other2024";
    options.accounts.sms_code = "135790";
    options.accounts.demo_phones = 25;
    Service service(options);
    ASSERT_TRUE(service.Start());
    auto accounts = service.accounts().DemoAccounts();
    ASSERT_EQ(accounts.size(), 4u);  // the data set's two promotion accounts follow
    EXPECT_EQ(accounts[0].mobile, "13600136000");
    EXPECT_EQ(accounts[0].password, "Other2024");
    EXPECT_EQ(accounts[0].phones, 35u);
    EXPECT_EQ(accounts[1].mobile, kSecond);
    EXPECT_EQ(service.accounts().sms_code(), "135790");
    EXPECT_TRUE(service.accounts().IssueToken(kDemo).empty());
}

TEST(AccountOptionsTest, InHousePhonesAreClonesOfTheEmulatedOneWithTheirOwnInstances) {
    Options options;
    options.inhouse_phones = 44;
    Service service(options);
    ASSERT_TRUE(service.Start());
    // The data set's 10 phones, 4 of them in-house, and 40 clones.
    EXPECT_EQ(service.accounts().DemoAccounts()[0].phones, 50u);
    const auto instances = service.sdk().instances_of("AK-DEV-7Q2M9X4C");
    for (const char* clone : {"CPH-CLN-0001", "CPH-CLN-0040"})
        EXPECT_NE(std::find(instances.begin(), instances.end(), clone), instances.end()) << clone;
    EXPECT_EQ(std::find(instances.begin(), instances.end(), "CPH-CLN-0041"), instances.end());
    // Fewer than the data set lists adds none.
    options.inhouse_phones = 2;
    Service few(options);
    ASSERT_TRUE(few.Start());
    EXPECT_EQ(few.accounts().DemoAccounts()[0].phones, 10u);
}

}  // namespace
}  // namespace devservice

namespace devservice {
namespace {

TEST(AccountDataTest, ADataSetWithoutAccountsServesNoneAndAMalformedOneIsRefused) {
    testsupport::ScratchDir dir;
    Options options;
    options.data_file = dir.Write("data.json", R"({"version": {"versionCode": 1}})");
    Service service(options);
    ASSERT_TRUE(service.Start());
    EXPECT_TRUE(service.accounts().DemoAccounts().empty());
    EXPECT_EQ(service.accounts().sms_code().size(), 6u);
    EXPECT_TRUE(service.accounts().IssueToken(kDemo).empty());

    options.data_file = dir.Write("bad.json", R"({"accounts": {"list": 7}})");
    EXPECT_FALSE(Service(options).Start());
}

TEST_F(AccountsTest, PasswordResetNeedsItsCodeAndAGoodPassword) {
    auto reset = [&](const std::string& mobile, const std::string& password, const std::string& code) {
        return Call("POST", "/app/reset/password",
                    "{\"password\":\"" + password + "\",\"phoneNumber\":\"" + mobile + "\",\"code\":\"" + code + "\"}");
    };
    EXPECT_EQ(reset(kDemo, "NewPass99", "246810")["msg"].asString(), "验证码错误或已过期");  // none sent
    SendCode(kDemo, "login");
    EXPECT_EQ(reset(kDemo, "NewPass99", "246810")["msg"].asString(), "验证码错误或已过期");  // another kind
    SendCode(kDemo, "passwordLogin");
    for (const char* bad : {"abc12", "abcdefghijk12", "onlyletters", "12345678", "pass word1", "密码密码12"}) {
        EXPECT_EQ(reset(kDemo, bad, "246810")["msg"].asString(), "密码需为6-12位字母和数字组合") << bad;
    }
    EXPECT_EQ(reset("13700000001", "NewPass99", "246810")["msg"].asString(), "该手机号未注册");
    now_ += 301;
    EXPECT_EQ(reset(kDemo, "NewPass99", "246810")["msg"].asString(), "验证码错误或已过期");
    SendCode(kDemo, "passwordLogin");
    now_ += 300;
    Json::Value ok = reset(kDemo, "NewPass99", "246810");
    EXPECT_EQ(ok["code"].asInt(), 200) << ok;
    EXPECT_EQ(reset(kDemo, "Other123", "246810")["code"].asInt(), 500);  // used up
    EXPECT_EQ(PasswordLogin(kDemo, "Skylet2024")["code"].asInt(), 500);
    EXPECT_EQ(PasswordLogin(kDemo, "NewPass99")["code"].asInt(), 200);
}

TEST_F(AccountsTest, QuickSignInMatchesIdUuidAndPasswordDigest) {
    auto quick = [&](const std::string& body) { return Call("POST", "/app/third/quick/login", body); };
    Json::Value ok = quick("{\"userId\":10001,\"uuid\":\"u-10001\",\"password\":\"d124b4c41490d2e6124291d6864792f0\"}");
    ASSERT_EQ(ok["code"].asInt(), 200) << ok;
    EXPECT_EQ(ok["data"]["phoneNumber"].asString(), kDemo);
    EXPECT_TRUE(service_.accounts().AccountOfToken(ok["data"]["token"].asString()));
    for (const char* body :
         {"{\"userId\":10001,\"uuid\":\"u-10002\",\"password\":\"d124b4c41490d2e6124291d6864792f0\"}",
          "{\"userId\":10001,\"uuid\":\"u-10001\",\"password\":\"\"}",
          "{\"userId\":99999,\"uuid\":\"u-10001\",\"password\":\"d124b4c41490d2e6124291d6864792f0\"}"}) {
        Json::Value refused = quick(body);
        EXPECT_EQ(refused["code"].asInt(), 500) << body;
        EXPECT_EQ(refused["msg"].asString(), "登录信息已失效，请重新登录") << body;
    }
    // The id goes as a number.
    EXPECT_EQ(quick("{\"userId\":\"10001\",\"uuid\":\"u-10001\",\"password\":\"x\"}")["code"].asInt(), 400);
}

TEST_F(AccountsTest, ProfilePasswordAndNumberChanges) {
    std::string token = service_.accounts().IssueToken(kDemo);
    const std::string profile = ",\"sex\":0,\"isVoice\":1,\"isMic\":0,\"isCamera\":0,\"isFull\":0}";
    EXPECT_EQ(Call("POST", "/app/user/update", "{\"nickName\":\"\",\"avatar\":\"\"" + profile, token)["msg"].asString(),
              "昵称不能为空");
    EXPECT_EQ(
        Call("POST", "/app/user/update", "{\"nickName\":\"新名\",\"avatar\":\"https://a/b.png\"" + profile)["code"]
            .asInt(),
        401);
    ASSERT_EQ(Call("POST", "/app/user/update", "{\"nickName\":\"新名\",\"avatar\":\"https://a/b.png\"" + profile,
                   token)["code"]
                  .asInt(),
              200);
    Json::Value signedIn = PasswordLogin(kDemo, "Skylet2024");
    EXPECT_EQ(signedIn["data"]["nickName"].asString(), "新名");
    EXPECT_EQ(signedIn["data"]["avatar"].asString(), "https://a/b.png");
    EXPECT_TRUE(Call("GET", "/app/user/check/password", {}, token)["data"].asBool());

    // Password: type 1 only without one, type 2 only with one; type 2 signs every token out.
    auto modify = [&](int type, const std::string& t) {
        return Call("POST", "/app/modify/password",
                    "{\"password\":\"Fresh2025\",\"phoneNumber\":\"13800138000\",\"code\":\"246810\",\"type\":" +
                        std::to_string(type) + "}",
                    t);
    };
    SendCode(kDemo, "passwordLogin");
    EXPECT_EQ(modify(1, token)["msg"].asString(), "密码状态已变更，请重试");
    ASSERT_EQ(modify(2, token)["code"].asInt(), 200);
    EXPECT_EQ(List(token)["code"].asInt(), 401);
    token = PasswordLogin(kDemo, "Fresh2025")["data"]["token"].asString();

    // Number: a ticket from the old number's code, then the new number's code.
    auto change = [&](const std::string& mobile, const std::string& ticket) {
        return Call("POST", "/app/user/changePhone",
                    "{\"code\":\"246810\",\"mobile\":\"" + mobile + "\",\"ticket\":\"" + ticket + "\"}", token);
    };
    EXPECT_EQ(change("13700000005", "forged")["code"].asInt(), 500);
    SendCode(kDemo, "checkChangePhone");
    Json::Value checked = Call("POST", "/app/user/checkChangePhone", "{\"code\":\"246810\"}", token);
    ASSERT_EQ(checked["code"].asInt(), 200) << checked;
    const std::string ticket = checked["data"]["ticket"].asString();
    EXPECT_EQ(change(kSecond, ticket)["msg"].asString(), "该手机号已注册");
    EXPECT_EQ(change("13700000005", ticket)["msg"].asString(), "验证码错误或已过期");  // no code sent yet
    SendCode("13700000005", "changePhone");
    ASSERT_EQ(change("13700000005", ticket)["code"].asInt(), 200);
    EXPECT_EQ(List(token)["code"].asInt(), 401);
    token = PasswordLogin("13700000005", "Fresh2025")["data"]["token"].asString();
    ASSERT_FALSE(token.empty());

    // Once in thirty days.
    now_ += 86400;
    SendCode("13700000005", "checkChangePhone");
    const std::string again =
        Call("POST", "/app/user/checkChangePhone", "{\"code\":\"246810\"}", token)["data"]["ticket"].asString();
    SendCode("13700000006", "changePhone");
    EXPECT_EQ(change("13700000006", again)["msg"].asString(), "每30天内只允许更换一次手机号码");
    now_ += 601;
    EXPECT_EQ(change("13700000006", again)["code"].asInt(), 500);  // the ticket is too old
}

// The run command's data set offers every promotion page to some account, as its start-up
// text says; an account that took its free phone sees its phones from then on.
TEST_F(AccountsTest, EachPromotionIsOfferedToSomeAccountOfTheDataSet) {
    auto welfare = [&](const std::string& token) {
        return Call("GET", "/app/activity/regWelfare?loginType=3&equipmentModel=pc", {}, token)["data"]["type"];
    };
    const struct {
        const char* mobile;
        int type;
    } cases[] = {{kDemo, 1}, {kSecond, 0}, {"13500135000", 2}, {"13300133000", 3}};
    std::map<std::string, std::optional<int>> listed;
    for (const auto& account : service_.accounts().DemoAccounts()) listed[account.mobile] = account.welfare;
    std::set<int> offered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mobile);
        const std::string token = service_.accounts().IssueToken(c.mobile);
        ASSERT_FALSE(token.empty());
        EXPECT_EQ(welfare(token), c.type);
        EXPECT_EQ(listed[c.mobile], std::optional<int>(c.type)) << "the start-up text says another page";
        offered.insert(c.type);
    }
    EXPECT_EQ(offered, (std::set<int>{0, 1, 2, 3}));

    // A number new to the service opens on the free phone.
    SendCode("13700000009", "login");
    const std::string fresh =
        Call("POST", "/app/mobileLogin", R"({"mobile":"13700000009","code":"246810"})")["data"]["token"].asString();
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(welfare(fresh), 0);

    // The second account takes its free phone, then sees its phones (three now).
    const std::string second = service_.accounts().IssueToken(kSecond);
    const Json::Value captcha = Call("GET", "/app/activity/captchaImage", {}, second)["data"];
    const std::string code = service_.welfare().CaptchaCode(captcha["uuid"].asString());
    ASSERT_FALSE(code.empty());
    const Json::Value received =
        Call("POST", "/app/activity/receive",
             R"({"uuid":")" + captcha["uuid"].asString() + R"(","code":")" + code + R"("})", second);
    EXPECT_EQ(received["code"].asInt(), 200);
    EXPECT_EQ(welfare(second), 1);
    EXPECT_EQ(service_.accounts().PhonesOf(*service_.accounts().AccountOfToken(second)).size(), 3u);
}

}  // namespace
}  // namespace devservice
