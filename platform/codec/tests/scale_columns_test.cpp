#include <gtest/gtest.h>

#include <libyuv/cpu_id.h>
#include <libyuv/scale.h>
#include <libyuv/scale_row.h>

#include <random>
#include <string>
#include <vector>

#include "codec/scale_columns.h"

using codec_interface::ColumnScaler;

// The columns of a plane row blended to the same bytes as libyuv's SSSE3 routine, which scales
// the picture whole: for the slopes a downscale gives, from any start, for any width (the runs of
// 16 and the pixels after them), never writing past the row.
TEST(ColumnScaler, BlendsAsLibyuvDoes) {
#ifndef HAS_SCALEFILTERCOLS_SSSE3
    GTEST_SKIP() << "libyuv has no SSSE3 columns here";
#else
    if (!libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3)) GTEST_SKIP() << "no SSSE3";
    struct Slope {
        std::string name;
        int srcWidth, dstWidth, x, dx;
    };
    std::vector<Slope> slopes;
    // The geometries of the phone window's view (luma, chroma) and others, as libyuv sets them up.
    for (auto [src, dst] : {std::pair{720, 405}, {360, 203}, {721, 404}, {641, 333}, {320, 161}, {100, 99}, {64, 17}}) {
        int x = 0, y = 0, dx = 0, dy = 0;
        libyuv::ScaleSlope(src, 16, dst, 8, libyuv::kFilterBilinear, &x, &y, &dx, &dy);
        slopes.push_back({std::to_string(src) + " to " + std::to_string(dst), src, dst, x, dx});
    }
    // Slopes at the wide path's edge and starts with every fraction bit set.
    slopes.push_back({"just under half", 1000, 501, 0x7fff, (2 << 16) - 1});
    slopes.push_back({"half", 1000, 500, 0, 2 << 16});
    slopes.push_back({"almost one", 500, 499, 0xffff, 0xfffe});
    slopes.push_back({"a small step", 300, 290, 0x1234, 0x10001});
    std::mt19937 random(7);
    for (const Slope& s : slopes) {
        for (int width : {s.dstWidth, 1, 15, 16, 17, 31, 33}) {
            if (width > s.dstWidth) continue;
            SCOPED_TRACE(s.name + ", " + std::to_string(width) + " pixels");
            // The source row with the slack after it that a plane's blended row has.
            std::vector<uint8_t> src(size_t(s.srcWidth) + 64);
            for (auto& b : src) b = uint8_t(random());
            std::vector<uint8_t> expected(size_t(width) + 16, 0xA5), got(expected.size(), 0xA5);
            libyuv::ScaleFilterCols_SSSE3(expected.data(), src.data(), width, s.x, s.dx);
            ColumnScaler(width, s.x, s.dx).Scale(got.data(), src.data());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(int(got[i]), int(expected[i])) << (i < size_t(width) ? "pixel " : "past the row at ") << i;
        }
    }
#endif
}
