// The loader behind libavcodec's and libavfilter's tables, given libraries and functions
// that are not there: every Get fails, and the log says which once.
#include "codec/shared_library.h"

#include <gnu/lib-names.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"

namespace codec_interface {
namespace {

struct MathTable {
    decltype(&::cos) cos = nullptr;
    decltype(&::sin) absent = nullptr;
    decltype(&::sin) sin = nullptr;
};

// Log lines naming `what`, written while the object lives.
class LogLinesNaming {
public:
    explicit LogLinesNaming(std::string what) : what_(std::move(what)) {
        base::IBaseLogInterface::GetLogInstance()->SetSink([this](int, int, const std::string& text) {
            std::lock_guard l(mu_);
            if (text.find(what_) != std::string::npos) lines_.push_back(text);
        });
    }
    ~LogLinesNaming() { base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr); }
    std::vector<std::string> lines() {
        std::lock_guard l(mu_);
        return lines_;
    }

private:
    const std::string what_;
    std::mutex mu_;
    std::vector<std::string> lines_;
};

TEST(SharedLibrary, AbsentLibraryFailsEveryGetFromAnyThreadAndIsLoggedOnce) {
    LogLinesNaming log("libskylet-absent.so.0");
    SharedLibrary<MathTable> library("libskylet-absent.so.0", "nothing to compute",
                                     [](SymbolLookup& find, MathTable& t) { find("cos", t.cos); });
    std::vector<std::thread> threads;
    std::atomic<int> got{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (library.Get() != nullptr) ++got;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(library.Get(), nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(library.IsLoaded());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot be loaded"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nothing to compute"), std::string::npos) << lines[0];
}

TEST(SharedLibrary, MissingFunctionLeavesNoTableAndIsLoggedOnce) {
    LogLinesNaming log(LIBM_SO);
    SharedLibrary<MathTable> library(LIBM_SO, "nothing to compute", [](SymbolLookup& find, MathTable& t) {
        find("cos", t.cos);
        find("skylet_absent_function", t.absent);
        find("sin", t.sin);
    });
    EXPECT_EQ(library.Get(), nullptr);
    EXPECT_EQ(library.Get(), nullptr);
    EXPECT_FALSE(library.IsLoaded());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("has no skylet_absent_function"), std::string::npos) << lines[0];

    // The same library with every function there: one table for every caller.
    SharedLibrary<MathTable> complete(LIBM_SO, "nothing to compute", [](SymbolLookup& find, MathTable& t) {
        find("cos", t.cos);
        find("sin", t.absent);
        find("sin", t.sin);
    });
    const MathTable* table = complete.Get();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(complete.Get(), table);
    EXPECT_TRUE(complete.IsLoaded());
    EXPECT_DOUBLE_EQ(table->cos(0.0), 1.0);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace codec_interface
