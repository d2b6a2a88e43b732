#include "gatepost/gatepost.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "answers.h"
#include "base/log.h"
#include "library_settings.h"
#include "log_capture.h"
#include "pass_control.h"
#include "testsupport/http_server.h"
#include "testsupport/test_pki.h"

// The client against a real HTTPS server on loopback. The server checks every
// signature with its own code (OpenSSL called directly, not the library's
// routines) and answers as the service does.
namespace gatepost {
namespace {

using namespace std::chrono_literals;
using testsupport::HttpServer;

constexpr char kAccessKey[] = "ak-account";
constexpr char kSecret[] = "sk-account-secret";
constexpr char kStatKey[] = "ak-stat";
constexpr char kStatPaddedSecret[] = "padSTATSECRETtail5";  // the service pads 3 + 5 characters
constexpr char kStatSecret[] = "STATSECRET";
constexpr char kUserId[] = "10086";
constexpr char kSdkVersion[] = "1.7.0";

std::string HexOf(const unsigned char* bytes, unsigned int n) {
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
        snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// The service's own check of a request signature.
std::string ServiceSignature(const std::string& secret, const std::string& timestamp, const std::string& body) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(body.data(), body.size(), digest, &n, EVP_sha256(), nullptr);
    std::string text = timestamp + "#" + HexOf(digest, n);
    unsigned char mac[EVP_MAX_MD_SIZE];
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &n);
    return HexOf(mac, n);
}

std::string DecodeBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    out.resize(static_cast<size_t>(n));
    while (!out.empty() && out.back() == '\0') out.pop_back();  // padding bytes
    return out;
}

// One answer that reached the caller.
struct Delivery {
    std::string what;
    int result = 99;
    int httpCode = 0;
    int code = 0;
    std::string requestPath;
    std::string extra;
    void* user = nullptr;
    int32_t tid = 0;
    std::shared_ptr<void> record;
    std::string body;
};

class Recorder : public IGatepostNotic {
public:
    void OnPhoneConnectRsp(int r, int h, std::shared_ptr<PhoneConnectRsp> rsp, const char* e, void* u) override {
        Add("phone-connect", r, h, rsp, e, u);
    }
    void OnRefreshSessionRsp(int r, int h, std::shared_ptr<RefreshSessionRsp> rsp, const char* e, void* u) override {
        Add("refresh-session", r, h, rsp, e, u);
    }
    void OnSecurityTokenRsp(int r, int h, std::shared_ptr<SecurityTokenRsp> rsp, const char* e, void* u) override {
        Add("security-token", r, h, rsp, e, u);
    }
    void OnMessageCollectRsp(int r, int h, std::shared_ptr<MessageCollectRsp> rsp, const char* e, void* u) override {
        Add("collect", r, h, rsp, e, u);
    }
    void OnPhoneGroupControlConnectRsp(int r, int h, std::shared_ptr<PhoneGroupControlConnectRsp> rsp, const char* e,
                                       void* u) override {
        Add("group-control", r, h, rsp, e, u);
    }
    void OnScreenshotRsp(int r, int h, std::shared_ptr<ScreenshotRsp> rsp, const char* e, void* u) override {
        Add("screenshot", r, h, rsp, e, u);
    }
    void OnLogReportConfigRsp(int r, int h, std::shared_ptr<LogReportConfigRsp> rsp, const char* e, void* u) override {
        Add("log-config", r, h, rsp, e, u);
    }
    void OnHttpGetRsp(int r, int h, const char* body, int length, const char* e, void* u) override {
        Delivery d{"get", r, h, 0, "", e, u, base::GetTid(), nullptr, std::string(body, static_cast<size_t>(length))};
        Push(std::move(d));
    }
    size_t OnUploadReadData(const char*, char* buffer, size_t size, size_t count, void*) override {
        std::lock_guard lock(mu_);
        size_t n = std::min(size * count, upload_.size() - upload_at_);
        memcpy(buffer, upload_.data() + upload_at_, n);
        upload_at_ += n;
        return n;
    }
    void OnUploadFileRsp(int r, int h, const char* e, void* u) override {
        Push(Delivery{"upload", r, h, 0, "", e, u, base::GetTid(), nullptr, ""});
    }

    void SetUpload(std::string data) {
        std::lock_guard lock(mu_);
        upload_ = std::move(data);
        upload_at_ = 0;
    }

    // Waits until count answers arrived (at most 5 s) and returns them all.
    std::vector<Delivery> Wait(size_t count) {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, 5s, [&] { return got_.size() >= count; });
        return got_;
    }
    std::vector<Delivery> Got() {
        std::lock_guard lock(mu_);
        return got_;
    }
    Delivery Find(const std::string& what) {
        for (auto& d : Got())
            if (d.what == what) return d;
        return {};
    }

private:
    template <typename Rsp>
    void Add(const char* what, int r, int h, const std::shared_ptr<Rsp>& rsp, const char* e, void* u) {
        Push(Delivery{what, r, h, rsp->code, rsp->requestPath, e, u, base::GetTid(), rsp, ""});
    }
    void Push(Delivery d) {
        std::lock_guard lock(mu_);
        got_.push_back(std::move(d));
        cv_.notify_all();
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Delivery> got_;
    std::string upload_;
    size_t upload_at_ = 0;
};

// What the service saw of one request.
struct Seen {
    std::string path;
    std::string body;
    std::string accessKey;
    std::string timestamp;
    bool signatureOk = false;
    bool hadSignature = false;
};

class GatepostClient : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStatKeysForTesting();
        server_.server().Post(R"(/(apibase|statbase)/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req, res);
        });
        server_.server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("raw\0bytes", 9), "application/octet-stream");
        });
        server_.server().Put("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu_);
            uploaded_ = req.body;
            upload_header_ = req.get_header_value("X-Upload-Tag");
            res.status = 200;
        });
        server_.Start();
        IGatepost::SetCaPath(testsupport::TestPki::Get().ca_file.c_str());
        IGatepost::SetStatBaseUrl((server_.base_url() + "/statbase").c_str());
        client_ = IGatepost::Create();
        recorder_ = std::make_shared<Recorder>();
    }
    void TearDown() override {
        client_.reset();
        server_.Stop();
        IGatepost::SetCaPath(nullptr);
        IGatepost::SetStatBaseUrl(nullptr);
        ResetStatKeysForTesting();
    }

    int InitClient() {
        return client_->Init((server_.base_url() + "/apibase").c_str(), kUserId, kAccessKey, kSecret, kSdkVersion,
                             recorder_, 2000, 3000, true);
    }

    // The service: checks the key and the signature over the received bytes.
    void Serve(const httplib::Request& req, httplib::Response& res) {
        Seen seen;
        seen.path = req.path;
        seen.body = req.body;
        seen.accessKey = req.get_header_value("Platform-Access-Key");
        seen.timestamp = req.get_header_value("Platform-Request-DateTime");
        std::string signature = req.get_header_value("Platform-Request-Signature");
        seen.hadSignature = req.has_header("Platform-Request-Signature");
        const bool stat = req.path.rfind("/statbase/stat/", 0) == 0;
        const std::string secret = stat ? kStatSecret : kSecret;
        const std::string key = stat ? kStatKey : kAccessKey;
        seen.signatureOk = seen.accessKey == key && !signature.empty() &&
                           signature == ServiceSignature(secret, seen.timestamp, req.body);
        std::function<void()> hook;
        int forced_status = 0;
        std::string forced_body;
        {
            std::lock_guard lock(mu_);
            seen_.push_back(seen);
            hook = hook_;
            if (auto it = forced_status_.find(req.path); it != forced_status_.end()) forced_status = it->second;
            if (auto it = forced_body_.find(req.path); it != forced_body_.end()) forced_body = it->second;
        }
        if (hook) hook();
        if (forced_status || !forced_body.empty()) {
            res.status = forced_status ? forced_status : 200;
            res.set_content(forced_body.empty() ? R"({"code":0,"msg":"","data":{}})" : forced_body,
                            "application/json");
            return;
        }
        res.status = 200;
        if (req.get_header_value("Content-Type") != "application/json") {
            res.status = 415;
            return;
        }
        const std::string path = req.path.substr(req.path.find('/', 1));
        if (path == "/stat/message/security-token") {
            res.set_content(R"({"code":0,"msg":"ok","data":{"accessKey":")" + std::string(kStatKey) +
                                R"(","accessSecretKey":")" + kStatPaddedSecret + R"("}})",
                            "application/json");
            return;
        }
        if (!seen.signatureOk) {
            res.set_content(R"({"code":60100401,"msg":"signature mismatch","data":null})", "application/json");
            return;
        }
        if (path == "/sdk/instance/phone-connect") res.set_content(answers::kPhoneConnect, "application/json");
        if (path == "/sdk/instance/refresh-session") res.set_content(answers::kRefreshSession, "application/json");
        if (path == "/sdk/instance/phone-group-control-connect")
            res.set_content(answers::kGroupControl, "application/json");
        if (path == "/sdk/instance/screenshot") res.set_content(answers::kScreenshot, "application/json");
        if (path == "/stat/message/collect") res.set_content(answers::kMessageCollect, "application/json");
        if (path == "/stat/system/log-report-config") res.set_content(answers::kLogReportConfig, "application/json");
    }

    std::vector<Seen> SeenRequests() {
        std::lock_guard lock(mu_);
        return seen_;
    }

    HttpServer server_{HttpServer::Scheme::kHttps};
    std::shared_ptr<IGatepost> client_;
    std::shared_ptr<Recorder> recorder_;
    std::mutex mu_;
    std::vector<Seen> seen_;
    std::function<void()> hook_;
    std::map<std::string, int> forced_status_;       // path -> HTTP status to answer with
    std::map<std::string, std::string> forced_body_;  // path -> answer body
    std::string uploaded_;
    std::string upload_header_;
};

TEST_F(GatepostClient, EveryRequestIsSignedAcceptedAndAnsweredOnceOnTheFrameThread) {
    ASSERT_EQ(InitClient(), 0);
    IGatepost::SetStatMessageSecurityToken(kStatKey, kStatPaddedSecret);
    int tags[8];
    const char* phones[] = {"ins-1", "ins-2"};
    MessageCollect record;
    record.collectType = CollectType::FIRST_FRAME;
    recorder_->SetUpload("0123456789");

    ASSERT_EQ(client_->GetPhoneConnect("ins-001", "HD", "e0", &tags[0]), 0);
    ASSERT_EQ(client_->RefreshSession("sess-1", "e1", &tags[1]), 0);
    ASSERT_EQ(client_->PhoneGroupControlConnect(phones, 2, "e2", &tags[2]), 0);
    ASSERT_EQ(client_->Screenshot({80, 50, 0, 1000}, {"ins-1"}, "e3", &tags[3]), 0);
    ASSERT_EQ(client_->StatMessageCollect(record, "e4", &tags[4]), 0);
    ASSERT_EQ(client_->GetLogReportConfig("ins-001", "e5", &tags[5]), 0);
    ASSERT_EQ(client_->HttpGet(server_.Url("/plain").c_str(), "e6", &tags[6]), 0);
    ASSERT_EQ(client_->UploadFile(server_.Url("/upload").c_str(), 3000, {"X-Upload-Tag: t1"}, 10, "e7", &tags[7]),
              0);

    auto got = recorder_->Wait(8);
    std::this_thread::sleep_for(50ms);  // a duplicate answer would show up here
    got = recorder_->Got();
    ASSERT_EQ(got.size(), 8u);
    const std::pair<const char*, const char*> expected[] = {
        {"phone-connect", "/sdk/instance/phone-connect"},
        {"refresh-session", "/sdk/instance/refresh-session"},
        {"group-control", "/sdk/instance/phone-group-control-connect"},
        {"screenshot", "/sdk/instance/screenshot"},
        {"collect", "/stat/message/collect"},
        {"log-config", "/stat/system/log-report-config"},
        {"get", ""},
        {"upload", ""},
    };
    const int32_t frame_tid = got[0].tid;
    EXPECT_NE(frame_tid, base::GetTid());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].first);
        Delivery d = recorder_->Find(expected[i].first);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.httpCode, 200);
        EXPECT_EQ(d.code, 0);
        EXPECT_EQ(d.requestPath, expected[i].second);
        EXPECT_EQ(d.extra, "e" + std::to_string(i));
        EXPECT_EQ(d.user, &tags[i]);
        EXPECT_EQ(d.tid, frame_tid);
    }
    auto connect = std::static_pointer_cast<PhoneConnectRsp>(recorder_->Find("phone-connect").record);
    EXPECT_EQ(connect->sessionId, "sess-1");
    EXPECT_EQ(connect->streamInfo.webSocketPort, 8443);
    EXPECT_EQ(recorder_->Find("get").body, std::string("raw\0bytes", 9));
    {
        std::lock_guard lock(mu_);
        EXPECT_EQ(uploaded_, "0123456789");
        EXPECT_EQ(upload_header_, "t1");
    }

    auto seen = SeenRequests();
    ASSERT_EQ(seen.size(), 6u);
    for (const Seen& s : seen) EXPECT_TRUE(s.signatureOk) << s.path;
}

TEST_F(GatepostClient, OneTimestampForHeaderSignatureAndTicket) {
    ASSERT_EQ(InitClient(), 0);
    const char* phones[] = {"ins-1"};
    ASSERT_EQ(client_->GetPhoneConnect("ins-001", nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(client_->PhoneGroupControlConnect(phones, 1, nullptr, nullptr), 0);
    recorder_->Wait(2);
    auto seen = SeenRequests();
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.path);
        EXPECT_TRUE(s.signatureOk);
        Json::Value body;
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(s.body.data(), s.body.data() + s.body.size(), &body, nullptr));
        EXPECT_EQ(DecodeBase64(body["clientTicket"].asString()),
                  std::string(kUserId) + ",3," + kSdkVersion + "," + s.timestamp);
        EXPECT_FALSE(body.isMember("sdkStreamLevel"));
        // The body went out exactly as rendered: styled, with its closing line feed.
        EXPECT_EQ(s.body, body.toStyledString());
    }
}

TEST_F(GatepostClient, AWrongSecretIsRefusedByTheService) {
    ASSERT_EQ(InitClient(), 0);
    client_->SetAccessKey(kAccessKey, "not-the-secret");
    ASSERT_EQ(client_->GetPhoneConnect("ins-001", "", nullptr, nullptr), 0);
    auto got = recorder_->Wait(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].httpCode, 200);
    EXPECT_EQ(got[0].code, 60100401);
    ASSERT_EQ(SeenRequests().size(), 1u);
    EXPECT_FALSE(SeenRequests()[0].signatureOk);

    client_->SetAccessKey(kAccessKey, kSecret);
    ASSERT_EQ(client_->RefreshSession("sess-1", nullptr, nullptr), 0);
    got = recorder_->Wait(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].code, 0);
}

TEST_F(GatepostClient, StatisticsBeforeTheKeyPairAskForItOnce) {
    ASSERT_EQ(InitClient(), 0);
    LogCapture log;
    std::mutex gate_mu;
    std::condition_variable gate_cv;
    bool open = false;
    {
        // Hold the key-pair answer back until both statistics calls were made.
        std::lock_guard lock(mu_);
        hook_ = [&] {
            std::unique_lock gate(gate_mu);
            gate_cv.wait_for(gate, 5s, [&] { return open; });
        };
    }
    MessageCollect record;
    EXPECT_EQ(client_->StatMessageCollect(record, nullptr, nullptr), -1);
    EXPECT_EQ(client_->GetLogReportConfig("ins-001", nullptr, nullptr), -1);
    {
        std::lock_guard gate(gate_mu);
        open = true;
    }
    gate_cv.notify_all();
    auto got = recorder_->Wait(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, "security-token");
    EXPECT_EQ(got[0].code, 0);
    EXPECT_TRUE(log.Contains("[GATEPOST]MessageAccessKey or MessageAccessSecretKey is empty"));
    auto seen = SeenRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/statbase/stat/message/security-token");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_FALSE(seen[0].hadSignature);
    {
        std::lock_guard lock(mu_);
        hook_ = nullptr;
    }

    // The answer set the pair for the process: asking again sends nothing, and
    // statistics now go out signed with the unpadded secret.
    EXPECT_EQ(client_->GetStatMessageSecurityToken(nullptr, nullptr), 0);
    EXPECT_EQ(client_->StatMessageCollect(record, nullptr, nullptr), 0);
    got = recorder_->Wait(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].what, "collect");
    EXPECT_EQ(got[1].code, 0);
    EXPECT_EQ(SeenRequests().size(), 2u);
    EXPECT_FALSE(log.Contains(kStatPaddedSecret));
}

TEST_F(GatepostClient, FailuresStillAnswerWithADefaultRecord) {
    ASSERT_EQ(InitClient(), 0);
    LogCapture log;
    // An HTTP error status: result 0, the status, code -1, the path set.
    {
        std::lock_guard lock(mu_);
        forced_status_["/apibase/sdk/instance/refresh-session"] = 404;
    }
    ASSERT_EQ(client_->RefreshSession("sess-1", nullptr, nullptr), 0);
    auto got = recorder_->Wait(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, 0);
    EXPECT_EQ(got[0].httpCode, 404);
    EXPECT_EQ(got[0].code, -1);
    EXPECT_EQ(got[0].requestPath, "/sdk/instance/refresh-session");
    EXPECT_TRUE(log.Contains("/apibase/sdk/instance/refresh-session] get rescode[404]"));

    // An unreadable answer: the record keeps its defaults, and the line that reports
    // it quotes the answer, except for the key-pair answer, which holds a secret.
    {
        std::lock_guard lock(mu_);
        forced_body_["/apibase/sdk/instance/phone-connect"] = "<html>busy</html>";
        forced_body_["/statbase/stat/message/security-token"] = R"({"data":{"accessSecretKey":"padLEAKEDSECRETtail5"})";
    }
    ASSERT_EQ(client_->GetPhoneConnect("ins-001", "", nullptr, nullptr), 0);
    ASSERT_EQ(recorder_->Wait(2).size(), 2u);
    ASSERT_EQ(client_->GetStatMessageSecurityToken(nullptr, nullptr), 0);
    got = recorder_->Wait(3);
    ASSERT_EQ(got.size(), 3u);
    for (int i : {1, 2}) {
        EXPECT_EQ(got[i].result, 0);
        EXPECT_EQ(got[i].httpCode, 200);
        EXPECT_EQ(got[i].code, -1);
    }
    EXPECT_TRUE(log.Contains("/sdk/instance/phone-connect] Parse PhoneConnectRsp[<html>busy</html>] failed"));
    EXPECT_TRUE(log.Contains("/stat/message/security-token] Parse SecurityTokenRsp[] failed"));
    EXPECT_FALSE(log.Contains("LEAKEDSECRET"));
    EXPECT_FALSE(StatKeys().Complete());
}

TEST_F(GatepostClient, AnUploadUsesItsOwnTimeOut) {
    testsupport::StallServer stall;
    ASSERT_EQ(InitClient(), 0);  // 3000 ms for every other transfer
    recorder_->SetUpload("x");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(client_->UploadFile(stall.Url("/up").c_str(), 200, {}, 1, nullptr, nullptr), 0);
    auto got = recorder_->Wait(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, "upload");
    EXPECT_EQ(got[0].result, -2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(GatepostClient, TransferFailuresAndUntrustedServers) {
    // A refused connection.
    ASSERT_EQ(client_->Init(("https://127.0.0.1:" + std::to_string(testsupport::RefusedPort())).c_str(), kUserId,
                            kAccessKey, kSecret, kSdkVersion, recorder_, 2000, 3000, true),
              0);
    ASSERT_EQ(client_->GetPhoneConnect("ins-001", "", nullptr, nullptr), 0);
    auto got = recorder_->Wait(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, -2);
    EXPECT_EQ(got[0].code, -1);
    EXPECT_EQ(got[0].requestPath, "/sdk/instance/phone-connect");
    client_->UnInit();

    // A server whose certificate the configured authorities did not sign.
    IGatepost::SetCaPath(testsupport::TestPki::Get().other_ca_file.c_str());
    ASSERT_EQ(InitClient(), 0);
    ASSERT_EQ(client_->GetPhoneConnect("ins-001", "", nullptr, nullptr), 0);
    got = recorder_->Wait(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].result, -2);
    EXPECT_TRUE(SeenRequests().empty());
}

TEST_F(GatepostClient, LifeCycle) {
    // Nothing goes out before Init.
    EXPECT_EQ(client_->GetPhoneConnect("ins-001", "", nullptr, nullptr), -1);
    EXPECT_EQ(client_->HttpGet(server_.Url("/plain").c_str(), nullptr, nullptr), -1);
    // Required texts.
    EXPECT_EQ(client_->Init(nullptr, kUserId, kAccessKey, kSecret, kSdkVersion, recorder_, 2000, 3000, true), -1);
    ASSERT_EQ(InitClient(), 0);
    // A second Init keeps the first parameters.
    EXPECT_EQ(client_->Init("https://127.0.0.1:1", "other", "k", "s", "v", recorder_, 1, 1, true), -1);
    EXPECT_EQ(client_->HttpGet(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(client_->RefreshSession(nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(client_->RefreshSession("sess-1", nullptr, nullptr), 0);
    ASSERT_EQ(recorder_->Wait(1).size(), 1u);
    EXPECT_EQ(recorder_->Got()[0].code, 0);

    client_->UnInit();
    EXPECT_EQ(client_->RefreshSession("sess-1", nullptr, nullptr), -1);
    client_->UnInit();  // a second UnInit does nothing

    // Initialised again, it works again.
    ASSERT_EQ(InitClient(), 0);
    ASSERT_EQ(client_->RefreshSession("sess-1", nullptr, nullptr), 0);
    ASSERT_EQ(recorder_->Wait(2).size(), 2u);
}

TEST_F(GatepostClient, UnInitWithAStalledRequestReturnsPromptlyAndNothingFollows) {
    testsupport::StallServer stall;
    ASSERT_EQ(client_->Init(("http://127.0.0.1:" + std::to_string(stall.port())).c_str(), kUserId, kAccessKey,
                            kSecret, kSdkVersion, recorder_, 2000, 60000, true),
              0);
    ASSERT_EQ(client_->GetPhoneConnect("ins-001", "", nullptr, nullptr), 0);
    for (int i = 0; i < 200 && stall.accepted() == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(stall.accepted(), 1);

    auto start = std::chrono::steady_clock::now();
    client_->UnInit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(recorder_->Got().empty());
}

TEST_F(GatepostClient, DroppingTheLastReferenceStopsTheClient) {
    ASSERT_EQ(InitClient(), 0);
    std::weak_ptr<Recorder> watched = recorder_;
    ASSERT_EQ(client_->RefreshSession("sess-1", nullptr, nullptr), 0);
    ASSERT_EQ(recorder_->Wait(1).size(), 1u);
    client_.reset();
    recorder_.reset();
    // The callback object was let go: nothing holds it in a cycle.
    EXPECT_TRUE(watched.expired());
}

TEST_F(GatepostClient, StatisticsOnANotReadyObjectWarnAboutTheKeyPairFirst) {
    LogCapture log;
    MessageCollect record;
    EXPECT_EQ(client_->StatMessageCollect(record, nullptr, nullptr), -1);
    EXPECT_TRUE(log.Contains("[GATEPOST]MessageAccessKey or MessageAccessSecretKey is empty"));
    EXPECT_EQ(client_->GetLogReportConfig("ins-001", nullptr, nullptr), -1);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(SeenRequests().empty());  // only a ready object asks for the pair

    // With the pair known, a not-ready object still sends nothing and warns about nothing.
    IGatepost::SetStatMessageSecurityToken(kStatKey, kStatPaddedSecret);
    LogCapture later;
    EXPECT_EQ(client_->StatMessageCollect(record, nullptr, nullptr), -1);
    EXPECT_FALSE(later.Contains("MessageAccessKey or MessageAccessSecretKey is empty"));
}

// Holds a request between its set-up and its queueing until the test opens the gate.
struct QueueGate {
    std::mutex mu;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;
    static QueueGate& Get() {
        static QueueGate gate;
        return gate;
    }
    static void Pass() {
        auto& g = Get();
        std::unique_lock lock(g.mu);
        g.reached = true;
        g.cv.notify_all();
        g.cv.wait_for(lock, 5s, [&] { return g.open; });
    }
};

TEST_F(GatepostClient, ARequestRacingUnInitLetsItsHandleAndTheClientGo) {
    auto control = std::make_shared<CPassControl>();
    std::weak_ptr<CPassControl> watched = control;
    ASSERT_EQ(control->Init((server_.base_url() + "/apibase").c_str(), kUserId, kAccessKey, kSecret, kSdkVersion,
                            recorder_, 2000, 3000, true),
              0);
    auto& gate = QueueGate::Get();
    gate.reached = gate.open = false;
    SetQueueGateForTesting(&QueueGate::Pass);
    int result = 99;
    std::thread request([&] { result = control->RefreshSession("sess-1", nullptr, nullptr); });
    {
        std::unique_lock lock(gate.mu);
        ASSERT_TRUE(gate.cv.wait_for(lock, 5s, [&] { return gate.reached; }));
    }
    // The frame stops while the request waits: the request finds it refusing.
    control->UnInit();
    {
        std::lock_guard lock(gate.mu);
        gate.open = true;
    }
    gate.cv.notify_all();
    request.join();
    SetQueueGateForTesting(nullptr);
    EXPECT_EQ(result, -1);
    control.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(SeenRequests().empty());
}

}  // namespace
}  // namespace gatepost
