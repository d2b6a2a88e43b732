#include <gtest/gtest.h>

#include <future>

#include "core/net/curl_request.h"
#include "gatepost/gatepost.h"
#include "core/model/startup_tables.h"
#include "startup_forms.h"
#include "startup_test_env.h"
#include "testsupport/test_pki.h"

namespace {

// The SDK service client's answer to one plain GET.
class HttpGetAnswer : public gatepost::IGatepostNotic {
public:
    void OnHttpGetRsp(int result, int httpCode, const char*, int, const char*, void*) override {
        answer_.set_value(result == 0 ? httpCode : -1);
    }
    int Wait() {
        auto ready = answer_.get_future();
        return ready.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? ready.get() : -2;
    }

private:
    std::promise<int> answer_;
};

// What the SDK's service client gets for `url` with the library settings start-up made.
int SdkHttpGet(const std::string& url, const std::string& apiUrl) {
    auto client = gatepost::IGatepost::Create();
    auto answer = std::make_shared<HttpGetAnswer>();
    if (client->Init(apiUrl.c_str(), "u", "k", "s", "v", answer, 5000, 10000, true) != 0) return -3;
    if (client->HttpGet(url.c_str(), nullptr, nullptr) != 0) return -4;
    const int status = answer->Wait();
    client->UnInit();
    return status;
}

using startup_test::OnUi;
using startup_test::Registered;
using startup_test::WaitOnUi;

// The service over HTTPS with the test authority's certificate; config.ini names the
// authorities the program trusts.
class TrustedCaTest : public core_test::ConfigTest {
protected:
    void TearDown() override {
        main.reset();
        startup_test::AfterProgramRun();
        CurlRequest::SetSettings(saved);
        gatepost::IGatepost::SetCaPath(nullptr);
    }

    CurlRequest::Settings saved = CurlRequest::GetSettings();
    std::unique_ptr<MainThread> main;
};

TEST_F(TrustedCaTest, TheServiceIsReachedOnlyThroughTheConfiguredAuthority) {
    const testsupport::TestPki& pki = testsupport::TestPki::Get();
    devservice::Options options;
    options.cert_file = pki.cert_file;
    options.key_file = pki.key_file;
    devservice::Service service(options);
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(95);  // a successful check opens the update window

    struct Case {
        std::string caLine;
        bool reached;
    } cases[] = {
        {"CA_FILE=" + pki.ca_file.string() + "\n", true},
        {"CA_FILE=" + pki.other_ca_file.string() + "\n", false},
        {"", false},  // the system's store does not know the test authority
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caLine);
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nDB_KEY=" + startup_test::kDbKey + "\n" +
                       c.caLine);
        ConfigManager::ResetInstanceForTesting();
        main = std::make_unique<MainThread>(ProgramStartupOptions());
        ASSERT_TRUE(main->Start(nbase::MessageLoop::Type::kUI));
        const wchar_t* expected = c.reached ? window_class::UpdateForm : window_class::LoginForm;
        EXPECT_TRUE(WaitOnUi([&] { return Registered(expected) != nullptr; }));
        // The SDK's service client trusts the same authorities.
        EXPECT_EQ(SdkHttpGet(service.base_url() + "/static/probe.png", service.base_url()), c.reached ? 200 : -1);
        main.reset();
        startup_test::AfterProgramRun();
    }
    EXPECT_EQ(service.requests_to("/api/app/version/check").size(), 1u);
}

}  // namespace
