#include "codec/scale_columns.h"

#include <immintrin.h>

namespace codec_interface {

namespace {

// libyuv's rounding: ((128 - f) * a + f * b + 64) >> 7, f the top 7 bits of the position's
// fraction.
inline uint8_t Blend(const uint8_t* src, int x) {
    const int xi = int(unsigned(x) >> 16);
    const int f = int(unsigned(x) >> 9) & 0x7f;
    return uint8_t(((128 - f) * src[xi] + f * src[xi + 1] + 64) >> 7);
}

}  // namespace

bool ColumnScaler::Wide(int dx) {
    // Eight steps stay within one 16-byte load: 7 * dx >> 16 plus the pixel after it under 16.
    return dx > 0 && dx < (2 << 16) && __builtin_cpu_supports("avx2");
}

ColumnScaler::ColumnScaler(int dstWidth, int x, int dx) : dstWidth_(dstWidth), x_(x), dx_(dx) {
    if (!Wide(dx) || dstWidth < 16) return;
    table_.resize(size_t(dstWidth / 16));
    unsigned pos = unsigned(x);
    for (Step& step : table_) {
        for (int run = 0; run < 2; ++run) {
            const int base = int(pos >> 16);
            step.base[run] = base;
            for (int i = 0; i < 8; ++i, pos += unsigned(dx)) {
                const int rel = int(pos >> 16) - base;
                const int f = int(pos >> 9) & 0x7f;
                step.control[run * 16 + 2 * i] = uint8_t(rel);
                step.control[run * 16 + 2 * i + 1] = uint8_t(rel + 1);
                step.weights[run * 16 + 2 * i] = uint8_t(128 - f);
                step.weights[run * 16 + 2 * i + 1] = uint8_t(f);
            }
        }
    }
}

__attribute__((target("avx2"))) void ColumnScaler::ScaleWide(uint8_t* dst, const uint8_t* src, const Step* step,
                                                             int count) {
    const __m256i sub80 = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i add4040 = _mm256_set1_epi16(0x4040);
    for (const Step* end = step + count; step < end; ++step, dst += 16) {
        const __m256i control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step->control));
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step->weights));
        const __m256i source = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(src + step->base[1]),
                                                   reinterpret_cast<const __m128i*>(src + step->base[0]));
        // The pixels as signed bytes for the multiply, their 128s given back with the rounding.
        const __m256i pixels = _mm256_sub_epi8(_mm256_shuffle_epi8(source, control), sub80);
        const __m256i sums = _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, pixels), add4040), 7);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums, sums), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    }
}

void ColumnScaler::Scale(uint8_t* dst, const uint8_t* src) const {
    const int wide = int(table_.size()) * 16;
    if (wide > 0) ScaleWide(dst, src, table_.data(), int(table_.size()));
    int x = int(unsigned(x_) + unsigned(dx_) * unsigned(wide));
    for (int i = wide; i < dstWidth_; ++i, x = int(unsigned(x) + unsigned(dx_))) dst[i] = Blend(src, x);
}

}  // namespace codec_interface
