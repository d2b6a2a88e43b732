#pragma once

#include "codec/codec_interface.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace codec_interface {

// Opus through libavcodec, resampled to the set-up's output rate and handed out interleaved
// in its output sample format.
class AudioDecoder final : public ICodecInterface {
public:
    ~AudioDecoder() override;

    int init(int, const CVideoCodecParam*) override { return -1; }
    int init(int codecType, const CAudioCodecParam* param) override;
    int init(int, const CVideoEncodeParam*) override { return -1; }
    void uninit() override;
    int decode(const uint8_t*, int, CVideoDecodeOutParam*) override { return -1; }
    int decode(const uint8_t* data, int length, CAudioDecodeOutParam* out) override;
    int encode(const uint8_t*, int, CEncodeOutParam*) override { return -1; }
    int setOutputSize(const CVideoSize*) override { return -1; }

private:
    // The decoded frame, resampled and interleaved, appended to out's samples.
    bool Convert(CAudioDecodeOutParam* out);

    AVCodecContext* ctx_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;  // made at the first frame, when the decoder's format is known
    int outFormat_ = kSampleFloat;
    int outRate_ = 0;
    int outChannels_ = 0;
};

}  // namespace codec_interface
