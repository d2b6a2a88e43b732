#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pad/picture_bands.h"

namespace {

// A picture whose pixel (x, y) is known, written by rows as the SDK's is; it counts how often
// each row was written and can refuse bands.
class CountedPicture final : public handset::QvPicture {
public:
    CountedPicture(int width, int height, uint32_t seed)
        : width_(width), height_(height), seed_(seed), writes_(size_t(height)) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool WriteTo(char* dst, int size) const override {
        ++whole;
        return Fill(dst, size, 0, height_);
    }
    bool WritesRows() const override { return byRows; }
    bool WriteRowsTo(char* dst, int size, int firstRow, int rows) const override {
        if (!byRows || rows < 1 || firstRow < 0 || firstRow > height_ - rows) return false;
        if (firstRow % 2 != 0) oddStart = true;
        for (int r = firstRow; r < firstRow + rows; ++r) writes_[size_t(r)].fetch_add(1);
        if (failFrom >= 0 && firstRow >= failFrom) return false;
        const bool caller = std::this_thread::get_id() == caller_;
        {
            std::unique_lock lock(mu_);
            writers_.insert(std::this_thread::get_id());
            joined_.notify_all();
            // The caller holds its first band until a thread of the pool has one, then runs
            // out of bands while the pool's are still being written.
            if (slowHelpers && caller && !held_) {
                held_ = true;
                joined_.wait_for(lock, std::chrono::seconds(5), [this] { return writers_.size() >= 2; });
            }
        }
        if (slowHelpers && !caller) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Fill(dst, size, firstRow, rows);
    }
    uint32_t Pixel(int x, int y) const { return 0xFF000000u | ((seed_ * 2654435761u) ^ uint32_t(y * 4099 + x)); }
    int Writes(int row) const { return writes_[size_t(row)].load(); }

    size_t Writers() const {
        std::lock_guard lock(mu_);
        return writers_.size();
    }

    bool byRows = true;
    bool slowHelpers = false;
    int failFrom = -1;  // bands from this row on fail
    mutable std::atomic<int> whole{0};
    mutable std::atomic<bool> oddStart{false};

private:
    bool Fill(char* dst, int size, int firstRow, int rows) const {
        if (size < width_ * height_ * 4) return false;
        auto* px = reinterpret_cast<uint32_t*>(dst);
        for (int y = firstRow; y < firstRow + rows; ++y)
            for (int x = 0; x < width_; ++x) px[size_t(y) * width_ + x] = Pixel(x, y);
        return true;
    }
    int width_, height_;
    uint32_t seed_;
    mutable std::vector<std::atomic<int>> writes_;
    mutable std::mutex mu_;
    mutable std::set<std::thread::id> writers_;
    mutable std::condition_variable joined_;
    mutable bool held_ = false;  // the caller has held its first band
    const std::thread::id caller_ = std::this_thread::get_id();
};

bool Matches(const CountedPicture& p, const std::vector<uint32_t>& px) {
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (px[size_t(y) * p.Width() + x] != p.Pixel(x, y)) return false;
    return true;
}

}  // namespace

// Every row written once, in bands that start on even rows, whatever the height; a picture of
// one band, or one that cannot be written by rows, is written whole.
TEST(PictureBands, EveryRowOnceInBandsOnEvenRows) {
    for (int height : {1, 32, 33, 35, 719, 720, 721}) {
        for (bool byRows : {true, false}) {
            SCOPED_TRACE(std::to_string(height) + (byRows ? " by rows" : " whole only"));
            CountedPicture picture(7, height, uint32_t(height));
            picture.byRows = byRows;
            std::vector<uint32_t> px(size_t(7) * height, 0);
            ASSERT_TRUE(ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4)));
            EXPECT_TRUE(Matches(picture, px));
            const bool shared = byRows && height > ui::PictureBands::kBandRows;
            EXPECT_EQ(picture.whole.load(), shared ? 0 : 1);
            EXPECT_FALSE(picture.oddStart.load());
            for (int r = 0; shared && r < height; ++r) ASSERT_EQ(picture.Writes(r), 1) << "row " << r;
        }
    }
    static_assert(ui::PictureBands::kBandRows % 2 == 0);
}

// The pool's threads take bands, and the caller returns only once theirs are written too.
TEST(PictureBands, ThePoolTakesBandsAndTheCallerWaitsForThem) {
    CountedPicture picture(16, 720, 5);
    picture.slowHelpers = true;
    std::vector<uint32_t> px(size_t(16) * 720, 0);
    ASSERT_TRUE(ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4)));
    EXPECT_TRUE(Matches(picture, px));
    EXPECT_GE(picture.Writers(), 2u);
    EXPECT_LE(picture.Writers(), size_t(ui::PictureBands::kHelpers + 1));
    EXPECT_EQ(picture.whole.load(), 0);
}

// A band that fails leaves the picture to be written whole; one that cannot be written at all
// is reported.
TEST(PictureBands, AFailedBandWritesThePictureWhole) {
    CountedPicture picture(16, 720, 3);
    picture.failFrom = 480;
    std::vector<uint32_t> px(size_t(16) * 720, 0);
    ASSERT_TRUE(ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4)));
    EXPECT_EQ(picture.whole.load(), 1);
    EXPECT_TRUE(Matches(picture, px));
    EXPECT_FALSE(ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4) - 1));
}

// Several windows' decode threads at once share the pool: each gets its own picture.
TEST(PictureBands, WindowsWritingAtOnceEachGetTheirOwnPicture) {
    constexpr int kWindows = 4, kPictures = 60;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWindows; ++w) {
        threads.emplace_back([w, &wrong] {
            std::vector<uint32_t> px(size_t(45) * 81);
            for (int i = 0; i < kPictures; ++i) {
                CountedPicture picture(45, 81, uint32_t(w * 1000 + i));
                if (!ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4)) ||
                    !Matches(picture, px) || picture.whole.load() != 0)
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// Run by exit() after the static objects made later than its registration are gone, as a
// decode thread still writing while the process exits would be. A thread of the pool must
// take a band of it: the caller alone would write the picture right even with the pool gone
// (its memory left as it was), so only a helper at work shows the pool is still there.
void WriteBandsWhileExiting() {
    CountedPicture picture(16, 720, 9);
    picture.slowHelpers = true;
    std::vector<uint32_t> px(size_t(16) * 720, 0);
    if (!ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4)) ||
        !Matches(picture, px))
        std::_Exit(3);
    if (picture.Writers() < 2) std::_Exit(4);
}

void ExitWhileAPictureIsStillToBeWritten() {
    std::atexit(WriteBandsWhileExiting);
    CountedPicture picture(16, 720, 8);
    std::vector<uint32_t> px(size_t(16) * 720, 0);
    if (!ui::PictureBands::Write(picture, reinterpret_cast<char*>(px.data()), int(px.size() * 4))) std::_Exit(2);
    std::exit(0);
}

}  // namespace

// The pool outlives the exit of the process: a writer that comes while the process exits
// still finds it and gets its picture.
TEST(PictureBands, ThePoolServesWritersWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileAPictureIsStillToBeWritten(), testing::ExitedWithCode(0), "");
}
