#pragma once

#include "codec/codec_interface.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace codec_interface {

// H.264, H.265 or (the picture decoder) MJPEG through libavcodec. Whole access units in,
// no parser, no frame threads and the low-delay flag, so each packet's picture comes out of
// the same decode call. A hardware decoder uses VAAPI when the machine has it and reads its
// pictures back as NV12.
class VideoDecoder final : public ICodecInterface {
public:
    VideoDecoder(int codecId, bool hardware);
    ~VideoDecoder() override;

    int init(int codecType, const CVideoCodecParam* param) override;
    int init(int, const CAudioCodecParam*) override { return -1; }
    int init(int, const CVideoEncodeParam*) override { return -1; }
    void uninit() override;
    int decode(const uint8_t* data, int length, CVideoDecodeOutParam* out) override;
    int decode(const uint8_t*, int, CAudioDecodeOutParam*) override { return -1; }
    int encode(const uint8_t*, int, CEncodeOutParam*) override { return -1; }
    int setOutputSize(const CVideoSize* size) override;

private:
    bool OpenHardware();
    // The picture in slot `slot` as planes the record can carry; false drops it.
    bool Normalise(int slot, CVideoDecodeOutParam* out);

    const int codecId_;
    const bool hardware_;
    AVCodecContext* ctx_ = nullptr;
    AVBufferRef* device_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* received_ = nullptr;
    AVFrame* frames_[kMaxDecodedPictures] = {};  // what the record points into
    SwsContext* sws_ = nullptr;                  // only for formats libyuv has no routine for
    bool onHardware_ = false;
    bool toldSoftware_ = false;  // the fallback is logged once per decoder, not at every init
    int outFormat_ = 0;
    int outWidth_ = 0;
    int outHeight_ = 0;
};

}  // namespace codec_interface
