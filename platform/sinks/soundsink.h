#pragma once

#include <memory>

#include "codec/codec_interface.h"

// soundsink: the sound output the SDK plays decoded sound through, on the machine's audio
// device (SDL2), or, without one, on a null output that takes the sound in real time.
namespace soundsink {

#define SOUNDSINK_API __attribute__((visibility("default")))

class SOUNDSINK_API IAudioPlayInterface {
public:
    static std::shared_ptr<IAudioPlayInterface> CreateSoundsink();

    // Float samples at sampleRate with `channels` interleaved. packetSamples is the number of
    // samples (all channels) in one packet, 1920 for 20 ms of 48 kHz stereo; at most
    // maxPackets packets wait to be played, the oldest go first when more come, so the delay
    // stays bounded. reserved1 and reserved2 are the caller's tuning values of another
    // output; this one needs none. 0 on success, also when there is no audio device.
    virtual int init(int channels, int packetSamples, int sampleRate, int maxPackets, int reserved1,
                     int reserved2) = 0;
    // One decoded packet in the initialised format; the output keeps the record until it has
    // played it.
    virtual void play(std::shared_ptr<codec_interface::CAudioDecodeOutParam> packet) = 0;
    virtual void start() = 0;
    // Pauses and drops what waits.
    virtual void stop() = 0;

    virtual ~IAudioPlayInterface() = default;
};

}  // namespace soundsink
