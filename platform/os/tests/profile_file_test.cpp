#include "os/profile_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "os/file_io.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Counts how often files named `name` in a folder are opened, as the kernel reports it.
class OpenCounter {
 public:
  OpenCounter(const fs::path& folder, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Closes are watched too: the kernel folds a repeated event into one unless another
    // comes between.
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~OpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  bool ok() const { return fd_ >= 0; }

  // The opens seen since the last call.
  int Take() {
    int opens = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        if ((event->mask & IN_OPEN) && event->len > 0 && name_ == event->name) ++opens;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return opens;
  }

 private:
  std::string name_;
  int fd_ = -1;
};

// Every warning logged while it exists.
class LoggedWarnings {
 public:
  LoggedWarnings() {
    base::IBaseLogInterface::GetLogInstance()->SetSink([this](int level, int, const std::string& text) {
      if (level >= 40) lines_.push_back(text);
    });
  }
  ~LoggedWarnings() { base::IBaseLogInterface::GetLogInstance()->SetSink({}); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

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

TEST_F(ProfileFileTest, WritesSeveralKeysInOneReplaceOrNone) {
    Write("; keep me\r\n[CONFIG]\r\nCHANNEL=sk\r\nTOTAL_KEY=3\r\n[KEYPRESS3]\r\nID=3\r\n[Other]\r\nA=1\r\n");
    const std::string before = Read();
    // One entry that cannot be written spoils the whole batch, wherever it stands.
    EXPECT_FALSE(os::WriteProfileStrings(file_, {{"CONFIG", "TOTAL_KEY", "1"}, {"KEYPRESS1", "X", "0.5\nY=9"}}));
    EXPECT_EQ(Read(), before);

    ASSERT_TRUE(os::WriteProfileStrings(file_, {{"CONFIG", "TOTAL_KEY", "1"},
                                                {"KEYPRESS1", "ID", "1"},
                                                {"KEYPRESS1", "X", "0.500000"},
                                                {"keycross", "VALID", "0"},
                                                {"Other", "B", "2"}}));
    EXPECT_EQ(Read(),
              "; keep me\r\n[CONFIG]\r\nCHANNEL=sk\r\nTOTAL_KEY=1\r\n[KEYPRESS3]\r\nID=3\r\n[Other]\r\nA=1\r\nB=2\r\n"
              "[KEYPRESS1]\r\nID=1\r\nX=0.500000\r\n[keycross]\r\nVALID=0\r\n");
    EXPECT_EQ(os::GetProfileString(file_, "KEYPRESS1", "X", ""), "0.500000");
    EXPECT_FALSE(os::WriteProfileStrings(temp_.path() / "no" / "such" / "config.ini", {{"A", "B", "C"}}));
}

// Start-up asks for about two hundred keys; the file is opened once, and again only after
// it has changed on disk (by this process or another).
TEST_F(ProfileFileTest, ReadsTheFileOncePerChange) {
  Write("[CONFIG]\nCHANNEL=hw\nTOTAL_KEY=2\n");
  // A file changed within the current clock tick is read again on the next look; this one
  // has settled, as config.ini has when the program starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  OpenCounter opens(temp_.path(), "config.ini");
  ASSERT_TRUE(opens.ok());
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", ""), "hw");
    ASSERT_EQ(os::GetProfileInt(file_, "CONFIG", "TOTAL_KEY", 0), 2);
  }
  EXPECT_LE(opens.Take(), 1);

  // Written through the same reader: the new value is seen without reading the file back.
  ASSERT_TRUE(os::WriteProfileString(file_, "CONFIG", "TOTAL_KEY", "3"));
  opens.Take();
  EXPECT_EQ(os::GetProfileInt(file_, "CONFIG", "TOTAL_KEY", 0), 3);
  EXPECT_EQ(opens.Take(), 0);

  // Replaced by someone else with a different size: read anew.
  Write("[CONFIG]\nCHANNEL=other\n");
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", ""), "other");
  EXPECT_EQ(os::GetProfileInt(file_, "CONFIG", "TOTAL_KEY", 7), 7);

  // Rewritten in place by someone else at once, with the same size: the file's times may not
  // have moved on, yet the new value is read.
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << "[CONFIG]\nCHANNEL=again\n";
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", ""), "again");
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << "[CONFIG]\nCHANNEL=AGAIN\n";
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", ""), "AGAIN");

  // Gone: nothing is remembered.
  fs::remove(file_);
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", "sk"), "sk");
}

// An oversized file is read up to the cap; what lies beyond is ignored with a warning, and
// a key written later keeps the part that was read.
TEST_F(ProfileFileTest, ReadsNoMoreThanTheCap) {
  std::string text = "[CONFIG]\nCHANNEL=hw\n";
  const std::string filler = "; " + std::string(1022, 'x') + "\n";
  while (text.size() < os::kProfileFileMaxBytes) text += filler;
  text += "[LATE]\nKEY=1\n";
  Write(text);

  LoggedWarnings warnings;
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", ""), "hw");
  EXPECT_EQ(os::GetProfileString(file_, "LATE", "KEY", "missing"), "missing");
  EXPECT_EQ(os::GetProfileString(file_, "LATE", "KEY", "missing"), "missing");
  ASSERT_EQ(warnings.lines().size(), 1u);
  EXPECT_NE(warnings.lines()[0].find(file_.string()), std::string::npos) << warnings.lines()[0];

  ASSERT_TRUE(os::WriteProfileString(file_, "CONFIG", "TOTAL_KEY", "1"));
  EXPECT_LE(fs::file_size(file_), os::kProfileFileMaxBytes + 64);
  EXPECT_EQ(os::GetProfileString(file_, "CONFIG", "CHANNEL", ""), "hw");
  EXPECT_EQ(os::GetProfileInt(file_, "CONFIG", "TOTAL_KEY", 0), 1);
}

TEST_F(ProfileFileTest, UnwritableFolderFails) {
  EXPECT_FALSE(os::WriteProfileString(temp_.path() / "no" / "such" / "config.ini", "A", "B", "C"));
}

}  // namespace
