#pragma once

// The emulated phone's screen as a picture: a moving background, a status line, the typed
// text and a red marker at the last touch point, so that a client's input shows in the video.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "devservice/phone_server.h"

namespace devservice::phone {

// A planar 4:2:0 picture (BT.601 limited range), width and height even.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;

    void Resize(int w, int h);
};

// The marker's colour: pure red, told apart from everything else by its V plane.
constexpr uint8_t kMarkerY = 81, kMarkerU = 90, kMarkerV = 240;

// Draws frame number `frame` of the screen into the picture (sized to screen.video), with the
// frame mark on top when screen.frame_mark is set. A screen on its side (rotation 1 or 3) is laid out across the long
// side and turned into the frame; the touch marker and the frame mark stay in frame pixels.
void RenderScreen(const PhoneScreen& screen, int64_t frame, Picture& picture);

// The frame mark: the frame number as kFrameMarkBits blocks side by side across the whole
// width of the top kFrameMarkRows rows, most significant bit first, white (luma 235) for a 1
// and black (16) for a 0. It survives encoding, scaling and conversion, so a test can tell
// which packet a decoded picture came from.
constexpr int kFrameMarkBits = 16;
constexpr int kFrameMarkRows = 16;
void DrawFrameMark(Picture& picture, int64_t frame);
// The frame number modulo 2^kFrameMarkBits read back from a picture of that width (or of any
// width the picture was scaled to, with its top rows scaled alike); brightness(x, y) is 0 to
// 255 at a point. -1 when a block is neither clearly bright nor clearly dark.
int ReadFrameMark(int width, int rows, const std::function<int(int x, int y)>& brightness);

// The picture as 0xAARRGGBB pixels row by row (opaque), for a still of the screen.
std::vector<uint32_t> ToArgb(const Picture& picture);

// Draws text with the built-in 5x7 font, each font dot scale x scale pixels, in luma `luma`.
// Characters outside printable ASCII show as a hollow box. Returns the x after the text.
int DrawText(Picture& picture, int x, int y, int scale, std::string_view text, uint8_t luma);

}  // namespace devservice::phone
