#include "shop/chat_form.h"

#include <httplib.h>

#include "core/util/digest.h"
#include "core/model/startup_tables.h"
#include "core/util/util_string.h"
#include "shop/chat_address.h"
#include "shop/tests/promo_test_env.h"

namespace {

using devservice::PromoRoutes;
using promo_test::PromoTest;

// The query's parameters in order, names and values decoded.
std::vector<std::pair<std::string, std::string>> Params(const std::string& address) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t q = address.find('?');
    std::size_t at = q == std::string::npos ? address.size() : q + 1;
    while (at < address.size()) {
        std::size_t end = address.find('&', at);
        if (end == std::string::npos) end = address.size();
        const std::string pair = address.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        out.emplace_back(UrlDecode(pair.substr(0, eq)), eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1)));
        at = end + 1;
    }
    return out;
}

std::map<std::string, std::string> ParamMap(const std::string& address) {
    std::map<std::string, std::string> out;
    for (auto& [name, value] : Params(address)) out[name] = value;
    return out;
}

const ChatVisitStamp kStamp{"0123456789ABCDEF", 1700000000123, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"};
constexpr const char* kPage = "https://chat.test/im_client/?web_plugin_id=42";
constexpr const char* kKey = "00112233445566778899aabbccddeeff";

TEST(ChatAddressTest, AVisitorNotSignedInAsksAsAGuest) {
    const std::string address = BuildChatAddress(kPage, kKey, ChatVisitor{}, kStamp);
    const std::string signature =
        Sha1Hex(std::string("nonce=0123456789ABCDEF&timestamp=1700000000123&web_token=") + kStamp.guid + "&" + kKey);
    EXPECT_EQ(address, std::string(kPage) +
                           "&c_name=%E7%99%BB%E5%BD%95%E5%92%A8%E8%AF%A2&c_cf_%E6%9D%A5%E6%BA%90=pc"
                           "&nonce=0123456789ABCDEF&timestamp=1700000000123"
                           "&web_token=AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE&signature=" +
                           signature);
    EXPECT_EQ(signature.size(), 40u);
    EXPECT_EQ(signature.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(ChatAddressTest, ASignedInVisitorBringsTenPhonesAndKeepsItsValuesWhole) {
    ChatVisitor visitor;
    visitor.signedIn = true;
    visitor.nickName = "小 明&c_phone=1#x+y?";
    visitor.uuid = "u-1";
    visitor.phoneNumber = "13800138000";
    visitor.id = 4294967297LL;
    for (int i = 1; i <= 12; ++i) visitor.devices.push_back("畅玩型-安卓12-CPH-" + std::to_string(i));
    const std::string address = BuildChatAddress(kPage, kKey, visitor, kStamp);

    EXPECT_NE(address.find("&c_name=%E5%B0%8F+%E6%98%8E%26c_phone%3D1%23x%2By%3F&"), std::string::npos) << address;
    const auto params = Params(address);
    std::vector<std::string> names;
    for (const auto& p : params) names.push_back(p.first);
    EXPECT_EQ(names, (std::vector<std::string>{"web_plugin_id", "c_name", "c_cf_来源", "nonce", "timestamp",
                                               "web_token", "signature", "c_phone", "c_cf_id", "c_cf_设备"}))
        << "a nickname adds no parameter";
    auto map = ParamMap(address);
    EXPECT_EQ(map["c_name"], visitor.nickName);
    EXPECT_EQ(map["web_token"], "u-1");
    EXPECT_EQ(map["c_cf_id"], "4294967297");
    EXPECT_EQ(map["signature"],
              Sha1Hex("nonce=0123456789ABCDEF&timestamp=1700000000123&web_token=u-1&" + std::string(kKey)));
    // The separators arrive as the text "%0A": ten phones, nine separators.
    std::string expected;
    for (int i = 1; i <= 10; ++i) expected += (i > 1 ? "%0A" : "") + visitor.devices[i - 1];
    EXPECT_EQ(map["c_cf_设备"], expected);
    std::size_t separators = 0;
    for (std::size_t at = address.find("%250A"); at != std::string::npos; at = address.find("%250A", at + 1)) {
        ++separators;
    }
    EXPECT_EQ(separators, 9u);
}

TEST(ChatAddressTest, EveryVisitIsStampedAnew) {
    const ChatVisitStamp a = NewChatVisitStamp();
    const ChatVisitStamp b = NewChatVisitStamp();
    EXPECT_EQ(a.nonce.size(), 16u);
    EXPECT_EQ(a.nonce.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a.nonce, b.nonce);
    EXPECT_NE(a.guid, b.guid);
    EXPECT_EQ(a.guid.size(), 36u);
    for (std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(a.guid[dash], '-');
    EXPECT_LE(a.timestampMs, b.timestampMs);
}

class ChatFormTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // The chat page's address names the stand-in's port, known only once it runs.
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nCHAT_URL=" + service.base_url() +
                       "/im_client/?web_plugin_id=" + PromoRoutes::kDemoChatPluginId +
                       "\nCHAT_KEY=" + PromoRoutes::kDemoChatKey + "\n");
        const UserRecord user = ConfigManager::GetInstance().GetUserRecord();
        ConfigManager::ResetInstanceForTesting();
        ConfigManager::GetInstance().SetUserRecord(user);
    }
    // The address the window handed to the browser, fetched from the stand-in's chat page.
    std::string Visit(const std::string& address) {
        const std::size_t path = address.find("/im_client/");
        httplib::Client client("127.0.0.1", service.port());
        client.set_url_encode(false);  // sent exactly as the browser gets it
        auto res = client.Get(address.substr(path));
        return res ? res->body : std::string("(no answer)");
    }
};

TEST_F(ChatFormTest, TheSignedAddressIsAcceptedByTheChatPage) {
    ConfigManager::GetInstance().SetSignedIn(true);
    UserRecord user = ConfigManager::GetInstance().GetUserRecord();
    user.nickName = "小 明&好";
    user.uuid = "uuid-demo";
    user.id = 20001;
    ConfigManager::GetInstance().SetUserRecord(user);

    ChatForm* form = ShowChatForm();
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    EXPECT_EQ(form->GetWindowText(), L"Skylet云手机");
    EXPECT_EQ(form->GetIcon(), ChatForm::kIconResource);
    ASSERT_EQ(opener->opened().size(), 1u);
    const std::string first = opener->opened()[0];
    EXPECT_EQ(first.rfind(service.base_url() + "/im_client/?web_plugin_id=skylet-demo&c_name=", 0), 0u) << first;
    const std::string page = Visit(first);
    EXPECT_NE(page.find("您好，小 明&amp;好"), std::string::npos) << page;
    ASSERT_EQ(service.promo().chat_visits().size(), 1u);
    EXPECT_TRUE(service.promo().chat_visits()[0].accepted);
    EXPECT_EQ(ShowChatForm(), form) << "one window";
    EXPECT_EQ(opener->opened().size(), 1u) << "loaded once per window";

    // A new window is a new visit: a new nonce and signature, also accepted; a tampered
    // one is not.
    form->Close();
    driver->RunUntilIdle();
    ASSERT_NE(ShowChatForm(), nullptr);
    driver->RunUntilIdle();
    ASSERT_EQ(opener->opened().size(), 2u);
    const std::string second = opener->opened()[1];
    EXPECT_NE(ParamMap(second)["nonce"], ParamMap(first)["nonce"]);
    EXPECT_NE(ParamMap(second)["signature"], ParamMap(first)["signature"]);
    EXPECT_NE(Visit(second).find("您好"), std::string::npos);
    std::string tampered = second;
    tampered.replace(tampered.find("web_token=uuid-demo"), 19, "web_token=uuid-other");
    EXPECT_NE(Visit(tampered).find("签名校验失败"), std::string::npos);
}

TEST_F(ChatFormTest, WithoutAChatPageNothingLoads) {
    WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nCHAT_URL=file:///etc/passwd\n");
    ConfigManager::ResetInstanceForTesting();
    ASSERT_NE(ShowChatForm(), nullptr);
    driver->RunUntilIdle();
    EXPECT_TRUE(opener->opened().empty());
}

}  // namespace
