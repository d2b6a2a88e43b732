#pragma once

// The numbers the codec library and the picture and sound outputs agree on. Every layer
// that names a pixel or sample format uses these; no other header repeats them.
namespace codec_interface {

// Pixel formats. Byte orders are as laid down in memory.
enum PixelFormat : int {
    kPixelBGRA = 1,      // 4 bytes a pixel: B, G, R, A (A is 255)
    kPixelYUYV = 2,      // packed 4:2:2: Y0, U, Y1, V for each pair of pixels
    kPixelI420 = 3,      // planar 4:2:0: Y plane, then U, then V
    kPixelBGR24 = 4,     // 3 bytes a pixel: B, G, R
    kPixelNV12 = 6,      // Y plane, then one plane of interleaved U, V at 4:2:0
    kPixelHardware = 7,  // decoded by a hardware decoder; its planes are NV12 as read back
};

// Sample formats of decoded and captured sound, always interleaved.
enum SampleFormat : int {
    kSampleU8 = 0,
    kSampleS16 = 1,
    kSampleS32 = 2,
    kSampleFloat = 3,
};

// Codec types of ICodecInterface::Create.
enum CodecType : int {
    kCodecH264Encoder = 0,
    kCodecH264Decoder = 1,
    kCodecH265Decoder = 3,
    kCodecH265HardwareDecoder = 4,
    kCodecH264HardwareDecoder = 6,
    kCodecPictureDecoder = 8,
    kCodecAudioEncoder = 16,
    kCodecAudioDecoder = 17,
};

}  // namespace codec_interface
