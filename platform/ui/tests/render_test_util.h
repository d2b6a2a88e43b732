#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "ui/render/bitmap.h"

namespace ui_test {

// Colours compare per channel within a tolerance: scaling and JPEG leave small errors.
inline ::testing::AssertionResult ColorNear(const ui::Bitmap& b, int x, int y, uint32_t want, int tolerance = 10) {
    uint32_t got = b.GetPixel(x, y);
    for (int shift : {24, 16, 8, 0}) {
        int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(g - w) > tolerance) {
            return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << got << ", want " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// Pixels of the rectangle [x0, x1) x [y0, y1) that pass the test.
inline int CountPixels(const ui::Bitmap& b, int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test(b.GetPixel(x, y))) ++n;
    return n;
}

// Ink of dark text: opaque and every channel low.
inline bool IsDark(uint32_t argb) {
    return (argb >> 24) > 200 && ((argb >> 16) & 0xFF) < 110 && ((argb >> 8) & 0xFF) < 110 && (argb & 0xFF) < 110;
}

}  // namespace ui_test
