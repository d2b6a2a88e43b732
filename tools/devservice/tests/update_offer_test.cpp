#include "devservice/update_offer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "devservice/service.h"
#include "testsupport/json_text.h"
#include "testsupport/scratch_dir.h"

namespace devservice {
namespace {

using testsupport::ReadAll;
using testsupport::ScratchDir;

bool Verifies(const std::filesystem::path& keyFile, const std::string& bytes, const std::string& signature) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(keyFile.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                       &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

class UpdateOfferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.Start());
        offer_.signerKey = dir_ / "signer.pem";
        offer_.marker = dir_ / "it's installed";
        const std::string command = "/usr/bin/openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" +
                                    offer_.signerKey.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    Json::Value CheckVersion() {
        auto res = httplib::Client("127.0.0.1", service_.port())
                       .Post("/api/app/version/check",
                             {{"Authorization", ""},
                              {"appVersion", "1.0.89"},
                              {"appSource", "1"},
                              {"channelCode", "sk"},
                              {"appDeviceId", "02-42-ac-11-00-02"}},
                             "{\"versionCode\":89}", "application/json");
        return res ? testsupport::ParseJsonOrFail(res->body) : Json::Value();
    }

    ScratchDir dir_;
    Service service_;
    UpdateOffer offer_;
};

TEST_F(UpdateOfferTest, TheCheckOffersASignedInstallerThatLeavesItsMarker) {
    offer_.versionCode = 93;
    offer_.version = "1.0.93";
    offer_.forceUpdate = 1;
    ASSERT_TRUE(OfferUpdate(service_, offer_));
    const Json::Value data = CheckVersion()["data"];
    EXPECT_EQ(data["versionCode"].asInt(), 93);
    EXPECT_EQ(data["version"].asString(), "1.0.93");
    EXPECT_EQ(data["forceUpdate"].asInt(), 1);
    EXPECT_EQ(data["content"].asString(), offer_.notes);
    const std::string key = data["fileUrl"].asString();
    const auto installer = service_.GetObject(key);
    const auto signature = service_.GetObject(key + ".sig");
    ASSERT_TRUE(installer && signature);
    EXPECT_TRUE(Verifies(offer_.signerKey, *installer, *signature));

    // The marker's path has a quote in it: the script still writes exactly there.
    const auto script = dir_.Write("setup.sh", *installer);
    ASSERT_EQ(std::system(("/bin/sh '" + script.string() + "'").c_str()), 0);
    EXPECT_EQ(ReadAll(offer_.marker), "installed 1.0.93\n");
}

TEST_F(UpdateOfferTest, FaultsSpoilTheDownloadOnDemand) {
    struct Case {
        const char* word;
        bool installerVerifies;
        bool hasSignature;
    };
    for (const Case& c : {Case{"tampered", false, true}, Case{"no-signature", true, false},
                          Case{"wrong-signature", false, true}, Case{"cut", true, true}}) {
        Service service;  // a fresh store each time: no object of the case before
        offer_.fault = *ParseUpdateFault(c.word);
        ASSERT_TRUE(OfferUpdate(service, offer_)) << c.word;
        const auto installer = service.GetObject(offer_.FileUrl());
        const auto signature = service.GetObject(offer_.FileUrl() + ".sig");
        ASSERT_TRUE(installer);
        EXPECT_EQ(signature.has_value(), c.hasSignature) << c.word;
        if (signature) {
            EXPECT_EQ(Verifies(offer_.signerKey, *installer, *signature), c.installerVerifies) << c.word;
        }
    }
    EXPECT_FALSE(ParseUpdateFault("broken"));

    offer_.signerKey = dir_ / "missing.pem";
    EXPECT_FALSE(OfferUpdate(service_, offer_));
}

TEST_F(UpdateOfferTest, APacedOfferIsABiggerInstallerSentAtItsPace) {
    offer_.paced = true;
    ASSERT_TRUE(OfferUpdate(service_, offer_));
    const auto installer = service_.GetObject(offer_.FileUrl());
    const auto signature = service_.GetObject(offer_.FileUrl() + ".sig");
    ASSERT_TRUE(installer && signature);
    EXPECT_GT(installer->size(), UpdateOffer::kPacedSize - 100);
    EXPECT_LE(installer->size(), UpdateOffer::kPacedSize);
    EXPECT_TRUE(Verifies(offer_.signerKey, *installer, *signature));
    const auto script = dir_.Write("setup.sh", *installer);
    ASSERT_EQ(std::system(("/bin/sh '" + script.string() + "'").c_str()), 0);
    EXPECT_EQ(ReadAll(offer_.marker), "installed 1.0.91\n");

    // Every byte arrives, in order, no faster than the pace.
    std::string bytes(400 << 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 251);
    httplib::Server server;
    server.Get("/installer", [&](const httplib::Request&, httplib::Response& res) { ServePaced(res, bytes, 1 << 20); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto started = std::chrono::steady_clock::now();
    auto res = httplib::Client("127.0.0.1", port).Get("/installer");
    const auto took = std::chrono::steady_clock::now() - started;
    server.stop();
    serving.join();
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->body == bytes);
    EXPECT_GE(took, std::chrono::milliseconds(330));  // 12 pauses of 31 ms after the first piece
}

}  // namespace
}  // namespace devservice
