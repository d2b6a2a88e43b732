#pragma once

// The emulated phone's screen as a picture: a moving background, a status line, the typed
// text and a red marker at the last touch point, so that a client's input shows in the video.

#include <cstdint>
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

// Draws frame number `frame` of the screen into the picture (sized to screen.video).
void RenderScreen(const PhoneScreen& screen, int64_t frame, Picture& picture);

// Draws text with the built-in 5x7 font, each font dot scale x scale pixels, in luma `luma`.
// Characters outside printable ASCII show as a hollow box. Returns the x after the text.
int DrawText(Picture& picture, int x, int y, int scale, std::string_view text, uint8_t luma);

}  // namespace devservice::phone
