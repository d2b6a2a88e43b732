#include "core/util/image_png.h"

#include "testsupport/scratch_dir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

using testsupport::ReadAll;
using testsupport::ScratchDir;

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A 16 x 8 JPEG: left half red, right half blue.
void WriteJpeg(const std::filesystem::path& path) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&info, file);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(16 * 3);
    for (int x = 0; x < 16; ++x) {
        row[x * 3] = x < 8 ? 255 : 0;
        row[x * 3 + 2] = x < 8 ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The pixel as 0xAARRGGBB.
std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

Surface LoadPng(const std::filesystem::path& path) {
    Surface s(cairo_image_surface_create_from_png(path.c_str()));
    EXPECT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS) << path;
    return s;
}

}  // namespace

TEST(ConvertImageToPng, JpegBecomesPngOfSameSizeAndColours) {
    ScratchDir dir;
    const auto jpeg = dir / "shot.tmp";
    WriteJpeg(jpeg);
    const auto png = dir / "shot.png";
    ASSERT_TRUE(ConvertImageToPng(jpeg, png));
    const Surface out = LoadPng(png);
    ASSERT_EQ(cairo_image_surface_get_width(out.get()), 16);
    ASSERT_EQ(cairo_image_surface_get_height(out.get()), 8);
    const std::uint32_t red = PixelAt(out.get(), 2, 4);
    const std::uint32_t blue = PixelAt(out.get(), 13, 4);
    EXPECT_GT((red >> 16) & 0xFF, 200u);
    EXPECT_LT(red & 0xFF, 60u);
    EXPECT_GT(blue & 0xFF, 200u);
    EXPECT_LT((blue >> 16) & 0xFF, 60u);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png.part"));
}

TEST(ConvertImageToPng, PngIsCopiedPixelForPixel) {
    ScratchDir dir;
    Surface in(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 3));
    cairo_surface_flush(in.get());
    auto* data = cairo_image_surface_get_data(in.get());
    const int stride = cairo_image_surface_get_stride(in.get());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xFF000000u | (x * 50u << 16) | (y * 100u << 8) | 7u;
    cairo_surface_mark_dirty(in.get());
    const auto source = dir / "in.tmp";
    ASSERT_EQ(cairo_surface_write_to_png(in.get(), source.c_str()), CAIRO_STATUS_SUCCESS);

    ASSERT_TRUE(ConvertImageToPng(source, dir / "out.png"));
    const Surface out = LoadPng(dir / "out.png");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(out.get(), x, y), PixelAt(in.get(), x, y)) << x << "," << y;
}

TEST(ConvertImageToPng, FailuresLeaveTheTargetAlone) {
    ScratchDir dir;
    WriteJpeg(dir / "full.jpg");
    const std::string jpeg = ReadAll(dir / "full.jpg");
    const auto target = dir.Write("old.png", "previous");

    // Cut in the headers, and cut in the picture data (which libjpeg alone would fill
    // with grey): both fail.
    EXPECT_FALSE(ConvertImageToPng(dir.Write("cut1.jpg", jpeg.substr(0, 100)), target));
    EXPECT_FALSE(ConvertImageToPng(dir.Write("cut2.jpg", jpeg.substr(0, jpeg.size() - 10)), target));
    EXPECT_FALSE(ConvertImageToPng(dir.Write("text.tmp", "not a picture"), target));
    EXPECT_FALSE(ConvertImageToPng(dir.Write("bad.png", "\x89PNG\r\n\x1A\n garbage"), target));
    EXPECT_FALSE(ConvertImageToPng(dir / "missing.jpg", target));
    EXPECT_EQ(ReadAll(target), "previous");
    EXPECT_FALSE(std::filesystem::exists(dir / "old.png.part"));

    EXPECT_FALSE(ConvertImageToPng(dir / "full.jpg", dir / "no-such-dir" / "x.png"));
}
