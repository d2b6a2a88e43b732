#include "devservice/sdk_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <tuple>

#include "devservice/sdk_signature.h"
#include "devservice/service.h"
#include "testsupport/json_text.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"

namespace devservice {
namespace {

using KeyPair = SdkService::KeyPair;

constexpr char kPhoneConnect[] = "/sdk/instance/phone-connect";
constexpr char kRefreshSession[] = "/sdk/instance/refresh-session";
constexpr char kGroupControl[] = "/sdk/instance/phone-group-control-connect";
constexpr char kScreenshot[] = "/sdk/instance/screenshot";
constexpr char kSecurityToken[] = "/stat/message/security-token";
constexpr char kCollect[] = "/stat/message/collect";
constexpr char kLogReportConfig[] = "/stat/system/log-report-config";
constexpr char kUserId[] = "u-10001";
constexpr int kPhonePort = 40123;  // only handed out; nothing needs to listen there

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Base64(const std::string& text) {
    std::string out(4 * ((text.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Ticket(const std::string& user_id, int64_t ts) {
    return Base64(user_id + ",3,1.7.0," + std::to_string(ts));
}

Json::Value Parse(const std::string& text) { return testsupport::ParseJsonOrFail(text); }

Json::Value ConnectBody(const std::string& instance_no, int64_t ts, const std::string& user_id = kUserId) {
    Json::Value body(Json::objectValue);
    body["userId"] = user_id;
    body["instanceNo"] = instance_no;
    body["clientTicket"] = Ticket(user_id, ts);
    return body;
}

// One signed request as a client sends it: a styled body and the four header lines.
struct Call {
    std::string path;
    std::string body;
    KeyPair key;
    int64_t ts = 0;
    std::string signature;  // empty: the right one

    httplib::Headers Headers() const {
        const std::string date_time = std::to_string(ts);
        return {{"Platform-Access-Key", key.access_key},
                {"Platform-Request-DateTime", date_time},
                {"Platform-Request-Signature",
                 signature.empty() ? SdkRequestSignature(key.secret, date_time, body) : signature}};
    }
};

class SdkServiceTest : public ::testing::Test {
protected:
    void SetUp() override { StartService({}); }

    void StartService(Options options) {
        options.sdk.phone.port = kPhonePort;
        service_ = std::make_unique<Service>(std::move(options));
        ASSERT_TRUE(service_->Start());
        account_ = service_->sdk().account_keys().at(0);
        other_account_ = service_->sdk().account_keys().at(1);
        instance_ = service_->sdk().instances_of(account_.access_key).at(0);
        other_instance_ = service_->sdk().instances_of(other_account_.access_key).at(0);
    }

    httplib::Client Client() { return httplib::Client("127.0.0.1", service_->port()); }

    httplib::Result Send(const Call& call) {
        return Client().Post(call.path.c_str(), call.Headers(), call.body, "application/json");
    }

    // Sends and expects HTTP 200; gives the parsed answer.
    Json::Value Answer(const Call& call) {
        auto res = Send(call);
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << res->body;
        return Parse(res->body);
    }

    Call Signed(const std::string& path, const Json::Value& body, int64_t ts = NowMs()) {
        return {path, body.toStyledString(), account_, ts, {}};
    }

    Call Connect(const std::string& instance_no) {
        const int64_t ts = NowMs();
        return Signed(kPhoneConnect, ConnectBody(instance_no, ts), ts);
    }

    // The statistics pair as the client keeps it: the handed-out secret without its first
    // 3 and last 5 characters.
    KeyPair StatisticsKey() {
        auto res = Client().Post(kSecurityToken, "", "application/json");
        EXPECT_TRUE(res);
        if (!res) return {};
        Json::Value root = Parse(res->body);
        EXPECT_EQ(root["code"].asInt(), 0) << res->body;
        const std::string secret = root["data"]["accessSecretKey"].asString();
        EXPECT_GT(secret.size(), 8u);
        return {root["data"]["accessKey"].asString(), secret.substr(3, secret.size() - 8)};
    }

    std::unique_ptr<Service> service_;
    KeyPair account_, other_account_;
    std::string instance_, other_instance_;
};

TEST(SdkSignature, MatchesAnIndependentComputation) {
    const std::string styled = "{\n   \"sessionId\" : \"5f1c0d9e\"\n}\n";
    // printf '{\n   "sessionId" : "5f1c0d9e"\n}\n' | openssl dgst -sha256 -r
    EXPECT_EQ(Sha256Hex(styled), "040635bb963988b18764307c7bc44a22108c341ba450dbc924ba5a4acc8dd28c");
    // printf '1797472800000#%s' 040635bb963988b18764307c7bc44a22108c341ba450dbc924ba5a4acc8dd28c
    //   | openssl dgst -sha256 -hmac 'golden-secret' -r
    EXPECT_EQ(SdkRequestSignature("golden-secret", "1797472800000", styled),
              "7b82084586dfd7cdfd781fe79b28d08703a89963f7f0d8878a768dc21e371c41");
    // The same member written compactly is other bytes and so another signature:
    // printf '1797472800000#%s' "$(printf '{"sessionId":"5f1c0d9e"}' | openssl dgst -sha256 -r | cut -c1-64)"
    //   | openssl dgst -sha256 -hmac 'golden-secret' -r
    EXPECT_EQ(SdkRequestSignature("golden-secret", "1797472800000", "{\"sessionId\":\"5f1c0d9e\"}"),
              "56cbceb9a2ff63cdf5ef5b536ef68234109be409be5664ad205af6bb2c280870");
    // An empty key is a key: printf '' | openssl dgst -sha256 -hmac '' -r
    EXPECT_EQ(HmacSha256Hex("", ""), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");

    EXPECT_TRUE(SignatureEquals("ab12", "ab12"));
    EXPECT_FALSE(SignatureEquals("ab12", "AB12"));
    EXPECT_FALSE(SignatureEquals("ab12", "ab1"));
    EXPECT_FALSE(SignatureEquals("", ""));
}

TEST_F(SdkServiceTest, PhoneConnectHandsOutASessionAndThePhoneAddress) {
    Call call = Connect(instance_);
    Json::Value root = Answer(call);
    ASSERT_EQ(root["code"].asInt(), 0) << root;
    EXPECT_FALSE(root["msg"].asString().empty());
    const Json::Value& data = root["data"];
    EXPECT_EQ(data["instanceNo"].asString(), instance_);
    EXPECT_EQ(data["userId"].asString(), kUserId);
    EXPECT_EQ(data["streamInfo"]["webSocketDomain"].asString(), "127.0.0.1");
    EXPECT_EQ(data["streamInfo"]["webSocketPort"].asInt(), kPhonePort);
    // Times go out as decimal texts; the signature's expiry comes before the session's.
    ASSERT_TRUE(data["sessionSignExpireTime"].isString());
    ASSERT_TRUE(data["sessionExpireTime"].isString());
    EXPECT_GT(std::stoll(data["sessionSignExpireTime"].asString()), NowMs());
    EXPECT_LT(std::stoll(data["sessionSignExpireTime"].asString()), std::stoll(data["sessionExpireTime"].asString()));
    const Json::Value& lines = data["subStreamInfoList"];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["ispCode"].asString(), "CHINA_MOBILE");
    EXPECT_EQ(lines[1]["ispCode"].asString(), "CHINA_TELECOM");
    EXPECT_EQ(lines[2]["ispCode"].asString(), "CHINA_UNICOM");
    for (const auto& line : lines) {
        EXPECT_FALSE(line["label"].asString().empty());
        EXPECT_EQ(line["webSocketPort"].asInt(), kPhonePort);
    }
    EXPECT_TRUE(data["preemption"].isBool());
    EXPECT_TRUE(data["streamStrategyList"].isArray());

    // The emulated phone can look the session up to authenticate the client.
    auto session = service_->sdk().FindSession(data["sessionId"].asString());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->instance_no, instance_);
    EXPECT_EQ(session->user_id, kUserId);
    EXPECT_EQ(session->sdk_version, "1.7.0");
    EXPECT_FALSE(service_->sdk().SessionExpired(session->session_id));

    // The request log holds the exact bytes that were signed.
    auto seen = service_->requests_to(kPhoneConnect);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, call.body);
}

TEST_F(SdkServiceTest, PhoneAddressesFollowWhatTheEmulatedPhonesSet) {
    service_->sdk().SetPhoneEndpoint(instance_, {"127.0.0.1", 40200});
    service_->sdk().SetLineEndpoint(instance_, "CHINA_TELECOM", {"localhost", 40201});
    Json::Value data = Answer(Connect(instance_))["data"];
    EXPECT_EQ(data["streamInfo"]["webSocketPort"].asInt(), 40200);
    EXPECT_EQ(data["subStreamInfoList"][0]["webSocketPort"].asInt(), 40200);
    EXPECT_EQ(data["subStreamInfoList"][1]["webSocketDomain"].asString(), "localhost");
    EXPECT_EQ(data["subStreamInfoList"][1]["webSocketPort"].asInt(), 40201);

    // Without any address the instance has no phone to hand out.
    service_->sdk().SetDefaultPhoneEndpoint({});
    service_->sdk().SetPhoneEndpoint(instance_, {});
    Json::Value root = Answer(Connect(instance_));
    EXPECT_EQ(root["code"].asInt(), sdk_code::kInstanceOffline);
    EXPECT_FALSE(root["msg"].asString().empty());
}

TEST_F(SdkServiceTest, RefreshReplacesTheSessionEvenAfterItsSignatureExpired) {
    const std::string first = Answer(Connect(instance_))["data"]["sessionId"].asString();
    service_->sdk().ExpireSession(first);
    EXPECT_TRUE(service_->sdk().SessionExpired(first));

    Json::Value body(Json::objectValue);
    body["sessionId"] = first;
    Json::Value root = Answer(Signed(kRefreshSession, body));
    ASSERT_EQ(root["code"].asInt(), 0) << root;
    const std::string second = root["data"]["sessionId"].asString();
    EXPECT_NE(second, first);
    EXPECT_TRUE(root["data"]["sessionSignExpireTime"].isString());
    EXPECT_FALSE(service_->sdk().FindSession(first));
    ASSERT_TRUE(service_->sdk().FindSession(second));
    EXPECT_EQ(service_->sdk().FindSession(second)->instance_no, instance_);
    EXPECT_FALSE(service_->sdk().SessionExpired(second));

    // The old id is gone, and another key cannot refresh this key's session.
    EXPECT_EQ(Answer(Signed(kRefreshSession, body))["code"].asInt(), sdk_code::kUnknownSession);
    body["sessionId"] = second;
    Call other = Signed(kRefreshSession, body);
    other.key = other_account_;
    EXPECT_EQ(Answer(other)["code"].asInt(), sdk_code::kUnknownSession);
}

TEST_F(SdkServiceTest, GroupControlConnectsEachInstanceItCan) {
    const int64_t ts = NowMs();
    Json::Value body(Json::objectValue);
    body["userId"] = kUserId;
    body["instanceNos"].append(instance_);
    body["instanceNos"].append("CPH-NOT-THERE");
    body["instanceNos"].append(other_instance_);
    body["clientTicket"] = Ticket(kUserId, ts);
    Json::Value root = Answer(Signed(kGroupControl, body, ts));
    ASSERT_EQ(root["code"].asInt(), 0) << root;
    const Json::Value& data = root["data"];
    ASSERT_EQ(data["successList"].size(), 1u);
    EXPECT_EQ(data["successList"][0]["instanceNo"].asString(), instance_);
    EXPECT_FALSE(data["successList"][0]["gCtrlNodeNo"].asString().empty());
    EXPECT_TRUE(service_->sdk().FindSession(data["successList"][0]["sessionId"].asString()));
    ASSERT_EQ(data["failList"].size(), 2u);
    EXPECT_EQ(data["failList"][0]["instanceNo"].asString(), "CPH-NOT-THERE");
    EXPECT_EQ(data["failList"][0]["errorCode"].asInt(), sdk_code::kUnknownInstance);
    EXPECT_EQ(data["failList"][1]["instanceNo"].asString(), other_instance_);
    ASSERT_EQ(data["idcServerNodeList"].size(), 1u);
    EXPECT_EQ(data["idcServerNodeList"][0]["idcServerNodeNo"].asString(),
              data["successList"][0]["gCtrlNodeNo"].asString());

    // No phones: an empty answer, not a refusal.
    body["instanceNos"] = Json::Value(Json::arrayValue);
    root = Answer(Signed(kGroupControl, body, ts));
    EXPECT_EQ(root["code"].asInt(), 0);
    EXPECT_EQ(root["data"]["successList"].size(), 0u);
}

TEST_F(SdkServiceTest, ScreenshotAnswersAddressesThatServeThePicture) {
    Json::Value body(Json::objectValue);
    body["instanceNos"].append(instance_);
    body["instanceNos"].append(other_instance_);  // not this key's: no picture
    body["pictureQuality"] = 80;
    body["pictureScale"] = 50;
    body["pictureRotate"] = 0;
    body["intervalTime"] = 1000;
    Json::Value root = Answer(Signed(kScreenshot, body));
    ASSERT_EQ(root["code"].asInt(), 0) << root;
    ASSERT_TRUE(root["data"].isArray());
    ASSERT_EQ(root["data"].size(), 1u);
    EXPECT_EQ(root["data"][0]["instanceNo"].asString(), instance_);
    const std::string url = root["data"][0]["picUrl"].asString();
    const std::string prefix = service_->base_url();
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;

    auto before = Client().Get(url.substr(prefix.size()).c_str());
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, 404);
    service_->sdk().SetScreenshot(instance_, "\xff\xd8jpeg");
    auto after = Client().Get(url.substr(prefix.size()).c_str());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, "\xff\xd8jpeg");
    EXPECT_EQ(after->get_header_value("Content-Type"), "image/jpeg");

    body["pictureQuality"] = "80";
    EXPECT_EQ(Answer(Signed(kScreenshot, body))["code"].asInt(), sdk_code::kBadParameter);
}

TEST_F(SdkServiceTest, RequestsThatDoNotProveTheirSenderAreRefused) {
    const int64_t now = NowMs();
    struct Case {
        const char* what;
        std::function<void(Call&)> spoil;
        int code;
    };
    const Case cases[] = {
        {"bad secret", [](Call& c) { c.key.secret = "not-the-secret"; }, sdk_code::kBadSignature},
        {"unknown key", [](Call& c) { c.key.access_key = "AK-NOBODY"; }, sdk_code::kUnknownAccessKey},
        {"statistics key", [&](Call& c) { c.key = service_->sdk().statistics_key(); }, sdk_code::kUnknownAccessKey},
        {"stale", [](Call& c) { c.ts -= 10 * 60 * 1000; }, sdk_code::kRequestExpired},
        {"from the future", [](Call& c) { c.ts += 10 * 60 * 1000; }, sdk_code::kRequestExpired},
        {"altered body",
         [](Call& c) {
             c.signature = SdkRequestSignature(c.key.secret, std::to_string(c.ts), c.body);
             c.body.insert(c.body.size() - 2, " ");
         },
         sdk_code::kBadSignature},
        {"re-serialised body",
         [](Call& c) {
             c.signature = SdkRequestSignature(c.key.secret, std::to_string(c.ts), c.body);
             Json::StreamWriterBuilder w;
             w["indentation"] = "";
             c.body = Json::writeString(w, Parse(c.body));
         },
         sdk_code::kBadSignature},
        {"upper-case signature",
         [](Call& c) {
             c.signature = SdkRequestSignature(c.key.secret, std::to_string(c.ts), c.body);
             for (char& ch : c.signature) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         },
         sdk_code::kBadSignature},
        {"ticket of another user",
         [](Call& c) {
             Json::Value b = Parse(c.body);
             b["clientTicket"] = Ticket("u-other", c.ts);
             c.body = b.toStyledString();
         },
         sdk_code::kBadClientTicket},
        {"ticket of another moment",
         [](Call& c) {
             Json::Value b = Parse(c.body);
             b["clientTicket"] = Ticket(kUserId, c.ts - 1);
             c.body = b.toStyledString();
         },
         sdk_code::kBadClientTicket},
        {"ticket not Base64",
         [](Call& c) {
             Json::Value b = Parse(c.body);
             b["clientTicket"] = "not base64!";
             c.body = b.toStyledString();
         },
         sdk_code::kBadClientTicket},
        {"instance of another key", [&](Call& c) { c.body = ConnectBody(other_instance_, c.ts).toStyledString(); },
         sdk_code::kUnknownInstance},
        {"body not an object", [](Call& c) { c.body = "[1]"; }, sdk_code::kBadParameter},
    };
    for (const auto& c : cases) {
        Call call = Signed(kPhoneConnect, ConnectBody(instance_, now), now);
        c.spoil(call);
        Json::Value root = Answer(call);
        EXPECT_EQ(root["code"].asInt(), c.code) << c.what << ": " << root;
        EXPECT_FALSE(root["msg"].asString().empty()) << c.what;
        EXPECT_FALSE(root.isMember("data")) << c.what;
    }

    // Header lines missing, doubled or malformed.
    Call call = Connect(instance_);
    for (const char* name : {"Platform-Access-Key", "Platform-Request-DateTime", "Platform-Request-Signature"}) {
        httplib::Headers h = call.Headers();
        h.erase(name);
        auto res = Client().Post(kPhoneConnect, h, call.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(Parse(res->body)["code"].asInt(), sdk_code::kMissingAuth) << name;
        h = call.Headers();
        h.emplace(name, call.Headers().find(name)->second);
        res = Client().Post(kPhoneConnect, h, call.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(Parse(res->body)["code"].asInt(), sdk_code::kMissingAuth) << name << " twice";
    }
    httplib::Headers h = call.Headers();
    h.erase("Platform-Request-DateTime");
    h.emplace("Platform-Request-DateTime", "+" + std::to_string(call.ts));
    auto res = Client().Post(kPhoneConnect, h, call.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Parse(res->body)["code"].asInt(), sdk_code::kMissingAuth);

    // Not JSON by its content type; unknown paths and other methods.
    res = Client().Post(kPhoneConnect, call.Headers(), call.body, "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(Parse(res->body)["code"].asInt(), sdk_code::kBadParameter);
    res = Client().Post("/sdk/instance/nothing", call.Headers(), call.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = Client().Get(kPhoneConnect);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 405);

    // None of them opened a session.
    EXPECT_EQ(Answer(Connect(instance_))["code"].asInt(), 0);
}

Json::Value CollectBody() {
    Json::Value body(Json::objectValue);
    body["metricType"] = "STAT_INFO";
    body["collectTime"] = Json::Int64(NowMs());
    body["collectSource"] = "WINDOWS_SDK";
    body["collectType"] = "START_PLAY";
    body["businessType"] = "CLOUD_PHONE";
    Json::Value& data = body["data"];
    for (const char* key : {"sessionId", "instanceNo", "protocolType", "controlIp", "port", "errorCode", "sdkType",
                            "sdkVersion1", "sdkVersion2", "requestUrl", "responseBody", "appName"}) {
        data[key] = "";
    }
    for (const char* key : {"startPlayTime", "firstFrameTime", "endPlayTime", "reconnectCount", "reconnectStartTime",
                            "reconnectFailTime", "reconnectSuccessTime", "reconnectResult"}) {
        data[key] = 0;
    }
    body["osInfo"]["isPc"] = true;
    return body;
}

TEST_F(SdkServiceTest, StatisticsRequestsAreSignedWithTheHandedOutPair) {
    // The token request carries no signature and no body.
    const KeyPair stat = StatisticsKey();
    EXPECT_EQ(stat.access_key, service_->sdk().statistics_key().access_key);
    auto seen = service_->requests_to(kSecurityToken);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "");
    auto with_body = Client().Post(kSecurityToken, "{}", "application/json");
    ASSERT_TRUE(with_body);
    EXPECT_EQ(Parse(with_body->body)["code"].asInt(), sdk_code::kBadParameter);

    Call collect{kCollect, CollectBody().toStyledString(), stat, NowMs(), {}};
    Json::Value root = Answer(collect);
    EXPECT_EQ(root["code"].asInt(), 0) << root;
    ASSERT_EQ(service_->sdk().collected_messages().size(), 1u);
    EXPECT_EQ(service_->sdk().collected_messages()[0]["collectType"].asString(), "START_PLAY");

    Json::Value bad = CollectBody();
    bad["collectType"] = "start_play";
    EXPECT_EQ(Answer({kCollect, bad.toStyledString(), stat, NowMs(), {}})["code"].asInt(), sdk_code::kBadParameter);
    bad = CollectBody();
    bad["data"].removeMember("reconnectCount");
    EXPECT_EQ(Answer({kCollect, bad.toStyledString(), stat, NowMs(), {}})["code"].asInt(), sdk_code::kBadParameter);

    // The secret as handed out, untrimmed, is not the key; nor is an account key.
    auto token = Parse(Client().Post(kSecurityToken, "", "application/json")->body);
    collect.key.secret = token["data"]["accessSecretKey"].asString();
    EXPECT_EQ(Answer(collect)["code"].asInt(), sdk_code::kBadSignature);
    collect.key = account_;
    EXPECT_EQ(Answer(collect)["code"].asInt(), sdk_code::kUnknownAccessKey);
    EXPECT_EQ(service_->sdk().collected_messages().size(), 1u);

    // The log-report configuration names an upload address that takes the log.
    Json::Value body(Json::objectValue);
    body["instanceNo"] = instance_;
    body["sdkType"] = "WINDOWS_SDK";
    root = Answer({kLogReportConfig, body.toStyledString(), stat, NowMs(), {}});
    ASSERT_EQ(root["code"].asInt(), 0) << root;
    const std::string config_id = root["data"]["logReportConfigId"].asString();
    EXPECT_FALSE(config_id.empty());
    const Json::Value& upload = root["data"]["uploadConfig"];
    EXPECT_EQ(upload["method"].asString(), "PUT");
    httplib::Headers headers;
    for (const auto& h : upload["headers"]) headers.emplace(h["key"].asString(), h["value"].asString());
    const std::string path = upload["url"].asString().substr(service_->base_url().size());
    auto put = Client().Put(path.c_str(), headers, "log lines", "application/octet-stream");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    EXPECT_EQ(service_->sdk().uploaded_log(config_id + "/" + instance_).value_or(""), "log lines");
    put = Client().Put(path.c_str(), "other", "application/octet-stream");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 403);
    EXPECT_EQ(service_->sdk().uploaded_log(config_id + "/" + instance_).value_or(""), "log lines");

    body["instanceNo"] = "CPH-NOT-THERE";
    EXPECT_EQ(Answer({kLogReportConfig, body.toStyledString(), stat, NowMs(), {}})["code"].asInt(),
              sdk_code::kUnknownInstance);
}

TEST_F(SdkServiceTest, FailuresPlayOnDemandOnTheSdkPaths) {
    service_->InjectFailure(kPhoneConnect, Failure::HttpStatus(404));
    service_->InjectFailure(kPhoneConnect, Failure::HttpStatus(500));
    service_->InjectFailure(kPhoneConnect, Failure::ServiceCode(60103013, "会话已过期"));
    service_->InjectFailure(kPhoneConnect, Failure::RawBody("<html>junk"));
    service_->InjectFailure(kPhoneConnect, Failure::Delay(50));

    auto r = Send(Connect(instance_));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    r = Send(Connect(instance_));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    Json::Value root = Answer(Connect(instance_));
    EXPECT_EQ(root["code"].asInt(), 60103013);
    EXPECT_EQ(root["msg"].asString(), "会话已过期");
    r = Send(Connect(instance_));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "<html>junk");
    // The stall ends in a normal answer, then the queue is empty.
    EXPECT_EQ(Answer(Connect(instance_))["code"].asInt(), 0);
    EXPECT_EQ(Answer(Connect(instance_))["code"].asInt(), 0);
    EXPECT_EQ(service_->requests_to(kPhoneConnect).size(), 6u);

    // A failure on another path leaves this one alone; the statistics paths play them too.
    service_->InjectFailure(kSecurityToken, Failure::HttpStatus(500));
    EXPECT_EQ(Answer(Connect(instance_))["code"].asInt(), 0);
    r = Client().Post(kSecurityToken, "", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
}

TEST_F(SdkServiceTest, AStalledAnswerEndsWhenTheServiceStops) {
    service_->InjectFailure(kPhoneConnect, Failure::Delay(60 * 1000));
    const Call call = Connect(instance_);
    auto pending = std::async(std::launch::async, [&] { return Send(call); });
    while (service_->requests_to(kPhoneConnect).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    service_->Stop();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    pending.get();
}

TEST(SdkServiceData, ADataSetWithoutTheSectionServesNoKeys) {
    testsupport::ScratchDir dir;
    Options options;
    options.data_file = dir.Write("data.json", R"({"version": {"versionCode": 1}})");
    Service service(options);
    ASSERT_TRUE(service.Start());
    EXPECT_TRUE(service.sdk().account_keys().empty());
    httplib::Client client("127.0.0.1", service.port());
    const int64_t ts = NowMs();
    const Call call{kPhoneConnect, ConnectBody("CPH-DEV-0001", ts).toStyledString(), {"AK-DEV-7Q2M9X4C", "x"}, ts, {}};
    for (const auto& [path, headers, body] : {std::tuple{kPhoneConnect, call.Headers(), call.body},
                                              std::tuple{kCollect, call.Headers(), call.body},
                                              std::tuple{kSecurityToken, httplib::Headers{}, std::string()}}) {
        auto res = client.Post(path, headers, body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(Parse(res->body)["code"].asInt(), sdk_code::kUnknownAccessKey) << path;
    }

    // A section that is there but malformed stops the service from starting.
    options.data_file = dir.Write("bad.json", R"({"sdk": {"accessKeys": [{"accessKey": 7}]}})");
    EXPECT_FALSE(Service(options).Start());
}

TEST_F(SdkServiceTest, ServesOverHttpsWithAVerifiedCertificate) {
    const auto& pki = testsupport::TestPki::Get();
    Options options;
    options.cert_file = pki.cert_file;
    options.key_file = pki.key_file;
    StartService(options);
    ASSERT_EQ(service_->base_url().rfind("https://", 0), 0u);

    httplib::SSLClient client("localhost", service_->port());
    client.set_ca_cert_path(pki.ca_file.c_str());
    client.enable_server_certificate_verification(true);
    const Call call = Connect(instance_);
    auto res = client.Post(kPhoneConnect, call.Headers(), call.body, "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    Json::Value root = Parse(res->body);
    EXPECT_EQ(root["code"].asInt(), 0) << root;
    EXPECT_EQ(root["data"]["streamInfo"]["webSocketPort"].asInt(), kPhonePort);
}

}  // namespace
}  // namespace devservice
