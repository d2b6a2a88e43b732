#include "os/profile_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "os/file_io.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) { ASSERT_TRUE(os::WriteFileAtomically(file_, text)); }
  std::string Read() {
    std::string text;
    EXPECT_EQ(os::ReadWholeFile(file_, &text), os::ReadStatus::kOk);
    return text;
  }

  testsupport::ScratchDir temp_;
  fs::path file_ = temp_.path() / "config.ini";
};

TEST_F(ProfileFileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", "sk"), "sk");
  EXPECT_EQ(os::GetProfileInt(file_, "CONFIG", "DisableTransparent", 0), 0);
  EXPECT_FALSE(os::ReadProfileValue(file_, "CONFIG", "CHANNEL"));
}

TEST_F(ProfileFileTest, ReadsLikeTheDesktopProfileFunctions) {
  Write("\xEF\xBB\xBF; comment line\r\n"
        "orphan=before any section\r\n"
        "[Other]\r\n"
        "CHANNEL=wrong\r\n"
        "  [ config ]  \r\n"
        "  channel  =  hw  \r\n"
        "CHANNEL=second\r\n"
        ";DisableTransparent=9\r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Empty=\r\n"
        "Num=12abc\r\n"
        "Neg= -7\r\n"
        "Word=abc\r\n"
        "Huge=99999999999\r\n"
        "NegHuge=-99999999999\r\n"
        "NoEquals\r\n"
        "[KEYCROSS]\r\n"
        "X=0.500000\r\n");
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", "sk"), "hw");
  EXPECT_EQ(os::GetProfileString(file_, "Config", "quoted", ""), "  spaced  ");
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "Single", ""), "x");
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "Empty", "dflt"), "");
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "orphan", "none"), "none");
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "NoEquals", "none"), "none");
  EXPECT_EQ(os::GetProfileString(file_, "keycross", "x", ""), "0.500000");
  EXPECT_EQ(os::GetProfileString(file_, "Missing", "X", "d"), "d");

  struct Case {
    const char* key;
    int fallback;
    int expected;
  } cases[] = {
      {"DisableTransparent", 5, 5},  // commented out: missing
      {"Empty", 3, 3},               {"Num", 0, 12},          {"Neg", 0, -7},
      {"Word", 4, 0},                {"Huge", 0, INT_MAX},    {"NegHuge", 0, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::GetProfileInt(file_, "CONFIG", c.key, c.fallback), c.expected) << c.key;
  }
}

TEST_F(ProfileFileTest, WritesNewFileSectionsAndKeys) {
  ASSERT_TRUE(os::WriteProfileString(file_, "CONFIG", "TOTAL_KEY", "2"));
  ASSERT_TRUE(os::WriteProfileString(file_, "KEYPRESS1", "X", "0.500000"));
  ASSERT_TRUE(os::WriteProfileString(file_, "CONFIG", "SHOW_TOOLBAR", "1"));
  ASSERT_TRUE(os::WriteProfileString(file_, "config", "total_key", "3"));
  EXPECT_EQ(Read(), "[CONFIG]\ntotal_key=3\nSHOW_TOOLBAR=1\n[KEYPRESS1]\nX=0.500000\n");
  EXPECT_EQ(os::GetProfileInt(file_, "CONFIG", "TOTAL_KEY", 0), 3);
}

TEST_F(ProfileFileTest, RewriteKeepsEverythingElse) {
  Write("; keep me\r\n[CONFIG]\r\nCHANNEL=sk\r\n\r\n[KEYCROSS]\r\nVALID=1\r\n");
  ASSERT_TRUE(os::WriteProfileString(file_, "CONFIG", "ENABLE_KEYPOSITION", "1"));
  ASSERT_TRUE(os::WriteProfileString(file_, "KEYCROSS", "VALID", "0"));
  EXPECT_EQ(Read(), "; keep me\r\n[CONFIG]\r\nCHANNEL=sk\r\nENABLE_KEYPOSITION=1\r\n\r\n[KEYCROSS]\r\nVALID=0\r\n");
}

TEST_F(ProfileFileTest, RefusesWhatCannotBeOneLine) {
  EXPECT_FALSE(os::WriteProfileString(file_, "CONFIG", "KEY", "a\nINJECTED=1"));
  EXPECT_FALSE(os::WriteProfileString(file_, "CONFIG", "A=B", "1"));
  EXPECT_FALSE(os::WriteProfileString(file_, "CON]FIG", "A", "1"));
  EXPECT_FALSE(os::WriteProfileString(file_, "", "A", "1"));
  EXPECT_FALSE(os::WriteProfileString(file_, "CONFIG", " ", "1"));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ProfileFileTest, UnwritableFolderFails) {
  EXPECT_FALSE(os::WriteProfileString(temp_.path() / "no" / "such" / "config.ini", "A", "B", "C"));
}

}  // namespace
