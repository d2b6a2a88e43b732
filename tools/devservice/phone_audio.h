#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devservice/phone_encoder.h"

namespace devservice::phone {

// Opus through libopus: a steady tone in 20 ms packets, the phone's sound while it plays.
class AudioEncoder {
public:
    AudioEncoder();
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    // sample_rate one of Opus's (8000, 12000, 16000, 24000, 48000), channels 1 or 2.
    bool Open(int sample_rate, int channels);
    // The next 20 ms of the tone, encoded; usually one packet.
    std::vector<std::string> EncodeNext();

    static constexpr int kPacketMs = 20;

private:
    void Close();

    EncoderContext enc_;
    int64_t samples_ = 0;
};

}  // namespace devservice::phone
