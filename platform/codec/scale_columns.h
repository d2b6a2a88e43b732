#pragma once

#include <cstdint>
#include <vector>

namespace codec_interface {

// The horizontal half of libyuv's bilinear downscale of one plane row (its ScaleFilterCols):
// destination pixel i blends source pixels (x + i * dx) >> 16 and the one after it by the 7-bit
// fraction of that position, to the same bytes as libyuv's SSSE3 routine. On a processor with
// AVX2 it takes 16 pixels a step from a table made once for the plane's columns (every row of
// a plane blends the same columns by the same fractions). x and dx are 16.16 fixed point, as
// libyuv's ScaleSlope gives them.
class ColumnScaler {
public:
    // Whether this processor and slope take the wide path; otherwise Scale goes pixel by pixel.
    // The wide path takes each run of 8 pixels from one 16-byte load, so it needs a slope under
    // 2 (a downscale to more than half the width).
    static bool Wide(int dx);

    ColumnScaler(int dstWidth, int x, int dx);

    // Reads up to 16 bytes past the last source pixel it blends: `src` must have that slack
    // after its row.
    void Scale(uint8_t* dst, const uint8_t* src) const;

private:
    // 16 destination pixels in two runs of 8: where each run's 16-byte load starts, the shuffle
    // that makes each pixel's byte pair (a, b) from it, and the pair's weights (128 - f, f).
    struct Step {
        int32_t base[2];
        uint8_t control[32];
        uint8_t weights[32];
    };
    static void ScaleWide(uint8_t* dst, const uint8_t* src, const Step* steps, int count);

    int dstWidth_, x_, dx_;
    std::vector<Step> table_;
};

}  // namespace codec_interface
