#pragma once

#include "codec/codec_interface.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace codec_interface {

// The microphone encoder: interleaved samples resampled by libswresample to the set-up's
// output rate, gathered in a FIFO and cut into the encoder's frames (960 samples, 20 ms at
// 48000 Hz), then libopus through libavcodec.
class AudioEncoder final : public ICodecInterface {
public:
    ~AudioEncoder() override;

    int init(int, const CVideoCodecParam*) override { return -1; }
    int init(int codecType, const CAudioCodecParam* param) override;
    int init(int, const CVideoEncodeParam*) override { return -1; }
    void uninit() override;
    int decode(const uint8_t*, int, CVideoDecodeOutParam*) override { return -1; }
    int decode(const uint8_t*, int, CAudioDecodeOutParam*) override { return -1; }
    int encode(const uint8_t* data, int length, CEncodeOutParam* out) override;
    int setOutputSize(const CVideoSize*) override { return -1; }

private:
    // Every whole frame the FIFO holds, encoded and appended to out.
    bool Drain(CEncodeOutParam* out, std::vector<size_t>* ends);

    AVCodecContext* ctx_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> resampled_;
    int inFrameBytes_ = 0;  // one sample of every input channel
    int64_t next_ = 0;      // the next frame's first sample, its time stamp
};

}  // namespace codec_interface
