#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devservice/phone_encoder.h"

#include "devservice/phone_picture.h"
#include "devservice/phone_server.h"

namespace devservice::phone {

// H.264 through libx264 or H.265 through libx265: Annex B with the parameter sets in front of
// every key frame (a client can start decoding at any of them), no B-frames, tuned for low
// latency, one packet a picture.
class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // False when the encoder is missing or refuses the settings.
    bool Open(const PhoneVideo& video);
    // One picture in, the packets that came out (with zero latency: one per picture).
    // key forces a key frame.
    std::vector<std::string> Encode(const Picture& picture, bool key);

private:
    void Close();

    EncoderContext enc_;
    int64_t pts_ = 0;
};

// `frames` pictures of the emulated screen with a moving touch, encoded as the phone streams
// them; the first packet is a key picture with the parameter sets, so the packets can be
// decoded in a loop. Empty when the encoder cannot open.
std::vector<std::string> EncodeScreenClip(const PhoneVideo& video, int frames);

}  // namespace devservice::phone
