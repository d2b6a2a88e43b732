#include "base/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Log(int level, const char* text) {
    int tid = base::GetTid();
    base::IBaseLogInterface::GetLogInstance()->Write(level, tid, "[TEST]%s", text);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("base_log_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        auto log = base::IBaseLogInterface::GetLogInstance();
        // The logger is the process's: each test starts from one not yet started, whatever
        // an earlier test of this program left.
        log->Stop();
        log->SetRepeatWindow(0);
        log->SetSink({});
        log->SetLogLevel(20);
        log->SetLogDir(dir_.string());
        log->SetLogFileName("T");
        log->SetLogFileSize(1);
        log->SetLogFileCount(3);
        log->SetLogFlag(0);
    }
    void TearDown() override {
        auto log = base::IBaseLogInterface::GetLogInstance();
        log->SetSink({});
        log->SetRepeatWindow(0);
        // Lines a test wrote without starting the logger would go into the next test's file:
        // they are written into this test's folder, which goes.
        log->Start();
        log->Stop();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(LogTest, LevelFiltersAndSinkSeesTagLevelAndThread) {
    std::vector<std::tuple<int, int, std::string>> seen;
    base::IBaseLogInterface::GetLogInstance()->SetSink(
        [&](int level, int tid, const std::string& text) { seen.emplace_back(level, tid, text); });
    Log(0, "trace");
    Log(20, "info");
    Log(60, "error");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(20, base::GetTid(), std::string("[TEST]info")));
    EXPECT_EQ(std::get<0>(seen[1]), 60);
}

TEST_F(LogTest, LinesBeforeStartAreFlushedAndFilesRotateWithinCount) {
    Log(20, "early line");
    ASSERT_EQ(base::IBaseLogInterface::GetLogInstance()->Start(), 0);
    EXPECT_NE(ReadAll(dir_ / "T.log").find("[TEST]early line"), std::string::npos);

    std::string big(300, 'x');
    for (int i = 0; i < 40; ++i) Log(20, big.c_str());
    EXPECT_TRUE(fs::exists(dir_ / "T.1.log"));
    EXPECT_TRUE(fs::exists(dir_ / "T.2.log"));
    EXPECT_FALSE(fs::exists(dir_ / "T.3.log"));
    EXPECT_LE(fs::file_size(dir_ / "T.1.log"), 1024u);
}

// Stopped, the logger keeps lines again until it is started, and then writes them, and the held
// counts it had, where its settings point now.
TEST_F(LogTest, AStoppedLoggerStartsAgainInItsNewFolder) {
    auto log = base::IBaseLogInterface::GetLogInstance();
    ASSERT_EQ(log->Start(), 0);
    log->SetRepeatWindow(60'000);
    Log(20, "first run");
    Log(20, "first run");
    log->Stop();
    Log(20, "while stopped");
    EXPECT_EQ(ReadAll(dir_ / "T.log").find("while stopped"), std::string::npos);

    log->SetLogDir((dir_ / "again").string());
    log->SetLogFileName("U");
    ASSERT_EQ(log->Start(), 0);
    Log(20, "first run");  // the folding memory went with the stop: written, not counted
    log->SetRepeatWindow(0);

    std::vector<std::string> texts;
    std::istringstream first(ReadAll(dir_ / "T.log"));
    for (std::string text; std::getline(first, text);) texts.push_back(text.substr(text.find("[TEST]")));
    EXPECT_EQ(texts, (std::vector<std::string>{"[TEST]first run", "[TEST]first run (repeated 1 more times in 0 s)"}));
    texts.clear();
    std::istringstream again(ReadAll(dir_ / "again" / "U.log"));
    for (std::string text; std::getline(again, text);) texts.push_back(text.substr(text.find("[TEST]")));
    EXPECT_EQ(texts, (std::vector<std::string>{"[TEST]while stopped", "[TEST]first run"}));
}

TEST_F(LogTest, ThreadIdsDifferAndConcurrentWritesAreWhole) {
    ASSERT_EQ(base::IBaseLogInterface::GetLogInstance()->Start(), 0);
    base::IBaseLogInterface::GetLogInstance()->SetLogFileSize(1024);
    std::mutex mu;
    std::set<int> tids;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            {
                std::lock_guard l(mu);
                tids.insert(base::GetTid());
            }
            for (int i = 0; i < 200; ++i) Log(20, "0123456789");
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(tids.size(), 4u);
    std::istringstream in(ReadAll(dir_ / "T.log"));
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.find("[TEST]0123456789"), std::string::npos) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 800);
}

// A line that comes again within the window is written once, then once with its count before
// the next line that is written; other lines go through meanwhile, in order.
TEST_F(LogTest, RepeatedLinesAreWrittenOnceWithACount) {
    auto log = base::IBaseLogInterface::GetLogInstance();
    ASSERT_EQ(log->Start(), 0);
    log->SetLogFileSize(1024);
    log->SetRepeatWindow(300);
    for (int cycle = 0; cycle < 50; ++cycle) {
        Log(20, "connect failed");
        Log(20, "restart");
        Log(40, "connect failed");  // another level is another line
    }
    Log(20, "other");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Log(20, "after");
    Log(20, "connect failed");
    log->SetRepeatWindow(0);
    Log(20, "plain");
    Log(20, "plain");

    std::vector<std::string> texts;
    std::istringstream in(ReadAll(dir_ / "T.log"));
    for (std::string line; std::getline(in, line);) texts.push_back(line.substr(line.find("[TEST]")));
    // The counts come in the order of their last repeats.
    EXPECT_EQ(texts, (std::vector<std::string>{"[TEST]connect failed", "[TEST]restart", "[TEST]connect failed",
                                               "[TEST]connect failed (repeated 49 more times in 0 s)",
                                               "[TEST]restart (repeated 49 more times in 0 s)",
                                               "[TEST]connect failed (repeated 49 more times in 0 s)", "[TEST]other",
                                               "[TEST]after", "[TEST]connect failed", "[TEST]plain", "[TEST]plain"}));
    EXPECT_NE(ReadAll(dir_ / "T.log").find("[40]"), std::string::npos);
}

// The milliseconds of the day in a line's time stamp ("YYYY-MM-DD HH:MM:SS.mmm ...").
long StampMs(const std::string& line) {
    return ((std::stol(line.substr(11, 2)) * 60 + std::stol(line.substr(14, 2))) * 60 + std::stol(line.substr(17, 2))) *
               1000 +
           std::stol(line.substr(20, 3));
}

// Milliseconds from one line's stamp to a later one's, across midnight too; a later line
// stamped earlier reads as about a day.
long MsBetween(const std::string& earlier, const std::string& later) {
    constexpr long kDay = 86'400'000;
    return (StampMs(later) - StampMs(earlier) + kDay) % kDay;
}

// A retry sequence reads back in order: each count carries the time of the last repeat it
// counts and comes before the first line written after it, however long the window is.
TEST_F(LogTest, ARepeatCountCarriesItsLastRepeatsTimeBeforeTheNextLine) {
    auto log = base::IBaseLogInterface::GetLogInstance();
    ASSERT_EQ(log->Start(), 0);
    log->SetLogFileSize(1024);
    log->SetRepeatWindow(60'000);
    for (int attempt = 0; attempt < 4; ++attempt) {
        Log(20, "retry failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Log(20, "connected");
    Log(20, "retry failed");  // still within the window: counted again
    Log(20, "gave up");
    log->SetRepeatWindow(0);

    std::vector<std::string> lines;
    std::istringstream in(ReadAll(dir_ / "T.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<std::string> texts;
    for (const std::string& line : lines) texts.push_back(line.substr(line.find("[TEST]")));
    ASSERT_EQ(texts, (std::vector<std::string>{"[TEST]retry failed",
                                               "[TEST]retry failed (repeated 3 more times in 0 s)", "[TEST]connected",
                                               "[TEST]retry failed (repeated 1 more times in 0 s)", "[TEST]gave up"}));
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LT(MsBetween(lines[i - 1], lines[i]), 60'000) << lines[i];
    // The first count was stamped at its last repeat, some 400 ms before "connected".
    EXPECT_GE(MsBetween(lines[1], lines[2]), 300) << lines[1] << "\n" << lines[2];
    EXPECT_GE(MsBetween(lines[0], lines[1]), 250) << lines[0] << "\n" << lines[1];
}

// An outage: every phone's attempt writes the same lines but for its handle's address and
// its device number. Each kind is written once and then once with the count (and the last
// phone's text); lines that differ in words are lines of their own.
TEST_F(LogTest, LinesThatDifferOnlyInNumbersFoldIntoOneWithACount) {
    auto log = base::IBaseLogInterface::GetLogInstance();
    ASSERT_EQ(log->Start(), 0);
    log->SetLogFileSize(1024);
    log->SetRepeatWindow(60'000);
    char line[128];
    std::vector<std::string> handles;
    for (int phone = 1; phone <= 100; ++phone) {
        std::snprintf(line, sizeof(line), "add http handle[%p] [1]",
                      reinterpret_cast<void*>(std::uintptr_t{0x55d0c3a2b000} + std::uintptr_t(phone) * 0x1a48));
        handles.push_back(line);
        Log(20, line);
        std::snprintf(line, sizeof(line), "[CPH-DEV-%04d]GetPhoneConnect failed; Error code [%d]", phone,
                      7 + phone % 2);
        Log(60, line);
    }
    Log(20, "connect to alpha failed");
    Log(20, "connect to beta failed");
    log->SetRepeatWindow(0);

    std::vector<std::string> texts;
    std::istringstream in(ReadAll(dir_ / "T.log"));
    for (std::string text; std::getline(in, text);) texts.push_back(text.substr(text.find("[TEST]")));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "[TEST]" + handles.front(),
                         "[TEST][CPH-DEV-0001]GetPhoneConnect failed; Error code [8]",
                         "[TEST]" + handles.back() + " (99 more like it, differing in numbers, in 0 s)",
                         "[TEST][CPH-DEV-0100]GetPhoneConnect failed; Error code [7] (99 more like it, differing in "
                         "numbers, in 0 s)",
                         "[TEST]connect to alpha failed",
                         "[TEST]connect to beta failed",
                     }));
}

}  // namespace

namespace {

// Lines that say which input reached a phone fold only with identical ones: every key and its
// press or release stays readable; other lines still fold over their numbers.
TEST_F(LogTest, InputLinesFoldOnlyWithIdenticalOnes) {
    auto log = base::IBaseLogInterface::GetLogInstance();
    ASSERT_EQ(log->Start(), 0);
    log->SetLogFileSize(1024);
    std::vector<int> levels;
    log->SetSink([&](int level, int, const std::string&) { levels.push_back(level); });
    log->SetRepeatWindow(60'000);
    const int input = 20 | base::kLogInputLine;
    for (const char* line :
         {"input key req[114][1]", "input key req[114][0]", "input key req[115][1]", "input key req[115][0]",
          "input key req[115][0]", "input string req[3 bytes]", "input string req[12 bytes]"})
        Log(input, line);
    Log(20, "connect [1] failed");
    Log(20, "connect [2] failed");
    log->SetRepeatWindow(0);

    std::vector<std::string> texts;
    std::istringstream in(ReadAll(dir_ / "T.log"));
    for (std::string text; std::getline(in, text);) {
        EXPECT_NE(text.find(" [20]["), std::string::npos) << "written at its level: " << text;
        texts.push_back(text.substr(text.find("[TEST]")));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "[TEST]input key req[114][1]",
                         "[TEST]input key req[114][0]",
                         "[TEST]input key req[115][1]",
                         "[TEST]input key req[115][0]",
                         "[TEST]input key req[115][0] (repeated 1 more times in 0 s)",
                         "[TEST]input string req[3 bytes]",
                         "[TEST]input string req[12 bytes]",
                         "[TEST]connect [1] failed",
                         "[TEST]connect [2] failed (1 more like it, differing in numbers, in 0 s)",
                     }));
    EXPECT_EQ(levels, std::vector<int>(9, 20));
}

}  // namespace
