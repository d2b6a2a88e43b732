#include "os/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "os/known_folders.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class DataProtectionTest : public ::testing::Test {
 protected:
  testsupport::ScratchDir temp_;
  os::ScopedKnownFolderOverride data_{os::KnownFolder::kLocalAppData, temp_.path()};
};

TEST_F(DataProtectionTest, RoundTripsUnderAPrivateKey) {
  for (std::string plain : {std::string(), std::string("token-123"), std::string("密码 with \0 byte", 18)}) {
    auto stored = os::ProtectText(plain);
    ASSERT_TRUE(stored);
    if (!plain.empty()) {
      EXPECT_EQ(stored->find(plain), std::string::npos);
    }
    EXPECT_TRUE(os::Base64Decode(*stored)) << "stored form is Base64 text";
    std::string back;
    EXPECT_EQ(os::UnprotectText(*stored, &back), os::UnprotectResult::kUnprotected);
    EXPECT_EQ(back, plain);
  }
  // Fresh nonce every time.
  EXPECT_NE(*os::ProtectText("same"), *os::ProtectText("same"));

  struct stat info {};
  ASSERT_EQ(stat((temp_.path() / "skylet-protect" / "user.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((temp_.path() / "skylet-protect").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DataProtectionTest, PlainValuesComeBackAsTheyAre) {
  for (const char* plain : {"", "plain-token", "YWJjZA==", "not base64!"}) {
    std::string back = "junk";
    EXPECT_EQ(os::UnprotectText(plain, &back), os::UnprotectResult::kNotProtected) << plain;
    EXPECT_EQ(back, plain);
  }
}

TEST_F(DataProtectionTest, AlteredOrForeignValuesFail) {
  std::string stored = *os::ProtectText("secret");
  std::string bytes = *os::Base64Decode(stored);
  bytes[bytes.size() - 20] ^= 1;
  std::string back = "junk";
  EXPECT_EQ(os::UnprotectText(os::Base64Encode(bytes), &back), os::UnprotectResult::kFailed);
  EXPECT_TRUE(back.empty());

  // Another user's (another folder's) key cannot read it.
  testsupport::ScratchDir other;
  os::ScopedKnownFolderOverride elsewhere(os::KnownFolder::kLocalAppData, other.path());
  EXPECT_EQ(os::UnprotectText(stored, &back), os::UnprotectResult::kFailed);
}

TEST_F(DataProtectionTest, NoFolderNoProtection) {
  // A data folder inside a regular file cannot hold a key.
  std::string file = (temp_.path() / "file").string();
  FILE* f = fopen(file.c_str(), "w");
  fclose(f);
  os::ScopedKnownFolderOverride broken(os::KnownFolder::kLocalAppData, fs::path(file) / "sub");
  EXPECT_FALSE(os::ProtectText("secret"));
}

TEST(Base64, KnownVectorsAndRejects) {
  EXPECT_EQ(os::Base64Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(os::Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(*os::Base64Decode("Zm8="), "fo");
  EXPECT_EQ(*os::Base64Decode("Zg=="), "f");
  EXPECT_EQ(*os::Base64Decode(""), "");
  for (const char* bad : {"Zm8", "Z=8=", "Zm9v!mFy", "====", "Zg=a"}) EXPECT_FALSE(os::Base64Decode(bad)) << bad;
}

}  // namespace
