#include "core/util/qr_bmp.h"

#include "testsupport/scratch_dir.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <cstdint>
#include <memory>

using testsupport::ReadAll;
using testsupport::ScratchDir;

namespace {

std::uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Colour of the picture pixel (x, y), y counted from the top, as one byte per channel
// when all three agree, else -1.
int Pixel(const std::string& file, int side, int x, int y) {
    const size_t at = 54 + static_cast<size_t>(side - 1 - y) * side * 3 + static_cast<size_t>(x) * 3;
    const auto b = static_cast<unsigned char>(file[at]);
    if (static_cast<unsigned char>(file[at + 1]) != b || static_cast<unsigned char>(file[at + 2]) != b) return -1;
    return b;
}

// Colour of module (mx, my) from the top-left, checking its 8 x 8 block is uniform.
int Module(const std::string& file, int side, int mx, int my) {
    const int colour = Pixel(file, side, mx * 8, my * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (Pixel(file, side, mx * 8 + x, my * 8 + y) != colour) return -1;
    return colour;
}

}  // namespace

TEST(QrBmp, VersionOneHeaderAndSizes) {
    ScratchDir dir;
    const auto path = dir / "qr.bmp";
    ASSERT_TRUE(WriteQrCodeBmp("hello", path));
    const std::string b = ReadAll(path);
    ASSERT_EQ(b.size(), 84726u);  // 21 modules: 168 x 168 pixels, 84672 bytes of rows
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), 84726u);
    EXPECT_EQ(Le32(b, 6), 0u);
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 168u);
    EXPECT_EQ(Le32(b, 22), 168u);  // positive: bottom-up rows
    EXPECT_EQ(Le16(b, 26), 1u);
    EXPECT_EQ(Le16(b, 28), 24u);
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(Le32(b, at), 0u) << at;
}

TEST(QrBmp, ModulesAreUprightBlocksWithoutQuietZone) {
    ScratchDir dir;
    const std::string text = "https://pay.example.com/qr?code=AbC123&t=9";
    const auto path = dir / "pay.bmp";
    ASSERT_TRUE(WriteQrCodeBmp(text, path));
    const std::string b = ReadAll(path);

    std::unique_ptr<QRcode, decltype(&QRcode_free)> ref(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1),
                                                         &QRcode_free);
    ASSERT_TRUE(ref);
    const int m = ref->width;
    const int side = m * 8;
    ASSERT_GT(m, 21);
    ASSERT_EQ(b.size(), 54u + static_cast<size_t>(side) * side * 3);  // rows of m*24 bytes need no padding

    // Finder patterns sit in the top-left, top-right and bottom-left corners, flush with
    // the picture's edges: the symbol is upright and has no quiet zone.
    for (auto [cx, cy] : {std::pair{0, 0}, std::pair{m - 7, 0}, std::pair{0, m - 7}}) {
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(Module(b, side, cx + i, cy), 0);
            EXPECT_EQ(Module(b, side, cx + i, cy + 6), 0);
        }
        EXPECT_EQ(Module(b, side, cx + 1, cy + 1), 255);
        EXPECT_EQ(Module(b, side, cx + 3, cy + 3), 0);
    }
    EXPECT_EQ(Module(b, side, 7, 7), 255);          // separator corner
    // The bottom-right corner holds an alignment pattern (versions 2 and up), not a finder.
    EXPECT_EQ(Module(b, side, m - 7, m - 7), 0);
    EXPECT_EQ(Module(b, side, m - 8, m - 8), 255);
    EXPECT_EQ(Module(b, side, m - 9, m - 9), 0);

    for (int my = 0; my < m; ++my)
        for (int mx = 0; mx < m; ++mx)
            ASSERT_EQ(Module(b, side, mx, my), (ref->data[my * m + mx] & 1) ? 0 : 255) << mx << "," << my;
}

TEST(QrBmp, RewritesAndFails) {
    ScratchDir dir;
    const auto path = dir / "qr.bmp";
    ASSERT_TRUE(WriteQrCodeBmp(std::string(300, 'x'), path));
    ASSERT_TRUE(WriteQrCodeBmp("hi", path));
    EXPECT_EQ(std::filesystem::file_size(path), 84726u);  // the old, larger picture is gone

    EXPECT_FALSE(WriteQrCodeBmp("", dir / "empty.bmp"));
    EXPECT_FALSE(WriteQrCodeBmp(std::string(4000, 'x'), dir / "toolong.bmp"));  // beyond version 40 at level H
    EXPECT_FALSE(WriteQrCodeBmp(std::string("a\0b", 3), dir / "zero.bmp"));
    EXPECT_FALSE(WriteQrCodeBmp("hello", dir / "missing" / "qr.bmp"));
    for (const char* name : {"empty.bmp", "toolong.bmp", "zero.bmp"}) EXPECT_FALSE(std::filesystem::exists(dir / name));
}
