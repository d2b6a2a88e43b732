#pragma once

#include <cstdint>

// The picture-quality record the streaming library reports back (getVideoLevelResult):
// the mode it was given, then the picture's width and height, its fps and bitrate.
struct VideoLevel {
    int mode = 0;
    int width = 0;
    int height = 0;
    int fps = 0;
    int bitrate = 0;  // kbit/s
};

// Error codes the client tells apart.
inline constexpr int kSWErrorLoginFailed = 0x30005;
inline constexpr int kSWErrorConnectionLost = 0x30006;
inline constexpr int kSWErrorKicked = 0x30012;
inline constexpr int kSWErrorNoResource = 0x30026;

// The library's millisecond clock (monotonic). Tests may set it.
int64_t get_time_now_ms();
