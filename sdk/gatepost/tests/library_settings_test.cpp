#include "library_settings.h"

#include <filesystem>

#include "base/trust_store.h"

#include <gtest/gtest.h>

namespace gatepost {
namespace {

class StatKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStatKeysForTesting(); }
    void TearDown() override { ResetStatKeysForTesting(); }
};

TEST_F(StatKeysTest, SecretLosesTheServicePadding) {
    // 20 characters keep the 4th to the 15th; 3 to 7 characters lose only the first 3.
    EXPECT_EQ(UnpadStatSecret("abcDEFGHIJKLMNOvwxyz"), "DEFGHIJKLMNO");
    EXPECT_EQ(UnpadStatSecret("abcXYZ"), "XYZ");
    EXPECT_EQ(UnpadStatSecret("abcdefgh"), "");
    EXPECT_EQ(UnpadStatSecret("abc"), "");
    EXPECT_EQ(UnpadStatSecret("ab"), "");
    EXPECT_EQ(UnpadStatSecret(""), "");
}

TEST_F(StatKeysTest, FirstCompleteOfferWinsForTheProcess) {
    EXPECT_FALSE(StatKeys().Complete());
    EXPECT_TRUE(OfferStatKeys("ak-1", "abcDEFGHIJKLMNOvwxyz"));
    EXPECT_FALSE(OfferStatKeys("ak-2", "abcSECONDSECRETvwxyz"));
    StatKeyPair keys = StatKeys();
    EXPECT_EQ(keys.accessKey, "ak-1");
    EXPECT_EQ(keys.secret, "DEFGHIJKLMNO");
}

TEST_F(StatKeysTest, OffersWithoutAUsableSecretDoNotUseUpTheOnce) {
    EXPECT_FALSE(OfferStatKeys("ak-1", "abcdefgh"));  // pads an empty secret
    EXPECT_FALSE(OfferStatKeys("", "abcDEFGHIJKLMNOvwxyz"));
    EXPECT_FALSE(OfferStatKeys("ak-1", ""));
    EXPECT_FALSE(StatKeys().Complete());
    EXPECT_TRUE(OfferStatKeys("ak-3", "abcXYZ"));
    EXPECT_EQ(StatKeys().secret, "XYZ");
}

TEST(LibrarySettings, CaPathFallsBackToTheSystemBundle) {
    SetCaPathSetting("/tmp/test-ca.pem");
    EXPECT_EQ(CaPath(), "/tmp/test-ca.pem");
    SetCaPathSetting("");
    EXPECT_EQ(CaPath(), base::SystemCaBundle());
    EXPECT_TRUE(std::filesystem::exists(CaPath())) << CaPath();
}

}  // namespace
}  // namespace gatepost
