#include "objstore/oss_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "devservice/service.h"
#include "testsupport/test_pki.h"

namespace objstore {
namespace {

class OssClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        devservice::Options o;
        o.cert_file = testsupport::TestPki::Get().cert_file;
        o.key_file = testsupport::TestPki::Get().key_file;
        service_ = std::make_unique<devservice::Service>(o);
        ASSERT_TRUE(service_->Start());
        creds_ = service_->IssueCredentials();
    }

    ClientConfiguration Config(const std::filesystem::path& ca = testsupport::TestPki::Get().ca_file) {
        ClientConfiguration c;
        c.caFile = ca;
        c.connectTo = "127.0.0.1:" + std::to_string(service_->port());
        return c;
    }

    OssClient Client(std::string secret = "", ClientConfiguration config = {}) {
        if (config.connectTo.empty()) config = Config();
        return OssClient("https://" + creds_.host, creds_.access_key_id,
                         secret.empty() ? creds_.access_key_secret : secret, creds_.security_token, config);
    }

    std::unique_ptr<devservice::Service> service_;
    devservice::StorageCredentials creds_;
};

TEST_F(OssClientTest, UploadThenDownloadOverVerifiedTlsWithMonotoneProgress) {
    std::string payload(3 << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 31 + 7);
    OssClient client = Client();

    PutObjectRequest put(creds_.bucket, "files/apk/20261217/中文 name.bin",
                         std::make_shared<std::istringstream>(payload));
    std::vector<int64_t> seen;
    put.progress = [&](uint64_t, int64_t done, int64_t total) {
        EXPECT_EQ(total, static_cast<int64_t>(payload.size()));
        seen.push_back(done);
    };
    Outcome up = client.PutObject(put);
    ASSERT_TRUE(up.isSuccess()) << up.error().code << " " << up.error().message;
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), static_cast<int64_t>(payload.size()));
    EXPECT_EQ(service_->GetObject("files/apk/20261217/中文 name.bin"), payload);

    GetObjectRequest get(creds_.bucket, "files/apk/20261217/中文 name.bin");
    auto out = std::make_shared<std::stringstream>();
    get.responseStreamFactory = [&] { return out; };
    Outcome down = client.GetObject(get);
    ASSERT_TRUE(down.isSuccess()) << down.error().code;
    EXPECT_EQ(out->str(), payload);
}

TEST_F(OssClientTest, FailuresCarryTheStoreErrorAndTouchNoFile) {
    struct Case {
        const char* name;
        std::string secret;
        bool wrong_ca;
        std::string key;
        std::string code;
    };
    service_->PutObject("present", "x");
    const Case cases[] = {
        {"wrong secret", "not-the-secret", false, "present", "SignatureDoesNotMatch"},
        {"missing object", "", false, "absent", "NoSuchKey"},
        {"untrusted server", "", true, "present", "NetworkError"},
    };
    for (const auto& c : cases) {
        ClientConfiguration config = Config(c.wrong_ca ? testsupport::TestPki::Get().other_ca_file
                                                       : testsupport::TestPki::Get().ca_file);
        OssClient client = Client(c.secret, config);
        GetObjectRequest get(creds_.bucket, c.key);
        bool opened = false;
        get.responseStreamFactory = [&] {
            opened = true;
            return std::make_shared<std::stringstream>();
        };
        Outcome o = client.GetObject(get);
        EXPECT_FALSE(o.isSuccess()) << c.name;
        EXPECT_EQ(o.error().code, c.code) << c.name;
        EXPECT_FALSE(opened) << c.name;
    }
}

TEST_F(OssClientTest, DisablingAbortsARunningUploadAndLaterRequests) {
    OssClient client = Client();
    std::string big(64 << 20, 'a');
    PutObjectRequest put(creds_.bucket, "big", std::make_shared<std::istringstream>(big));
    std::atomic<bool> started{false};
    put.progress = [&](uint64_t, int64_t, int64_t) { started = true; };
    std::thread canceller([&] {
        while (!started) std::this_thread::yield();
        client.DisableRequest();
    });
    Outcome o = client.PutObject(put);
    canceller.join();
    EXPECT_FALSE(o.isSuccess());
    EXPECT_EQ(o.error().code, "RequestCancelled");
    EXPECT_FALSE(service_->GetObject("big").has_value());

    PutObjectRequest again(creds_.bucket, "small", std::make_shared<std::istringstream>("x"));
    EXPECT_EQ(client.PutObject(again).error().code, "RequestCancelled");
    client.EnableRequest();
    EXPECT_TRUE(client.PutObject(again).isSuccess());
}

TEST(OssClient, ObjectUrlEncodesTheKeyAndIgnoresTheScheme) {
    OssClient a("https://oss.example.test", "id", "s", "t");
    OssClient b("oss.example.test/", "id", "s", "t");
    EXPECT_EQ(a.ObjectUrl("bk", "files/a b+c.txt"), "https://bk.oss.example.test/files/a%20b%2Bc.txt");
    EXPECT_EQ(a.ObjectUrl("bk", "k"), b.ObjectUrl("bk", "k"));
}

}  // namespace
}  // namespace objstore
