// The glass-to-glass figures: percentiles over a sliding window of frames, and the view's
// capture -> decoded -> presented record as its window puts pictures on the display.
#include <gtest/gtest.h>

#include <vector>

#include "pad/frame_latency.h"
#include "pad/video_view.h"
#include "ui/core/window.h"
#include "ui/render/window_renderer.h"
#include "ui/testing/test_driver.h"

namespace {

TEST(LatencyWindow, MedianAndP90ByNearestRankOverTheLastFrames) {
    const struct {
        size_t capacity;
        std::vector<int64_t> samples;
        int64_t median, p90;
    } cases[] = {
        {8, {}, 0, 0},
        {8, {7}, 7, 7},
        {8, {5, 1}, 1, 5},                            // even count: the lower middle
        {8, {30, 10, 20}, 20, 30},                    // order of arrival does not matter
        {10, {9, 1, 8, 2, 7, 3, 6, 4, 5, 10}, 5, 9},  // ceil(0.9 * 10) = 9th smallest
        {20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 6, 10},
        {4, {100, 100, 100, 1, 2, 3, 4}, 2, 4},  // the three oldest slid out
        {3, {-5, 0, 5}, 0, 5},                   // a phone clock ahead of ours
    };
    for (const auto& c : cases) {
        LatencyWindow w(c.capacity);
        for (int64_t s : c.samples) w.Add(s);
        SCOPED_TRACE(::testing::PrintToString(c.samples));
        EXPECT_EQ(w.Count(), std::min(c.capacity, c.samples.size()));
        EXPECT_EQ(w.Median(), c.median);
        EXPECT_EQ(w.P90(), c.p90);
    }
}

handset::QvFrameTime Stamp(int64_t captureUs, int64_t decodedUs) {
    handset::QvFrameTime t;
    t.captureUs = captureUs;
    t.decodedUs = decodedUs;
    return t;
}

TEST(GlassToGlass, PicturesWithoutACaptureStampAreLeftOut) {
    GlassToGlass glass(4);
    glass.Decoded(Stamp(1'000'000, 1'004'000));
    glass.Decoded(Stamp(0, 1'005'000));
    glass.Presented(Stamp(1'000'000, 1'004'000), 1'009'000);
    glass.Presented(Stamp(0, 1'005'000), 1'010'000);
    const auto s = glass.Get();
    EXPECT_EQ(s.decoded, 1u);
    EXPECT_EQ(s.presented, 1u);
    EXPECT_EQ(s.decodedMedianUs, 4000);
    EXPECT_EQ(s.presentedP90Us, 9000);
}

// A phone window's view in a window of its own, painted by the window's renderer; the
// display's present is what the test calls.
TEST(GlassToGlass, TheViewTimesThePictureWhenItsPaintReachesTheSurface) {
    ui::TestDriver driver;
    ui::Window window;
    auto* view = new ui::DuiVideoView;
    window.AttachBox(view);
    window.Resize(40, 80);
    ui::WindowRenderer renderer(window);
    renderer.Render();
    window.NotifyPresented(true);

    std::vector<uint32_t> picture(40 * 80, 0xFF336699u);
    handset::QvFrameTime time = Stamp(handset::QvWallClockUs() - 5000, handset::QvWallClockUs());
    time.sequence = 7;
    view->onTimedFrame(40, 80, picture.data(), 40 * 80 * 4, 1, time);
    EXPECT_EQ(view->Latency().Get().decoded, 1u);
    EXPECT_EQ(view->Latency().Get().presented, 0u);

    ASSERT_FALSE(renderer.Render().IsEmpty());
    window.NotifyPresented(false);  // the paint did not reach the display: not yet shown
    EXPECT_EQ(view->Latency().Get().presented, 0u);
    window.NotifyPresented(true);
    auto s = view->Latency().Get();
    EXPECT_EQ(s.presented, 1u);
    EXPECT_GE(s.presentedMedianUs, 5000);
    EXPECT_LT(s.presentedMedianUs, 5'000'000);
    EXPECT_EQ(view->Latency().LastPresented().sequence, 7);

    // Shown again without a new picture (a repaint, a redraw): no new sample.
    view->Redraw();
    renderer.Render();
    window.NotifyPresented(true);
    view->Invalidate();
    renderer.Render();
    window.NotifyPresented(true);
    EXPECT_EQ(view->Latency().Get().presented, 1u);

    // Two pictures before one paint: only the one painted counts.
    time.sequence = 8;
    view->onTimedFrame(40, 80, picture.data(), 40 * 80 * 4, 1, time);
    time.sequence = 9;
    view->onTimedFrame(40, 80, picture.data(), 40 * 80 * 4, 1, time);
    renderer.Render();
    window.NotifyPresented(true);
    EXPECT_EQ(view->Latency().Get().presented, 2u);
    EXPECT_EQ(view->Latency().Get().decoded, 3u);
    EXPECT_EQ(view->Latency().LastPresented().sequence, 9);
}

}  // namespace
