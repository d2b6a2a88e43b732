#include <gtest/gtest.h>

#include <vector>

#include "render_test_util.h"
#include "skin_zip.h"
#include "testsupport/scratch_dir.h"
#include "ui/control/label.h"
#include "ui/render/image_loader.h"
#include "ui/render/render_context.h"

namespace {

using ui::Bitmap;
using ui::Brush;
using ui::UiRect;
using ui_test::ColorNear;
using ui_test::CountPixels;
using ui_test::IsDark;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

ui::FontInfo Font(double size) {
    ui::FontInfo f;
    f.size = size;
    return f;
}

std::filesystem::path CommonImage(const char* name) {
    return std::filesystem::path(UI_TEST_SKINS) / "res/themes/default/common" / name;
}

class RenderContextTest : public ::testing::Test {
protected:
    Bitmap bitmap_{200, 100};
    std::unique_ptr<ui::IRenderContext> render_ = ui::CreateRenderContext(bitmap_);
    void White() { render_->Clear(UiRect(0, 0, 200, 100), kWhite); }
};

TEST_F(RenderContextTest, ShapesOutlinesAndDashes) {
    White();
    render_->FillRect(UiRect(0, 0, 20, 20), Brush::Solid(kRed));
    render_->DrawRect(UiRect(30, 0, 60, 30), kBlue, 2);
    render_->FillRoundRect(UiRect(70, 0, 110, 40), ui::UiSize{40, 40}, Brush::Solid(kGreen));
    render_->DrawLine(ui::UiPoint{0, 60.5}, ui::UiPoint{200, 60.5}, kBlack, 1, ui::LineStyle::kDash);
    EXPECT_TRUE(ColorNear(bitmap_, 10, 10, kRed));
    EXPECT_TRUE(ColorNear(bitmap_, 20, 10, kWhite));
    // A 2-pixel outline inside the rectangle, nothing in its middle.
    EXPECT_TRUE(ColorNear(bitmap_, 30, 15, kBlue));
    EXPECT_TRUE(ColorNear(bitmap_, 31, 15, kBlue));
    EXPECT_TRUE(ColorNear(bitmap_, 33, 15, kWhite));
    EXPECT_TRUE(ColorNear(bitmap_, 59, 15, kBlue));
    EXPECT_TRUE(ColorNear(bitmap_, 60, 15, kWhite));
    // Round corners: the corner stays empty, the middle of each edge is filled.
    EXPECT_TRUE(ColorNear(bitmap_, 71, 1, kWhite));
    EXPECT_TRUE(ColorNear(bitmap_, 90, 1, kGreen, 60));
    EXPECT_TRUE(ColorNear(bitmap_, 90, 20, kGreen));
    // A dashed line has gaps.
    int changes = 0;
    for (int x = 1; x < 200; ++x) changes += IsDark(bitmap_.GetPixel(x, 60)) != IsDark(bitmap_.GetPixel(x - 1, 60));
    EXPECT_GE(changes, 10);
    EXPECT_GT(CountPixels(bitmap_, 0, 60, 200, 61, IsDark), 100);
}

TEST_F(RenderContextTest, GradientClipAndAlpha) {
    White();
    render_->FillRect(UiRect(0, 0, 100, 10), Brush::Linear({0, 0}, {100, 0}, kRed, kBlue));
    EXPECT_TRUE(ColorNear(bitmap_, 1, 5, kRed, 12));
    EXPECT_TRUE(ColorNear(bitmap_, 98, 5, kBlue, 12));
    EXPECT_TRUE(ColorNear(bitmap_, 50, 5, 0xFF7F007F, 12));

    render_->Save();
    render_->ClipRect(UiRect(120, 20, 140, 40));
    render_->FillRect(UiRect(0, 0, 200, 100), Brush::Solid(kGreen));
    render_->Restore();
    EXPECT_TRUE(ColorNear(bitmap_, 130, 30, kGreen));
    EXPECT_TRUE(ColorNear(bitmap_, 119, 30, kWhite));
    EXPECT_TRUE(ColorNear(bitmap_, 140, 30, kWhite));
    // The clip is gone after Restore.
    render_->FillRect(UiRect(150, 50, 160, 60), Brush::Solid(kGreen));
    EXPECT_TRUE(ColorNear(bitmap_, 155, 55, kGreen));

    // A layer lands with its opacity as one picture: two overlapping fills do not add up.
    render_->BeginLayer();
    render_->FillRect(UiRect(0, 70, 40, 100), Brush::Solid(kRed));
    render_->FillRect(UiRect(20, 70, 60, 100), Brush::Solid(kRed));
    render_->EndLayer(128);
    EXPECT_TRUE(ColorNear(bitmap_, 10, 80, 0xFFFF7F7F, 3));
    EXPECT_TRUE(ColorNear(bitmap_, 30, 80, 0xFFFF7F7F, 3));
}

TEST_F(RenderContextTest, TextMeasureAlignWrapAndEllipsis) {
    const auto font = Font(16);
    ui::UiSize short_text = render_->MeasureText(L"abc", font, 0, ui::DT_SINGLELINE);
    ui::UiSize long_text = render_->MeasureText(L"abcdefabcdef", font, 0, ui::DT_SINGLELINE);
    EXPECT_GT(short_text.cx, 10);
    EXPECT_GT(long_text.cx, short_text.cx * 3);
    EXPECT_NEAR(long_text.cy, short_text.cy, 1);
    ui::UiSize wrapped = render_->MeasureText(L"abcdef abcdef abcdef", font, 60, ui::DT_WORDBREAK);
    EXPECT_LE(wrapped.cx, 60);
    EXPECT_GE(wrapped.cy, short_text.cy * 2.5);
    // Chinese text has real glyphs of the CJK font, as wide as the font size.
    ui::UiSize cjk = render_->MeasureText(L"你好", font, 0, ui::DT_SINGLELINE);
    EXPECT_NEAR(cjk.cx, 32, 3);

    // Right and bottom aligned: ink only in the far corner of the rectangle.
    White();
    render_->DrawText(L"abc", UiRect(0, 0, 200, 100), font, kBlack, ui::DT_SINGLELINE | ui::DT_RIGHT | ui::DT_BOTTOM);
    EXPECT_GT(CountPixels(bitmap_, 150, 70, 200, 100, IsDark), 10);
    EXPECT_EQ(CountPixels(bitmap_, 0, 0, 150, 100, IsDark), 0);
    EXPECT_EQ(CountPixels(bitmap_, 0, 0, 200, 70, IsDark), 0);

    // Centred both ways.
    White();
    render_->DrawText(L"abc", UiRect(0, 0, 200, 100), font, kBlack, ui::DT_SINGLELINE | ui::DT_CENTER | ui::DT_VCENTER);
    EXPECT_GT(CountPixels(bitmap_, 80, 35, 120, 65, IsDark), 10);
    EXPECT_EQ(CountPixels(bitmap_, 0, 0, 200, 30, IsDark), 0);
    EXPECT_EQ(CountPixels(bitmap_, 0, 0, 75, 100, IsDark), 0);

    // A long line cut with the ellipsis stays inside even without clipping.
    White();
    render_->DrawText(L"a long line of text that cannot fit", UiRect(10, 10, 70, 40), font, kBlack,
                      ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS | ui::DT_NOCLIP);
    EXPECT_GT(CountPixels(bitmap_, 10, 10, 70, 40, IsDark), 20);
    EXPECT_EQ(CountPixels(bitmap_, 70, 0, 200, 100, IsDark), 0);

    // Without the ellipsis, clipping stops the text at the rectangle.
    White();
    render_->DrawText(L"a long line of text that cannot fit", UiRect(10, 10, 70, 40), font, kBlack, ui::DT_SINGLELINE);
    EXPECT_GT(CountPixels(bitmap_, 60, 10, 70, 40, IsDark), 0);
    EXPECT_EQ(CountPixels(bitmap_, 70, 0, 200, 100, IsDark), 0);

    // Word wrap inside the rectangle: several lines, none past its right edge.
    White();
    render_->DrawText(L"abcdef abcdef abcdef", UiRect(0, 0, 60, 100), font, kBlack, ui::DT_WORDBREAK);
    EXPECT_GT(CountPixels(bitmap_, 0, 40, 60, 70, IsDark), 10);
    EXPECT_EQ(CountPixels(bitmap_, 60, 0, 200, 100, IsDark), 0);
}

TEST_F(RenderContextTest, TextAsPathWithGradientAndCaretPositions) {
    White();
    const auto font = Font(40);
    Brush fill = Brush::Linear({0, 0}, {200, 0}, kRed, kBlue);
    render_->DrawTextPath(L"MMMMMM", UiRect(0, 0, 200, 100), font, ui::DT_SINGLELINE | ui::DT_CENTER | ui::DT_VCENTER, &fill,
                          nullptr, 0);
    auto reddish = [](uint32_t c) { return (c >> 24) == 0xFF && ((c >> 16) & 0xFF) > 150 && (c & 0xFF) < 110 && ((c >> 8) & 0xFF) < 60; };
    auto bluish = [](uint32_t c) { return (c >> 24) == 0xFF && (c & 0xFF) > 150 && ((c >> 16) & 0xFF) < 110 && ((c >> 8) & 0xFF) < 60; };
    EXPECT_GT(CountPixels(bitmap_, 0, 0, 70, 100, reddish), 20);
    EXPECT_EQ(CountPixels(bitmap_, 0, 0, 70, 100, bluish), 0);
    EXPECT_GT(CountPixels(bitmap_, 130, 0, 200, 100, bluish), 20);

    // An outline alone leaves the glyphs' insides empty.
    White();
    Brush stroke = Brush::Solid(kBlack);
    render_->DrawTextPath(L"O", UiRect(0, 0, 200, 100), Font(80), ui::DT_SINGLELINE, nullptr, &stroke, 1);
    EXPECT_GT(CountPixels(bitmap_, 0, 0, 200, 100, IsDark), 20);

    // Carets advance with the characters; the range of two characters lies between them.
    const UiRect rc(10, 10, 190, 40);
    const auto f = Font(16);
    UiRect c0 = render_->GetCaretRect(L"abcd", rc, f, ui::DT_SINGLELINE, 0);
    UiRect c2 = render_->GetCaretRect(L"abcd", rc, f, ui::DT_SINGLELINE, 2);
    UiRect c4 = render_->GetCaretRect(L"abcd", rc, f, ui::DT_SINGLELINE, 99);
    EXPECT_NEAR(c0.left, 10, 1);
    EXPECT_GT(c2.left, c0.left + 5);
    EXPECT_GT(c4.left, c2.left + 5);
    EXPECT_GT(c0.GetHeight(), 12);
    auto range = render_->GetRangeRects(L"abcd", rc, f, ui::DT_SINGLELINE, 1, 3);
    ASSERT_EQ(range.size(), 1u);
    EXPECT_LT(range[0].left, c2.left);
    EXPECT_GT(range[0].right, c2.left);
    auto lines = render_->GetRangeRects(L"abcdef abcdef abcdef", UiRect(0, 0, 60, 100), f, ui::DT_WORDBREAK, 0, 20);
    EXPECT_GE(lines.size(), 3u);
}

TEST_F(RenderContextTest, OffscreenBitmapsAndScaledBlits) {
    Bitmap off(10, 10);
    {
        auto o = ui::CreateRenderContext(off);
        o->FillRect(UiRect(0, 0, 5, 10), Brush::Solid(kRed));
        o->FillRect(UiRect(5, 0, 10, 10), Brush::Solid(kBlue));
    }
    White();
    render_->DrawBitmap(off, UiRect(0, 0, 100, 100));
    EXPECT_TRUE(ColorNear(bitmap_, 10, 50, kRed));
    EXPECT_TRUE(ColorNear(bitmap_, 90, 50, kBlue));
    // Only part of the source, nearest pixel, half transparent over white.
    render_->DrawBitmap(off, UiRect(100, 0, 200, 100), UiRect(5, 0, 10, 10), 128, ui::BlitQuality::kFast);
    EXPECT_TRUE(ColorNear(bitmap_, 110, 50, 0xFF7F7FFF, 3));
    EXPECT_TRUE(ColorNear(bitmap_, 190, 50, 0xFF7F7FFF, 3));
    // Tiled across: the picture repeats at its own size instead of stretching.
    White();
    render_->DrawImage(off, UiRect(0, 0, 40, 10), UiRect(), UiRect(), 255, true, false);
    EXPECT_TRUE(ColorNear(bitmap_, 2, 5, kRed));
    EXPECT_TRUE(ColorNear(bitmap_, 7, 5, kBlue));
    EXPECT_TRUE(ColorNear(bitmap_, 12, 5, kRed));
    EXPECT_TRUE(ColorNear(bitmap_, 37, 5, kBlue));
    // Corners wider than the destination shrink together instead of overlapping.
    render_->DrawImage(off, UiRect(50, 0, 56, 10), UiRect(), UiRect(5, 0, 5, 0), 255);
    EXPECT_TRUE(ColorNear(bitmap_, 51, 5, kRed));
    EXPECT_TRUE(ColorNear(bitmap_, 55, 5, kBlue));
    EXPECT_TRUE(ColorNear(bitmap_, 56, 5, kWhite));
    // Straight colours read back from premultiplied pixels.
    Bitmap glass(1, 1);
    ui::CreateRenderContext(glass)->Clear(UiRect(0, 0, 1, 1), 0x80FF0000);
    EXPECT_TRUE(ColorNear(glass, 0, 0, 0x80FF0000, 2));
}

TEST_F(RenderContextTest, VideoFrameBlitsIntoARectangle) {
    // A 720 x 1280 BGRA frame: green top half, red bottom half.
    const int w = 720, h = 1280;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 0;
            p[1] = y < h / 2 ? 255 : 0;
            p[2] = y < h / 2 ? 0 : 255;
            p[3] = 255;
        }
    }
    Bitmap video;
    ASSERT_TRUE(video.CopyFromBgra(frame.data(), w, h, w * 4));
    EXPECT_EQ(video.GetWidth(), w);
    EXPECT_FALSE(video.CopyFromBgra(frame.data(), w, h, w * 4 - 1));
    EXPECT_FALSE(video.CopyFromBgra(nullptr, w, h, w * 4));
    White();
    render_->DrawBitmap(video, UiRect(20, 10, 60, 90));
    EXPECT_TRUE(ColorNear(bitmap_, 40, 20, kGreen));
    EXPECT_TRUE(ColorNear(bitmap_, 40, 80, kRed));
    EXPECT_TRUE(ColorNear(bitmap_, 19, 50, kWhite));
    EXPECT_TRUE(ColorNear(bitmap_, 60, 50, kWhite));
}

TEST_F(RenderContextTest, ShrunkFramesAverageEverySourcePixel) {
    // One-pixel black and white stripes shrunk eight times come out an even grey when
    // filtered; the nearest pixel gives pure black or white.
    const int w = 720, h = 1280;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t v = (x % 2) ? 255 : 0;
            uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    Bitmap video;
    ASSERT_TRUE(video.CopyFromBgra(frame.data(), w, h, w * 4));
    render_->DrawBitmap(video, UiRect(0, 0, 90, 100));
    EXPECT_TRUE(ColorNear(bitmap_, 45, 50, 0xFF808080, 12));
    render_->DrawBitmap(video, UiRect(100, 0, 190, 100), {}, 255, ui::BlitQuality::kFast);
    uint32_t nearest = bitmap_.GetPixel(145, 50);
    EXPECT_TRUE(nearest == kBlack || nearest == kWhite) << std::hex << nearest;
}

TEST(RenderImageTest, DecodesPngJpegAndTheFirstGifFrame) {
    auto png = ui::DecodeImage(ui_test::ReadAll(CommonImage("render_sprite.png")));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetWidth(), 40);
    EXPECT_TRUE(ColorNear(*png, 15, 5, kGreen));
    auto jpeg = ui::DecodeImage(ui_test::ReadAll(CommonImage("render_photo.jpg")));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->GetWidth(), 32);
    EXPECT_EQ(jpeg->GetHeight(), 16);
    EXPECT_TRUE(ColorNear(*jpeg, 4, 8, kRed, 24));
    EXPECT_TRUE(ColorNear(*jpeg, 28, 8, kBlue, 24));
    auto gif = ui::DecodeImage(ui_test::ReadAll(CommonImage("render_anim.gif")));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->GetWidth(), 8);
    EXPECT_EQ(gif->GetPixel(0, 3), 0u);  // the transparent colour of the first frame
    EXPECT_TRUE(ColorNear(*gif, 4, 4, kGreen));  // the second frame is red

    // Broken and cut-off data never decodes into something.
    EXPECT_FALSE(ui::DecodeImage("not a picture"));
    std::string cut = ui_test::ReadAll(CommonImage("render_sprite.png"));
    EXPECT_FALSE(ui::DecodeImage(cut.substr(0, cut.size() / 2)));
    std::string gif_cut = ui_test::ReadAll(CommonImage("render_anim.gif"));
    EXPECT_FALSE(ui::DecodeImage(gif_cut.substr(0, 20)));
    std::string jpeg_cut = ui_test::ReadAll(CommonImage("render_photo.jpg"));
    EXPECT_FALSE(ui::DecodeImage(jpeg_cut.substr(0, 40)));
}

// A 2 x 2 uncompressed bitmap: red, green on the top row, blue, white below.
std::string TinyBmp(int bpp, bool topDown, uint32_t compression = 0) {
    const int stride = (2 * bpp + 31) / 32 * 4;
    std::string b(54 + 2 * stride, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, topDown ? static_cast<uint32_t>(-2) : 2u, 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bpp), 2);
    put(30, compression, 4);
    const uint32_t top[2] = {0xFF0000, 0x00FF00}, bottom[2] = {0x0000FF, 0xFFFFFF};
    for (int row = 0; row < 2; ++row) {
        const uint32_t* colours = (row == 0) == topDown ? top : bottom;
        for (int x = 0; x < 2; ++x) put(54 + row * stride + x * (bpp / 8), colours[x], 3);
    }
    return b;
}

TEST(RenderImageTest, DecodesUncompressedBitmaps) {
    for (int bpp : {24, 32}) {
        for (bool topDown : {false, true}) {
            auto bmp = ui::DecodeImage(TinyBmp(bpp, topDown));
            ASSERT_TRUE(bmp) << bpp << topDown;
            EXPECT_EQ(bmp->GetPixel(0, 0), 0xFFFF0000u);
            EXPECT_EQ(bmp->GetPixel(1, 0), 0xFF00FF00u);
            EXPECT_EQ(bmp->GetPixel(0, 1), 0xFF0000FFu);
            EXPECT_EQ(bmp->GetPixel(1, 1), 0xFFFFFFFFu);
        }
    }
    EXPECT_FALSE(ui::DecodeImage(TinyBmp(24, false, 1)));  // run-length coded
    EXPECT_FALSE(ui::DecodeImage(TinyBmp(8, false)));
    const std::string whole = TinyBmp(24, false);
    EXPECT_FALSE(ui::DecodeImage(whole.substr(0, whole.size() - 1)));
    EXPECT_FALSE(ui::DecodeImage(whole.substr(0, 30)));
}

TEST(RenderImageTest, CacheReadsAbsoluteDiskPathsAndRemembersMisses) {
    auto& cache = ui::ImageCache::Instance();
    cache.Clear();
    auto path = CommonImage("render_nine.png");
    auto image = cache.Get(path.wstring(), L"");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(cache.Get(path.wstring(), L""), image);  // decoded once
    EXPECT_FALSE(cache.Get(L"/no/such/picture.png", L""));
    EXPECT_FALSE(cache.Get(L"https://example.invalid/a.png", L""));
    EXPECT_FALSE(cache.Get(L"relative/picture.png", L""));
    cache.Clear();
}

TEST(RenderImageTest, ADiskPictureThatArrivesOrChangesLaterIsReadAgain) {
    auto& cache = ui::ImageCache::Instance();
    cache.Clear();
    testsupport::ScratchDir temp;
    const std::filesystem::path picture = temp.path() / "avatar.png";
    // Asked for before the download has written it: nothing, and nothing remembered.
    EXPECT_FALSE(cache.Get(picture.wstring(), L""));
    std::filesystem::copy_file(CommonImage("render_nine.png"), picture);
    auto first = cache.Get(picture.wstring(), L"");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 30);
    EXPECT_EQ(cache.Get(picture.wstring(), L""), first);

    // Replaced by another picture: the new one shows.
    std::filesystem::copy_file(CommonImage("icon_24x16.png"), picture, std::filesystem::copy_options::overwrite_existing);
    auto second = cache.Get(picture.wstring(), L"");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetWidth(), 24);
    cache.Clear();
}

}  // namespace
