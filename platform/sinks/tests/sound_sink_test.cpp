#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "sinks/sound_sink.h"

using namespace soundsink;
using codec_interface::CAudioDecodeOutParam;

namespace {

std::shared_ptr<CAudioDecodeOutParam> Packet(int frames, int channels, float value) {
    auto p = std::make_shared<CAudioDecodeOutParam>();
    p->samples.resize(size_t(frames) * channels * sizeof(float));
    auto* f = reinterpret_cast<float*>(p->samples.data());
    for (size_t i = 0; i < size_t(frames) * channels; ++i) f[i] = value;
    p->count = 1;
    p->blocks[0] = {p->samples.data(), int(p->samples.size())};
    p->sampleFormat = codec_interface::kSampleFloat;
    p->sampleRate = 48000;
    p->channels = channels;
    return p;
}

// Waits until the sink has played at least `frames`, up to a few seconds.
bool WaitPlayed(const SoundSink& sink, int64_t frames) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sink.played() < frames && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sink.played() >= frames;
}

// Plays ten 20 ms packets at once into a sink that lets five wait: the first five are
// pushed out, the last five play at the pace of the sound (about 100 ms).
void PlaysBoundedAndInRealTime(SoundSink& sink) {
    ASSERT_EQ(sink.init(2, 1920, 48000, 5, 16, 8), 0);
    sink.start();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) sink.play(Packet(960, 2, 0.1f * i));
    EXPECT_EQ(sink.dropped(), 5);
    ASSERT_TRUE(WaitPlayed(sink, 5 * 960));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(60));
    // A packet in another layout is not played.
    sink.play(Packet(960, 1, 0.5f));
    sink.stop();
    EXPECT_EQ(sink.dropped(), 5);
}

}  // namespace

TEST(SoundSink, PlaysOnSdlsDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundSink sink;
    PlaysBoundedAndInRealTime(sink);
    EXPECT_TRUE(sink.onDevice());
    EXPECT_NE(sink.init(0, 1920, 48000, 5, 16, 8), 0);
}

TEST(SoundSink, WithoutADeviceTheNullSinkTakesTheSoundAndSaysSoOnce) {
    std::mutex mu;
    int lines = 0;
    base::IBaseLogInterface::GetLogInstance()->SetSink([&](int, int, const std::string& text) {
        std::lock_guard l(mu);
        if (text.find("[SOUNDSINK]no audio device") != std::string::npos) ++lines;
    });
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    for (int round = 0; round < 2; ++round) {
        SoundSink sink;
        PlaysBoundedAndInRealTime(sink);
        EXPECT_FALSE(sink.onDevice());
    }
    base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(lines, 1);
}
