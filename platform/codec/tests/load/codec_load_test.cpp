// A program linked with the codec library alone, as the client is: libavcodec is not part
// of the process until the first encoder or decoder is made, and then works through the
// library's table (a sound round trip through Opus).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "codec/codec_interface.h"
#include "codec/codec_library.h"

namespace codec_interface {
namespace {

#define STRINGIFY2(x) #x
#define STRINGIFY(x) STRINGIFY2(x)

bool AvcodecInProcess() {
    void* handle = dlopen("libavcodec.so." STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

TEST(CodecLibraryLoad, LoadedAtTheFirstCodecAndWorks) {
    ASSERT_FALSE(AvcodecInProcess()) << "libavcodec is linked to the program: every start pays for its loading";
    EXPECT_FALSE(CodecLibrary::IsLoaded());

    auto encoder = ICodecInterface::Create(kCodecAudioEncoder);
    const CAudioCodecParam param{48000, 48000, 1, 1, 16, 64000, kSampleS16, -1};
    ASSERT_EQ(encoder->init(kCodecAudioEncoder, &param), 0);
    EXPECT_TRUE(AvcodecInProcess());
    EXPECT_TRUE(CodecLibrary::IsLoaded());

    auto decoder = ICodecInterface::Create(kCodecAudioDecoder);
    const CAudioCodecParam dparam{48000, 48000, 1, 1, 0, 0, -1, kSampleS16};
    ASSERT_EQ(decoder->init(kCodecAudioDecoder, &dparam), 0);
    int decodedPackets = 0;
    for (int n = 0; n < 10; ++n) {  // 20 ms at a time
        std::vector<uint8_t> sound(960 * 2);
        for (int i = 0; i < 960; ++i) {
            const int16_t v = int16_t(16000 * std::sin(2 * M_PI * 440 * double(n * 960 + i) / 48000));
            std::memcpy(&sound[size_t(i) * 2], &v, 2);
        }
        CEncodeOutParam out;
        ASSERT_GE(encoder->encode(sound.data(), int(sound.size()), &out), 0);
        for (const auto& p : out.packets) {
            CAudioDecodeOutParam decoded;
            ASSERT_EQ(decoder->decode(p.data, p.size, &decoded), 1);
            EXPECT_EQ(decoded.blocks[0].size, 960 * 2);
            ++decodedPackets;
        }
    }
    EXPECT_GT(decodedPackets, 5);
    decoder->uninit();
    encoder->uninit();
}

}  // namespace
}  // namespace codec_interface
