#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "handset/handset.h"
#include "phone_fixture.h"
#include "skysdk/log.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

void Trace(const char* text) { SKYSDK_LOG("[HANDSET]", skysdk::kLogTrace, "%s", text); }
void Info(const char* text) { SKYSDK_LOG("[HANDSET]", skysdk::kLogInfo, "%s", text); }

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.c_str(), text.size() + 1);
}

// Runs the test inside a scratch folder, so relative log folders land there.
class HandsetLogTest : public ::testing::Test {
protected:
    HandsetLogTest() : previous_(fs::current_path()) { fs::current_path(temp.path()); }
    ~HandsetLogTest() override { fs::current_path(previous_); }

    testsupport::ScratchDir temp;

private:
    fs::path previous_;
};

// A phone playing under the program's log record: its own trace lines reach the file.
class HandsetKeyLogTest : public handset_test::PhoneTest {
protected:
    testsupport::ScratchDir temp;
};

TEST_F(HandsetKeyLogTest, ProgramRecordSetsLevelFolderAndFile) {
    handset::QvLogParam param;
    param.level = 0;
    SetText(param.dir, (temp.path() / "日志" / "log").string());  // UTF-8 folder
    SetText(param.name, "QV_PHONE");
    handset::IHandset::SetLogParam(&param);
    Playing();
    ASSERT_EQ(phone->SendKey(true, 0x41), 0);

    const std::string log = ReadAll(temp.path() / "日志" / "log" / "QV_PHONE.log");
    EXPECT_NE(log.find("[HANDSET]send key [0x41]->[0x1E] [1]"), std::string::npos) << log;
}

// With the log folding like lines, every key the phone sends keeps its own line: which key,
// and whether pressed or released, are what a line of input says, though they are numbers.
TEST_F(HandsetKeyLogTest, EveryKeySentKeepsItsOwnLineWhenTheLogFolds) {
    handset::QvLogParam param;
    param.level = 0;
    SetText(param.dir, temp.path().string());
    SetText(param.name, "KEYS");
    handset::IHandset::SetLogParam(&param);
    Playing();
    auto log = base::IBaseLogInterface::GetLogInstance();
    log->SetRepeatWindow(60000);
    std::vector<std::string> expected;
    for (int key : {0x41, 0x53})
        for (bool down : {true, false}) {
            EXPECT_EQ(phone->SendKey(down, key), 0);
            char line[64];
            std::snprintf(line, sizeof line, "[HANDSET]send key [0x%X]->[0x%X] [%d]\n", key,
                          handset::IHandset::GetAndroidKeyCodeWithWinKey(static_cast<uint8_t>(key)), down ? 1 : 0);
            expected.push_back(line);
        }
    EXPECT_EQ(phone->SendControlKey(1), 0);  // back
    EXPECT_EQ(phone->SendControlKey(2), 0);  // menu
    expected.push_back("[HANDSET]Send android key[158]\n");
    expected.push_back("[HANDSET]Send android key[139]\n");
    log->SetRepeatWindow(0);

    const std::string text = ReadAll(temp.path() / "KEYS.log");
    for (const std::string& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(HandsetLogTest, NullMeansTheDefaults) {
    handset::IHandset::SetLogParam(nullptr);
    Trace("trace line below the default level");
    Info("information line");

    const std::string log = ReadAll(temp.path() / "QVLog" / "QV_DATA.log");
    EXPECT_NE(log.find("[HANDSET]information line"), std::string::npos) << log;
    EXPECT_EQ(log.find("trace line below the default level"), std::string::npos) << log;
}

TEST_F(HandsetLogTest, UnterminatedTextIsCutAtItsArray) {
    handset::QvLogParam param;
    std::memset(param.dir, 'd', sizeof param.dir);  // no terminating zero anywhere
    SetText(param.name, "QV_PHONE");
    param.level = 20;
    handset::IHandset::SetLogParam(&param);
    Info("cut folder");

    const std::string log = ReadAll(temp.path() / std::string(255, 'd') / "QV_PHONE.log");
    EXPECT_NE(log.find("[HANDSET]cut folder"), std::string::npos);
}

}  // namespace
