#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "sinks/framesink.h"

using namespace framesink;
using namespace codec_interface;

namespace {

// Keeps the last picture it was given, copied.
class RecordingTarget : public IFrameTarget {
public:
    explicit RecordingTarget(int format) : format_(format) {}
    int PixelFormat() const override { return format_; }
    void OnFrame(const FramePicture& p, const RECT& view) override {
        std::lock_guard l(mu);
        ++frames;
        last = p;
        rect = view;
        planes.clear();
        const int rows[3] = {p.height, (p.height + 1) / 2, (p.height + 1) / 2};
        for (int i = 0; i < (p.pixelFormat == kPixelI420 ? 3 : 1); ++i)
            planes.emplace_back(p.data[i], p.data[i] + size_t(p.stride[i]) * rows[i]);
    }
    std::mutex mu;
    int frames = 0;
    FramePicture last;
    RECT rect;
    std::vector<std::vector<uint8_t>> planes;

private:
    const int format_;
};

// A 64 x 32 I420 picture, grey, with a bright 8 x 8 mark in its top-left corner and a
// dark one in its top-right corner.
struct MarkedPicture {
    static constexpr int kW = 64, kH = 32;
    std::vector<uint8_t> y = std::vector<uint8_t>(kW * kH, 128), u = std::vector<uint8_t>(kW * kH / 4, 128),
                         v = std::vector<uint8_t>(kW * kH / 4, 128);
    MarkedPicture() {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                y[size_t(r) * kW + c] = 235;
                y[size_t(r) * kW + kW - 1 - c] = 16;
            }
    }
    uint8_t* data[4] = {y.data(), u.data(), v.data(), nullptr};
    int linesize[4] = {kW, kW / 2, kW / 2, 0};
};

// Luma (I420) or green (BGRA) at a point of what the target got.
int Brightness(RecordingTarget& t, int x, int y) {
    if (t.last.pixelFormat == kPixelI420) return t.planes[0][size_t(y) * t.last.stride[0] + x];
    return t.planes[0][size_t(y) * t.last.stride[0] + size_t(x) * 4 + 1];
}

}  // namespace

TEST(FrameSink, TargetGetsTheMarkedPictureTurned) {
    int window_id = 0;
    for (int format : {kPixelBGRA, kPixelI420}) {
        auto target = std::make_shared<RecordingTarget>(format);
        RegisterFrameTarget(&window_id, target);
        auto sink = IVideoPlayInterface::CreateFramesink(0);
        ASSERT_EQ(sink->start(kPixelI420, &window_id, MarkedPicture::kW, MarkedPicture::kH), 0);
        MarkedPicture picture;
        // Where the bright and the dark mark end up: rotation r is r quarter turns
        // counter-clockwise, so at 1 the top edge becomes the left edge.
        struct Case { int rotation, w, h, brightX, brightY, darkX, darkY; };
        const Case cases[] = {
            {0, 64, 32, 2, 2, 61, 2},
            {1, 32, 64, 2, 61, 2, 2},
            {2, 64, 32, 61, 29, 2, 29},
            {3, 32, 64, 29, 2, 29, 61},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE("format " + std::to_string(format) + " rotation " + std::to_string(c.rotation));
            const RECT view{10, 20, 370, 660};
            ASSERT_EQ(sink->draw(picture.data, picture.linesize, 3, &view, c.rotation), 0);
            std::lock_guard l(target->mu);
            EXPECT_EQ(target->last.pixelFormat, format);
            EXPECT_EQ(target->last.width, c.w);
            EXPECT_EQ(target->last.height, c.h);
            EXPECT_EQ(target->rect.left, 10);
            EXPECT_EQ(target->rect.bottom, 660);
            EXPECT_GT(Brightness(*target, c.brightX, c.brightY), 220);
            EXPECT_LT(Brightness(*target, c.darkX, c.darkY), 30);
            EXPECT_NEAR(Brightness(*target, c.w / 2, c.h / 2), format == kPixelI420 ? 128 : 130, 4);
        }
        sink->uninit();
    }
    RegisterFrameTarget(&window_id, nullptr);
}

TEST(FrameSink, NoTargetNoStartAndAGoneTargetTakesNothing) {
    int window_id = 0, other = 0;
    auto sink = IVideoPlayInterface::CreateFramesink(0);
    EXPECT_NE(sink->start(kPixelI420, &window_id, 64, 32), 0);
    EXPECT_EQ(IVideoPlayInterface::CreateFramesink(1), nullptr);

    auto target = std::make_shared<RecordingTarget>(kPixelBGRA);
    RegisterFrameTarget(&other, target);
    EXPECT_NE(sink->start(kPixelI420, &window_id, 64, 32), 0) << "another window's target";
    RegisterFrameTarget(&window_id, target);
    EXPECT_NE(sink->start(kPixelBGRA, &window_id, 64, 32), 0) << "not a decoder's format";
    EXPECT_NE(sink->start(kPixelI420, &window_id, 0, 32), 0);
    ASSERT_EQ(sink->start(kPixelI420, &window_id, 64, 32), 0);

    MarkedPicture picture;
    target.reset();  // the view went away
    EXPECT_NE(sink->draw(picture.data, picture.linesize, 3, nullptr, 0), 0);
    EXPECT_NE(sink->start(kPixelI420, &window_id, 64, 32), 0);
    RegisterFrameTarget(&other, nullptr);
}

TEST(FrameSink, DrawsNV12Planes) {
    int window_id = 0;
    auto target = std::make_shared<RecordingTarget>(kPixelI420);
    RegisterFrameTarget(&window_id, target);
    auto sink = IVideoPlayInterface::CreateFramesink(0);
    ASSERT_EQ(sink->start(kPixelNV12, &window_id, 64, 32), 0);
    MarkedPicture picture;
    std::vector<uint8_t> uv(64 * 16);
    for (size_t i = 0; i < uv.size(); i += 2) uv[i] = 90, uv[i + 1] = 240;  // red
    uint8_t* data[4] = {picture.y.data(), uv.data(), nullptr, nullptr};
    const int linesize[4] = {64, 64, 0, 0};
    ASSERT_EQ(sink->draw(data, linesize, 2, nullptr, 0), 0);
    EXPECT_EQ(target->planes[1][5], 90);
    EXPECT_EQ(target->planes[2][5], 240);
    EXPECT_EQ(target->rect.right, 64);
    RegisterFrameTarget(&window_id, nullptr);
}
