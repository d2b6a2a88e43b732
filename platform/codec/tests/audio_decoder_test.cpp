#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "codec/codec_interface.h"
#include "codec/tests/test_streams.h"

using namespace codec_interface;

TEST(AudioDecoder, OpusToInterleavedSamples) {
    struct Case { int rate, channels, format, bytes; };
    const Case cases[] = {
        {48000, 2, kSampleFloat, 4},  // what the phone object asks for
        {16000, 1, kSampleFloat, 4},  // resampled from Opus's 48 kHz
        {48000, 2, kSampleS16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels) + "/" + std::to_string(c.format));
        const auto packets = codec_test::EncodeOpus(c.rate, c.channels, 6);
        ASSERT_EQ(packets.size(), 6u);
        auto codec = ICodecInterface::Create(kCodecAudioDecoder);
        const CAudioCodecParam param{c.rate, c.rate, c.channels, c.channels, 0, 0, -1, c.format};
        ASSERT_EQ(codec->init(kCodecAudioDecoder, &param), 0);
        float peak = 0;
        int total = 0;
        for (const auto& packet : packets) {
            CAudioDecodeOutParam out;
            ASSERT_EQ(codec->decode(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()), &out), 1);
            ASSERT_EQ(out.blocks[0].size % (c.channels * c.bytes), 0);
            const int samples = out.blocks[0].size / (c.channels * c.bytes);
            total += samples;
            if (c.rate == 48000) {
                ASSERT_EQ(samples, 960);  // 20 ms a channel, nothing held back
            }
            EXPECT_EQ(out.blocks[0].data, out.samples.data());
            EXPECT_EQ(out.sampleRate, c.rate);
            EXPECT_EQ(out.channels, c.channels);
            if (c.format == kSampleFloat) {
                std::vector<float> f(size_t(samples) * c.channels);
                std::memcpy(f.data(), out.blocks[0].data, f.size() * 4);
                for (size_t i = 0; i < f.size(); ++i) {
                    peak = std::max(peak, std::fabs(f[i]));
                    // Both channels carry the same tone.
                    if (c.channels == 2 && i % 2) {
                        EXPECT_NEAR(f[i], f[i - 1], 0.05f);
                    }
                }
            }
        }
        // The resampler may hold a few samples back, never a packet's worth.
        EXPECT_NEAR(total, 6 * c.rate / 50, c.rate / 500);
        if (c.format == kSampleFloat) {
            EXPECT_NEAR(peak, 8000.0f / 32768, 0.08f);
        }
        CAudioDecodeOutParam out;
        EXPECT_LT(codec->decode(nullptr, 3, &out), 0);
    }
}

TEST(AudioDecoder, RefusesWhatItCannotDecodeTo) {
    auto codec = ICodecInterface::Create(kCodecAudioDecoder);
    const CAudioCodecParam bad[] = {
        {0, 0, 2, 2, 0, 0, -1, kSampleFloat},
        {48000, 48000, 3, 3, 0, 0, -1, kSampleFloat},
        {48000, 48000, 2, 2, 0, 0, -1, 9},
    };
    for (const auto& p : bad) EXPECT_NE(codec->init(kCodecAudioDecoder, &p), 0) << p.outSampleRate;
    const CVideoCodecParam video{kPixelBGRA, 0, 0, 1};
    EXPECT_NE(codec->init(kCodecAudioDecoder, &video), 0);
}
