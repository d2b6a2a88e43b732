#include "devservice/service.h"
#include "devservice/storage_signature.h"
#include "testsupport/json_text.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <ctime>

namespace devservice {
namespace {

httplib::Headers CommonHeaders() {
    return {{"Authorization", ""}, {"appVersion", "1.0.89"}, {"appSource", "1"},
            {"channelCode", "sk"}, {"appDeviceId", "02-42-ac-11-00-02"}};
}

Json::Value Parse(const std::string& text) { return testsupport::ParseJsonOrFail(text); }

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service_.Start()); }
    httplib::Client Client() { return httplib::Client("127.0.0.1", service_.port()); }
    httplib::Result CheckVersion() {
        return Client().Post("/api/app/version/check", CommonHeaders(), "{\"versionCode\":89}", "application/json");
    }
    Service service_;
};

TEST(ServiceInstance, AnswersItsInstanceTextOnlyWhenGivenOne) {
    Options options;
    options.instance = "run-42";
    Service named(options);
    ASSERT_TRUE(named.Start());
    auto res = httplib::Client("127.0.0.1", named.port()).Get("/devservice/instance");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "run-42");

    Service unnamed;
    ASSERT_TRUE(unnamed.Start());
    res = httplib::Client("127.0.0.1", unnamed.port()).Get("/devservice/instance");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

TEST_F(ServiceTest, VersionCheckAnswersTheEnvelopeAndRecordsTheRequest) {
    service_.SetLatestVersionCode(91);
    auto res = CheckVersion();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    Json::Value root = Parse(res->body);
    EXPECT_EQ(root["code"].asInt(), 200);
    EXPECT_EQ(root["data"]["versionCode"].asInt(), 91);
    auto seen = service_.requests_to("/api/app/version/check");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "{\"versionCode\":89}");
    EXPECT_EQ(seen[0].Header("appdeviceid"), "02-42-ac-11-00-02");
}

TEST_F(ServiceTest, MissingCommonHeaderAndBadBodyAreRefused) {
    httplib::Headers h = CommonHeaders();
    h.erase("appSource");
    auto res = Client().Post("/api/app/version/check", h, "{\"versionCode\":89}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Parse(res->body)["code"].asInt(), 400);

    res = Client().Post("/api/app/version/check", CommonHeaders(), "{\"versionCode\":\"89\"}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Parse(res->body)["code"].asInt(), 400);
}

TEST_F(ServiceTest, FailuresPlayOnDemandInOrderThenStop) {
    service_.InjectFailure("/app/version/check", Failure::HttpStatus(500));
    service_.InjectFailure("/app/version/check", Failure::ServiceCode(401, "登录过期"));
    service_.InjectFailure("/app/version/check", Failure::RawBody("not json"));

    auto r1 = CheckVersion();
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->status, 500);
    auto r2 = CheckVersion();
    ASSERT_TRUE(r2);
    EXPECT_EQ(Parse(r2->body)["code"].asInt(), 401);
    EXPECT_EQ(Parse(r2->body)["msg"].asString(), "登录过期");
    auto r3 = CheckVersion();
    ASSERT_TRUE(r3);
    EXPECT_EQ(r3->body, "not json");
    auto r4 = CheckVersion();
    ASSERT_TRUE(r4);
    EXPECT_EQ(Parse(r4->body)["code"].asInt(), 200);
}

TEST(StorageSignature, MatchesAnIndependentComputation) {
    // printf 'PUT\n\napplication/octet-stream\nThu, 17 Dec 2026 02:00:00 GMT\nx-oss-security-token:tok\n/skylet-dev/files/a.txt'
    //   | openssl dgst -sha1 -hmac 'sekrit' -binary | base64
    std::string to_sign = StorageStringToSign("PUT", "", "application/octet-stream", "Thu, 17 Dec 2026 02:00:00 GMT",
                                              {{"x-oss-security-token", "tok"}}, "skylet-dev", "files/a.txt");
    EXPECT_EQ(StorageSignature("sekrit", to_sign), "x4PU4rk91cfhTaLnx7LN1USFl9A=");
    EXPECT_EQ(ParseHttpDate("Thu, 17 Dec 2026 02:00:00 GMT"), 1797472800);
    EXPECT_EQ(ParseHttpDate("17 Dec 2026"), -1);
}

std::string HttpDate(time_t t) {
    char buf[64];
    tm g{};
    gmtime_r(&t, &g);
    strftime(buf, sizeof(buf), "%a, %d %b %Y %H:%M:%S GMT", &g);
    return buf;
}

TEST_F(ServiceTest, StorageChecksTokenSignatureAndDate) {
    // Credentials from the API, as the client gets them.
    auto sts = Client().Get("/api/app/upload/getSts", CommonHeaders());
    ASSERT_TRUE(sts);
    Json::Value data = Parse(sts->body)["data"];
    const std::string host = data["bucket"].asString() + "." + data["host"].asString();

    auto put = [&](const std::string& secret, const std::string& token, time_t when) {
        std::string date = HttpDate(when);
        std::string sig = StorageSignature(
            secret, StorageStringToSign("PUT", "", "text/plain", date, {{"x-oss-security-token", token}},
                                        data["bucket"].asString(), "files/a b.txt"));
        httplib::Headers h{{"Host", host},
                           {"Date", date},
                           {"x-oss-security-token", token},
                           {"Authorization", "OSS " + data["accessKeyId"].asString() + ":" + sig}};
        return Client().Put("/files/a%20b.txt", h, "hello", "text/plain");
    };
    const std::string secret = data["accessKeySecret"].asString();
    const std::string token = data["securityToken"].asString();
    struct Case { std::string secret, token; time_t when; int status; };
    const time_t now = time(nullptr);
    const Case cases[] = {
        {"wrong", token, now, 403},
        {secret, "unknown-token", now, 403},
        {secret, token, now - 3600, 403},
        {secret, token, now, 200},
    };
    for (const auto& c : cases) {
        auto res = put(c.secret, c.token, c.when);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
    }
    EXPECT_EQ(service_.GetObject("files/a b.txt").value_or(""), "hello");
}

TEST(ServiceStoragePort, ServesTheBucketsUnderLocalhostOnAPortOfTheirOwn) {
    Options options;
    options.storage_port = 0;
    Service service(options);
    ASSERT_TRUE(service.Start());
    auto sts = httplib::Client("127.0.0.1", service.port()).Get("/api/app/upload/getSts", CommonHeaders());
    ASSERT_TRUE(sts);
    Json::Value data = testsupport::ParseJsonOrFail(sts->body)["data"];
    const std::string host = data["host"].asString();
    ASSERT_EQ(host.rfind("localhost:", 0), 0u) << host;
    const int port = std::atoi(host.substr(10).c_str());
    ASSERT_GT(port, 0);
    EXPECT_NE(port, service.port());

    const std::string date = HttpDate(time(nullptr));
    const std::string token = data["securityToken"].asString();
    const std::string sig =
        StorageSignature(data["accessKeySecret"].asString(),
                         StorageStringToSign("PUT", "", "image/png", date, {{"x-oss-security-token", token}},
                                             data["bucket"].asString(), "files/image/a.png"));
    httplib::Headers h{{"Host", data["bucket"].asString() + "." + host},
                       {"Date", date},
                       {"x-oss-security-token", token},
                       {"Authorization", "OSS " + data["accessKeyId"].asString() + ":" + sig}};
    auto res = httplib::Client("127.0.0.1", port).Put("/files/image/a.png", h, "png", "image/png");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(service.GetObject("files/image/a.png").value_or(""), "png");

    // Avatars are public-read, as a client showing a profile picture loads them; nothing
    // else is readable without a signature.
    service.PutObject("files/apk/20261224/b.apk", "apk");
    struct Read {
        const char* path;
        int status;
        const char* body;
    } reads[] = {{"/files/image/a.png", 200, "png"},
                 {"/files/image/missing.png", 404, nullptr},
                 {"/files/apk/20261224/b.apk", 403, nullptr}};
    httplib::Client anonymous("127.0.0.1", port);
    for (const Read& r : reads) {
        auto got = anonymous.Get(r.path, httplib::Headers{{"Host", data["bucket"].asString() + "." + host}});
        ASSERT_TRUE(got) << r.path;
        EXPECT_EQ(got->status, r.status) << r.path;
        if (r.body) {
            EXPECT_EQ(got->body, r.body) << r.path;
        }
    }
}

}  // namespace
}  // namespace devservice
