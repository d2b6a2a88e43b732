#pragma once

#include "codec/codec_interface.h"

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
struct AVPacket;

namespace codec_interface {

struct FilterLibrary;

// The camera encoder: the captured picture through the set-up's filter text and a scale to the
// asked size in a libavfilter graph, then libx264 through libavcodec without delay (no
// B-frames, zero latency), with the parameter sets in front of every key picture.
// libavfilter is loaded when the first encoder is set up, not with the program.
class VideoEncoder final : public ICodecInterface {
public:
    ~VideoEncoder() override;

    int init(int, const CVideoCodecParam*) override { return -1; }
    int init(int, const CAudioCodecParam*) override { return -1; }
    int init(int codecType, const CVideoEncodeParam* param) override;
    void uninit() override;
    int decode(const uint8_t*, int, CVideoDecodeOutParam*) override { return -1; }
    int decode(const uint8_t*, int, CAudioDecodeOutParam*) override { return -1; }
    int encode(const uint8_t* data, int length, CEncodeOutParam* out) override;
    int setOutputSize(const CVideoSize*) override { return -1; }

private:
    bool OpenGraph(const CVideoEncodeParam& param);
    bool OpenEncoder(const CVideoEncodeParam& param);

    const FilterLibrary* filters_ = nullptr;  // loaded when the first encoder is set up
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;  // owned by the graph
    AVFilterContext* sink_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* in_ = nullptr;
    AVFrame* filtered_ = nullptr;
    AVPacket* packet_ = nullptr;
    int inFormat_ = 0;
    int inWidth_ = 0;
    int inHeight_ = 0;
    int64_t next_ = 0;  // the next picture's number, its time stamp
};

}  // namespace codec_interface
