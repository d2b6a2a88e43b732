#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/codec_formats.h"

// The codec library the SDK decodes its streams with, over FFmpeg and libyuv.
//
// Decoders take whole access units (one picture's NAL units, Annex B) and decode without
// delay: a packet's picture leaves `decode` in the same call. Nothing here keeps a lock
// across calls; one instance is used by one thread at a time.
namespace codec_interface {

#define CODEC_API __attribute__((visibility("default")))

// Video decoders' set-up. Zero size: pictures keep the stream's size.
struct CVideoCodecParam {
    int pixelFormat = 0;  // what ImageCopyToBuffer writes; kPixelHardware asks for hardware pictures
    int width = 0;        // output size, see set-output-size
    int height = 0;
    int lowDelay = 0;     // non-zero: the stream has no reordering (what the SDK always passes)
    int sliceThreads = 0;  // above 1: a picture's slices decoded side by side on this many threads
};

// Sound codecs' set-up. A decoder reads {inRate, outRate, inChannels, outChannels, 0, 0,
// -1, outSampleFormat}: compressed input has no bits, bitrate or sample format.
struct CAudioCodecParam {
    int inSampleRate = 0;
    int outSampleRate = 0;
    int inChannels = 0;
    int outChannels = 0;
    int bitsPerSample = 0;
    int bitrate = 0;
    int inSampleFormat = -1;
    int outSampleFormat = kSampleFloat;
};

// The largest picture side a video decoder takes.
constexpr int kMaxVideoSide = 16384;

constexpr int kMaxDecodedPictures = 4;

// The pictures of one decode call; the planes belong to the decoder and stay valid until
// its next decode, set-output-size or uninit.
struct CVideoDecodeOutParam {
    int count = 0;
    int width = 0;        // the size ImageCopyToBuffer writes (the output size)
    int height = 0;
    int pixelFormat = 0;  // the planes: kPixelI420, kPixelNV12 or kPixelHardware (NV12 planes)
    int outPixelFormat = 0;  // what ImageCopyToBuffer writes, from the set-up
    int planeWidth = 0;      // the planes' own size (the stream's picture)
    int planeHeight = 0;
    int colorMatrix = 0;     // kMatrix... below
    struct Picture {
        uint8_t* data[4] = {};
        int linesize[4] = {};
    } pictures[kMaxDecodedPictures];
};

// How the planes' YUV turns into RGB.
enum ColorMatrix : int { kMatrixBt601 = 0, kMatrixBt709 = 1, kMatrixFullRange601 = 2 };

constexpr int kMaxAudioBlocks = 4;

// The sound of one decode call, in the set-up's output sample format, interleaved. The
// record owns its samples, so it may be handed on (to a sound output) as it is.
struct CAudioDecodeOutParam {
    CAudioDecodeOutParam() = default;
    CAudioDecodeOutParam(const CAudioDecodeOutParam&) = delete;
    CAudioDecodeOutParam& operator=(const CAudioDecodeOutParam&) = delete;

    int count = 0;
    struct Block {
        const uint8_t* data = nullptr;
        int size = 0;  // bytes
    } blocks[kMaxAudioBlocks];
    int sampleFormat = kSampleFloat;
    int sampleRate = 0;
    int channels = 0;
    std::vector<uint8_t> samples;  // what the blocks point into
};

// The camera encoder's set-up (codec type 0). The captured picture (inPixelFormat at
// inWidth x inHeight) runs through the filter text as a libavfilter graph, is then scaled to
// outWidth x outHeight in I420 and encoded as H.264.
struct CVideoEncodeParam {
    int inPixelFormat = 0;  // kPixelNV12, kPixelYUYV, kPixelBGR24 or kPixelI420
    int outWidth = 0;       // the encoded picture
    int outHeight = 0;
    int bitrate = 0;  // bit/s
    int frameRate = 0;
    int keyInterval = 0;  // pictures from one key picture to the next
    int inWidth = 0;      // the captured picture
    int inHeight = 0;
    char filter[256] = {};  // empty: no filter before the scale
    int cropWidth = 0;      // the picture the filter leaves
    int cropHeight = 0;
};

// The packets of one encode call. The bytes belong to the record. A packet's header, when it
// has one, is sent in front of its data; this library's encoders put everything in data.
struct CEncodeOutParam {
    struct Packet {
        const uint8_t* header = nullptr;
        int headerSize = 0;
        const uint8_t* data = nullptr;
        int size = 0;
        bool key = false;
    };
    std::vector<Packet> packets;
    std::vector<uint8_t> bytes;  // what the packets point into
};

struct CSeqParameterSet {
    int width = 0;   // after cropping
    int height = 0;
    int profile = 0;
    int level = 0;   // H.264 level_idc, H.265 general_level_idc
    int chromaFormat = 0;
    int bitDepth = 0;  // luma
};

struct CVideoSize {
    int width = 0;
    int height = 0;
};

class CODEC_API ICodecInterface {
public:
    // A codec of the type (CodecType), or null when this library has none of that type.
    // The hardware decoders fall back to software (logged once) where the machine has no
    // hardware decoding; they then never report kPixelHardware.
    static std::shared_ptr<ICodecInterface> Create(int codecType);

    // 0 on success. A second init starts again with the new set-up.
    virtual int init(int codecType, const CVideoCodecParam* param) = 0;
    virtual int init(int codecType, const CAudioCodecParam* param) = 0;
    virtual int init(int codecType, const CVideoEncodeParam* param) = 0;
    virtual void uninit() = 0;
    // One whole packet. Negative on failure, else the number of pictures or sound blocks
    // written to out. A null or empty packet is refused (it would end the stream).
    virtual int decode(const uint8_t* data, int length, CVideoDecodeOutParam* out) = 0;
    virtual int decode(const uint8_t* data, int length, CAudioDecodeOutParam* out) = 0;
    // Encoders: one captured picture of the set-up's input size and format, or interleaved
    // samples of the set-up's input format (any whole number of sample frames). Negative on
    // failure, else the number of packets written to out (0 while the encoder gathers input).
    virtual int encode(const uint8_t* data, int length, CEncodeOutParam* out) = 0;
    // Pictures from now on are written at this size (zero: the stream's size again).
    virtual int setOutputSize(const CVideoSize* size) = 0;

    // Width and height of a sequence parameter set (with or without its start code), read
    // from the bytes given and never beyond; false when it cannot be read.
    static bool H264DecodeSeqParameterSet(const uint8_t* data, int length, CSeqParameterSet* result);
    static bool H265DecodeSeqParameterSet(const uint8_t* data, int length, CSeqParameterSet* result);

    // Bytes of one picture of the size in the format; 0 for a format without a buffer form,
    // a size out of range, or more than kMaxImageBytes.
    static int ImageGetBufferSize(int pixelFormat, int width, int height);
    // Writes picture `index` of the record into the buffer in the record's outPixelFormat at
    // its width and height; returns the bytes written, 0 when the buffer is too small or the
    // picture cannot be written.
    static int ImageCopyToBuffer(uint8_t* buffer, int size, const CVideoDecodeOutParam* out, int index);
    // Whether the record's pictures can be written a band of rows at a time (BGRA, unscaled
    // or scaled down by libyuv's plain bilinear filter).
    static bool ImageRowsSupported(const CVideoDecodeOutParam* out);
    // Writes rows [firstRow, firstRow + rows) of picture `index` as BGRA at their place in a
    // buffer of `size` bytes that holds the whole picture; bands written apart, on any
    // threads, make the picture ImageCopyToBuffer writes. Returns the band's bytes, 0 when the
    // rows or the buffer are out of range or the record cannot be written by rows.
    static int ImageCopyRowsToBuffer(uint8_t* buffer, int size, const CVideoDecodeOutParam* out, int index,
                                     int firstRow, int rows);

    static constexpr int64_t kMaxImageBytes = int64_t{1} << 28;

    virtual ~ICodecInterface() = default;
};

}  // namespace codec_interface
