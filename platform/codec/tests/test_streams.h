#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Streams the codec tests decode, made by the real encoders through libavcodec.
namespace codec_test {

// A planar 4:2:0 picture, Y then U then V, tightly packed.
struct Yuv {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
};

// Four flat quadrants: white, red, green, blue (BT.601 limited range).
Yuv Quadrants(int width, int height);

// `frames` pictures encoded by "libx264" or "libx265" (key picture first, no B-frames), one
// access unit per packet with the parameter sets in front of the key picture.
// `threads` above 1: libx264 with zerolatency cuts each picture into that many slices.
std::vector<std::string> EncodeVideo(const char* encoder, int width, int height, int frames, int threads = 1);

// `packets` 20 ms packets of a tone encoded by libopus.
std::vector<std::string> EncodeOpus(int sampleRate, int channels, int packets);

struct Nal {
    size_t start;  // the start code's offset
    size_t payload;
    size_t end;
};
// The NAL units of an Annex B buffer.
std::vector<Nal> SplitNals(const std::string& annexB);

}  // namespace codec_test
