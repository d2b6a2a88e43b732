#include <gtest/gtest.h>

#include "core/curl_request.h"
#include "core/startup_tables.h"
#include "startup_forms.h"
#include "startup_test_env.h"
#include "testsupport/test_pki.h"

namespace {

using startup_test::OnUi;
using startup_test::Registered;
using startup_test::WaitOnUi;

// The service over HTTPS with the test authority's certificate; config.ini names the
// authorities the program trusts.
class TrustedCaTest : public core_test::ConfigTest {
protected:
    void TearDown() override {
        main.reset();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        CurlRequest::SetSettings(saved);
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
        main.reset();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
    }
    EXPECT_EQ(service.requests_to("/api/app/version/check").size(), 1u);
}

}  // namespace
