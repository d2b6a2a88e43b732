#pragma once

#include <string>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace devservice::phone {

// The libavcodec objects an encoder of the emulated phone holds, and the steps its
// encoders share.
class EncoderContext {
public:
    EncoderContext() = default;
    ~EncoderContext() { Reset(); }
    EncoderContext(const EncoderContext&) = delete;
    EncoderContext& operator=(const EncoderContext&) = delete;

    // Finds the named encoder and allocates its context, frame and packet; null (and
    // nothing held) when it cannot.
    const AVCodec* Allocate(const char* encoder_name);
    void Reset();
    // Sends `frame` and returns every packet that came out.
    std::vector<std::string> SendAndDrain();

    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

}  // namespace devservice::phone
