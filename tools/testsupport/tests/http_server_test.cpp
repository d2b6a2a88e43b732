#include "testsupport/http_server.h"
#include "testsupport/test_pki.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

void AddHello(HttpServer& s) {
    s.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hi", "text/plain");
    });
}

TEST(HttpServer, ServesPlainHttpOnLoopback) {
    HttpServer s;
    AddHello(s);
    s.Start();
    httplib::Client c("127.0.0.1", s.port());
    auto res = c.Get("/hello");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "hi");
    EXPECT_EQ(s.Url("/x"), "http://127.0.0.1:" + std::to_string(s.port()) + "/x");
}

TEST(HttpServer, HttpsVerifiesOnlyAgainstTheTestCa) {
    HttpServer s(HttpServer::Scheme::kHttps);
    AddHello(s);
    s.Start();
    for (bool right_ca : {true, false}) {
        httplib::SSLClient c("localhost", s.port());
        c.enable_server_certificate_verification(true);
        const auto& pki = TestPki::Get();
        c.set_ca_cert_path((right_ca ? pki.ca_file : pki.other_ca_file).c_str());
        auto res = c.Get("/hello");
        EXPECT_EQ(static_cast<bool>(res), right_ca);
        if (res) {
            EXPECT_EQ(res->body, "hi");
        }
    }
}

TEST(StallServer, AcceptsButNeverAnswersAndRefusedPortRefuses) {
    StallServer stall;
    httplib::Client c("127.0.0.1", stall.port());
    c.set_read_timeout(0, 200 * 1000);
    auto res = c.Get("/");
    EXPECT_FALSE(res);
    EXPECT_EQ(res.error(), httplib::Error::Read);
    EXPECT_EQ(stall.accepted(), 1);

    httplib::Client refused("127.0.0.1", RefusedPort());
    auto r2 = refused.Get("/");
    EXPECT_FALSE(r2);
    EXPECT_EQ(r2.error(), httplib::Error::Connection);
}

}  // namespace
}  // namespace testsupport
