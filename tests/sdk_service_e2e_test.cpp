// gatepost against the local SDK service: every request is signed by the client library and
// checked by the service's own, separately written verifier.
#include <gatepost/gatepost.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "devservice/service.h"
#include "testsupport/test_pki.h"

namespace {

constexpr const char* kAccessKey = "AK-DEV-7Q2M9X4C";
constexpr const char* kSecret = "dev-secret-5b8e1f0a9c3d47e2b6a4";

// Collects the answers of one client object; waits for them with a deadline.
class Answers : public gatepost::IGatepostNotic {
public:
    void OnPhoneConnectRsp(int result, int http, std::shared_ptr<gatepost::PhoneConnectRsp> rsp, const char*,
                           void*) override {
        Add([&] { connect.push_back({result, http, rsp}); });
    }
    void OnRefreshSessionRsp(int result, int http, std::shared_ptr<gatepost::RefreshSessionRsp> rsp, const char*,
                             void*) override {
        Add([&] { refresh.push_back({result, http, rsp}); });
    }
    void OnSecurityTokenRsp(int result, int http, std::shared_ptr<gatepost::SecurityTokenRsp> rsp, const char*,
                            void*) override {
        Add([&] { token.push_back({result, http, rsp}); });
    }
    void OnMessageCollectRsp(int result, int http, std::shared_ptr<gatepost::MessageCollectRsp> rsp, const char*,
                             void*) override {
        Add([&] { collect.push_back({result, http, rsp}); });
    }

    void OnPhoneGroupControlConnectRsp(int result, int http, std::shared_ptr<gatepost::PhoneGroupControlConnectRsp> rsp,
                                       const char*, void*) override {
        Add([&] { group.push_back({result, http, rsp}); });
    }
    void OnScreenshotRsp(int result, int http, std::shared_ptr<gatepost::ScreenshotRsp> rsp, const char*,
                         void*) override {
        Add([&] { screenshot.push_back({result, http, rsp}); });
    }
    void OnLogReportConfigRsp(int result, int http, std::shared_ptr<gatepost::LogReportConfigRsp> rsp, const char*,
                              void*) override {
        Add([&] { log_config.push_back({result, http, rsp}); });
    }

    template <class T>
    struct Answer {
        int result;
        int http;
        std::shared_ptr<T> rsp;
    };
    std::vector<Answer<gatepost::PhoneConnectRsp>> connect;
    std::vector<Answer<gatepost::RefreshSessionRsp>> refresh;
    std::vector<Answer<gatepost::SecurityTokenRsp>> token;
    std::vector<Answer<gatepost::MessageCollectRsp>> collect;
    std::vector<Answer<gatepost::PhoneGroupControlConnectRsp>> group;
    std::vector<Answer<gatepost::ScreenshotRsp>> screenshot;
    std::vector<Answer<gatepost::LogReportConfigRsp>> log_config;

    bool WaitFor(int total) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, std::chrono::seconds(10), [&] { return count_ >= total; });
    }

private:
    template <class F>
    void Add(F f) {
        std::lock_guard l(mu_);
        f();
        ++count_;
        cv_.notify_all();
    }
    std::mutex mu_;
    std::condition_variable cv_;
    int count_ = 0;
};

class SdkServiceE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // The statistics key pair is the process's, not the client object's: one that an
        // earlier test took from its own service would be kept (a set pair is not asked for
        // again) and would sign this test's statistics requests for the wrong service.
        gatepost::IGatepost::ForgetStatMessageSecurityToken();
        devservice::Options o;
        o.cert_file = testsupport::TestPki::Get().cert_file;
        o.key_file = testsupport::TestPki::Get().key_file;
        o.sdk.phone = {"127.0.0.1", 30001};
        service_ = std::make_unique<devservice::Service>(o);
        ASSERT_TRUE(service_->Start());
        gatepost::IGatepost::SetCaPath(testsupport::TestPki::Get().ca_file.c_str());
        gatepost::IGatepost::SetStatBaseUrl(service_->base_url().c_str());
        answers_ = std::make_shared<Answers>();
        client_ = gatepost::IGatepost::Create();
    }
    void TearDown() override {
        if (client_) client_->UnInit();
        gatepost::IGatepost::ForgetStatMessageSecurityToken();
    }
    int Init(const char* secret) {
        return client_->Init(service_->base_url().c_str(), "10001", kAccessKey, secret, "1.0.0", answers_, 5000, 5000,
                             true);
    }

    std::unique_ptr<devservice::Service> service_;
    std::shared_ptr<Answers> answers_;
    std::shared_ptr<gatepost::IGatepost> client_;
};

TEST_F(SdkServiceE2E, ConnectThenRefreshAreSignedAndAccepted) {
    ASSERT_EQ(Init(kSecret), 0);
    ASSERT_EQ(client_->GetPhoneConnect("CPH-DEV-0001", "", "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(1));
    const auto& c = answers_->connect.at(0);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(c.http, 200);
    ASSERT_TRUE(c.rsp);
    EXPECT_EQ(c.rsp->code, 0) << c.rsp->msg;
    EXPECT_FALSE(c.rsp->sessionId.empty());
    EXPECT_EQ(c.rsp->streamInfo.webSocketPort, 30001);
    EXPECT_EQ(c.rsp->subStreamInfoList.size(), 3u);
    EXPECT_TRUE(service_->sdk().FindSession(c.rsp->sessionId).has_value());

    ASSERT_EQ(client_->RefreshSession(c.rsp->sessionId.c_str(), "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(2));
    const auto& r = answers_->refresh.at(0);
    ASSERT_TRUE(r.rsp);
    EXPECT_EQ(r.rsp->code, 0) << r.rsp->msg;
    EXPECT_FALSE(r.rsp->sessionId.empty());
    EXPECT_NE(r.rsp->sessionId, c.rsp->sessionId);
}

TEST_F(SdkServiceE2E, GroupControlScreenshotAndLogConfigAreSignedAndAccepted) {
    ASSERT_EQ(Init(kSecret), 0);
    const char* phones[] = {"CPH-DEV-0001", "CPH-DEV-0002"};
    ASSERT_EQ(client_->PhoneGroupControlConnect(phones, 2, "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(1));
    ASSERT_EQ(client_->Screenshot(gatepost::ScreenshotReq{}, {"CPH-DEV-0001"}, "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(2));
    // The log-report configuration comes from the statistics service, signed with its key pair.
    ASSERT_EQ(client_->GetStatMessageSecurityToken("", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(3));
    const auto& t = answers_->token.at(0);
    ASSERT_TRUE(t.rsp);
    gatepost::IGatepost::SetStatMessageSecurityToken(t.rsp->accessKey.c_str(), t.rsp->accessSecretKey.c_str());
    ASSERT_EQ(client_->GetLogReportConfig("CPH-DEV-0001", "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(4));

    const auto& g = answers_->group.at(0);
    ASSERT_TRUE(g.rsp);
    EXPECT_EQ(g.rsp->code, 0) << g.rsp->msg;
    EXPECT_EQ(g.rsp->successList.size(), 2u);
    const auto& s = answers_->screenshot.at(0);
    ASSERT_TRUE(s.rsp);
    EXPECT_EQ(s.rsp->code, 0) << s.rsp->msg;
    ASSERT_EQ(s.rsp->data.size(), 1u);
    EXPECT_STREQ(s.rsp->data[0].instanceNo, "CPH-DEV-0001");
    const auto& l = answers_->log_config.at(0);
    ASSERT_TRUE(l.rsp);
    EXPECT_EQ(l.rsp->code, 0) << l.rsp->msg;
    EXPECT_FALSE(l.rsp->logReportConfigId.empty());
}

TEST_F(SdkServiceE2E, AWrongSecretIsRefusedByTheService) {
    ASSERT_EQ(Init("not-the-secret"), 0);
    ASSERT_EQ(client_->GetPhoneConnect("CPH-DEV-0001", "", "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(1));
    const auto& c = answers_->connect.at(0);
    ASSERT_EQ(c.result, 0);
    ASSERT_TRUE(c.rsp);
    EXPECT_NE(c.rsp->code, 0);
    EXPECT_TRUE(c.rsp->sessionId.empty());
}

TEST_F(SdkServiceE2E, StatisticsFetchTheKeyPairOnceThenCollect) {
    ASSERT_EQ(Init(kSecret), 0);
    gatepost::MessageCollect record;
    record.instanceNo = "CPH-DEV-0001";
    record.sessionId = "s";
    record.collectTime = 1;
    // Without the key pair the record is refused and one key-pair request goes out.
    EXPECT_EQ(client_->StatMessageCollect(record, "", nullptr), -1);
    EXPECT_EQ(client_->StatMessageCollect(record, "", nullptr), -1);
    ASSERT_TRUE(answers_->WaitFor(1));
    ASSERT_EQ(answers_->token.size(), 1u);
    const auto& t = answers_->token.at(0);
    ASSERT_TRUE(t.rsp);
    ASSERT_EQ(t.rsp->code, 0);
    EXPECT_EQ(service_->requests_to("/stat/message/security-token").size(), 1u);

    gatepost::IGatepost::SetStatMessageSecurityToken(t.rsp->accessKey.c_str(), t.rsp->accessSecretKey.c_str());
    ASSERT_EQ(client_->StatMessageCollect(record, "", nullptr), 0);
    ASSERT_TRUE(answers_->WaitFor(2));
    ASSERT_TRUE(answers_->collect.at(0).rsp);
    EXPECT_EQ(answers_->collect.at(0).rsp->code, 0) << answers_->collect.at(0).rsp->msg;
    EXPECT_EQ(service_->sdk().collected_messages().size(), 1u);
}

}  // namespace
