#pragma once

#include <SDL.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "sinks/packet_queue.h"
#include "sinks/soundsink.h"

namespace soundsink {

// Plays on SDL2's default audio device. When SDL has no device to open, a null output
// takes the sound instead at the pace it would play, so the queue behaves the same.
class SoundSink final : public IAudioPlayInterface {
public:
    ~SoundSink() override;

    int init(int channels, int packetSamples, int sampleRate, int maxPackets, int reserved1,
             int reserved2) override;
    void play(std::shared_ptr<codec_interface::CAudioDecodeOutParam> packet) override;
    void start() override;
    void stop() override;

    bool onDevice() const { return device_ != 0; }
    // Any thread may watch the counts while the owner opens and closes the sink.
    int64_t played() const {
        std::lock_guard l(queueMu_);
        return queue_ ? queue_->played() : 0;
    }
    int64_t dropped() const {
        std::lock_guard l(queueMu_);
        return queue_ ? queue_->dropped() : 0;
    }

private:
    static void Callback(void* self, Uint8* stream, int bytes);
    void Close();
    void RunNull();

    // Replaced only by the owner's init and Close, under queueMu_ so that the counts can be
    // read from other threads.
    mutable std::mutex queueMu_;
    std::unique_ptr<PacketQueue> queue_;
    int channels_ = 0;
    int sampleRate_ = 0;
    int packetFrames_ = 0;
    SDL_AudioDeviceID device_ = 0;
    bool sdlAudio_ = false;  // this sink holds a reference on SDL's audio subsystem

    // The null output's pacing thread.
    std::mutex mu_;
    std::condition_variable cv_;
    bool running_ = false;
    bool quit_ = false;
    std::thread null_;
};

}  // namespace soundsink
