// Each emulated phone's picture shows its own instance number on a tint of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "devservice/phone_picture.h"

namespace devservice {
namespace {

struct Rendered {
    phone::Picture picture;
    int u = 0, v = 0;  // chroma below the frame mark
    int bright = 0;    // bright luma dots in the lower half
};

Rendered Render(const std::string& instance) {
    PhoneScreen screen;
    screen.video = PhoneVideo{288, 512, 1, 64};
    screen.instance = instance;
    Rendered r;
    phone::RenderScreen(screen, 0, r.picture);
    const int cw = r.picture.width / 2;
    r.u = r.picture.u[size_t(100) * cw + 10];
    r.v = r.picture.v[size_t(100) * cw + 10];
    for (int y = r.picture.height / 2; y < r.picture.height; ++y)
        for (int x = 0; x < r.picture.width; ++x) r.bright += r.picture.y[size_t(y) * r.picture.width + x] > 150;
    return r;
}

TEST(PhonePicture, InstancesDifferInTintAndNumber) {
    const Rendered none = Render("");
    const Rendered a = Render("CPH-DEV-0001");
    const Rendered b = Render("CPH-DEV-0002");
    EXPECT_EQ(none.u, 128);
    EXPECT_EQ(none.v, 128);
    EXPECT_EQ(none.bright, 0);
    EXPECT_GT(a.bright, 100);  // the number across the lower half
    EXPECT_TRUE(a.u != b.u || a.v != b.v);
    EXPECT_EQ(Render("CPH-DEV-0001").u, a.u);  // the same phone keeps its tint
    for (const Rendered* r : {&a, &b}) {
        // Near neutral: never mistaken for the touch marker's red.
        EXPECT_LE(std::abs(r->u - 128), 30);
        EXPECT_LE(std::abs(r->v - 128), 30);
    }
    // The frame mark stays readable.
    const phone::Picture& p = a.picture;
    EXPECT_EQ(phone::ReadFrameMark(p.width, phone::kFrameMarkRows,
                                   [&](int x, int y) { return p.y[size_t(y) * p.width + x]; }),
              0);
}

// A phone on its side draws its screen laid out across the long side and turned into the
// same portrait frame, the way a client turns it back: rotation 1 a quarter turn clockwise,
// 3 the other way. The marker stays where the touch was, in frame pixels.
TEST(PhonePicture, OnItsSideTheScreenIsDrawnTurnedWithinTheFrame) {
    const int w = 144, h = 256;
    PhoneScreen side;
    side.video = PhoneVideo{h, w, 1, 64};  // the upright layout of the turned screen
    side.instance = "CPH-DEV-0001";
    side.text = "typed";
    phone::Picture upright;
    phone::RenderScreen(side, 0, upright);
    for (int rotation : {1, 3}) {
        SCOPED_TRACE(rotation);
        PhoneScreen screen = side;
        screen.video = PhoneVideo{w, h, 1, 64};
        screen.rotation = rotation;
        phone::Picture turned;
        phone::RenderScreen(screen, 0, turned);
        int differing = 0;
        for (int fy = phone::kFrameMarkRows; fy < h; ++fy)
            for (int fx = 0; fx < w; ++fx) {
                const int lx = rotation == 1 ? fy : h - 1 - fy;
                const int ly = rotation == 1 ? w - 1 - fx : fx;
                // The upright one's frame mark, and the status line, which names the rotation.
                if (ly < phone::kFrameMarkRows + 12) continue;
                differing += turned.y[size_t(fy) * w + fx] != upright.y[size_t(ly) * h + lx];
            }
        EXPECT_EQ(differing, 0);
        screen.marker_x = 20;
        screen.marker_y = 200;
        phone::RenderScreen(screen, 0, turned);
        EXPECT_EQ(turned.v[size_t(200 / 2) * (w / 2) + 20 / 2], phone::kMarkerV);
    }
}

TEST(PhonePicture, AStillShowsTheScreenInItsColours) {
    PhoneScreen screen;
    screen.video = PhoneVideo{288, 512, 1, 64};
    screen.marker_x = 100;
    screen.marker_y = 300;
    phone::Picture picture;
    phone::RenderScreen(screen, 0, picture);
    const std::vector<uint32_t> argb = phone::ToArgb(picture);
    ASSERT_EQ(argb.size(), size_t(288) * 512);
    const uint32_t marker = argb[size_t(300) * 288 + 100];
    EXPECT_GE((marker >> 16) & 0xFF, 200u) << std::hex << marker;  // red
    EXPECT_LE((marker >> 8) & 0xFF, 40u) << std::hex << marker;
    EXPECT_LE(marker & 0xFF, 40u) << std::hex << marker;
    EXPECT_EQ(marker >> 24, 0xFFu);
    const uint32_t mark = argb[5];  // frame 0: the frame mark's leftmost block is black
    EXPECT_LE((mark >> 16) & 0xFF, 8u) << std::hex << mark;
}

}  // namespace
}  // namespace devservice

namespace devservice {
namespace {

// Without the frame mark the top rows are the screen itself, upright or on its side: no
// black and white blocks along the edge that a client turns to the side of a landscape tile.
TEST(PhonePicture, WithoutTheFrameMarkTheTopRowsAreTheScreen) {
    for (const int rotation : {0, 1, 3}) {
        SCOPED_TRACE(rotation);
        PhoneScreen screen;
        screen.video = PhoneVideo{288, 512, 1, 64};
        screen.instance = "CPH-DEV-0001";
        screen.rotation = rotation;
        screen.frame_mark = false;
        phone::Picture bare;
        phone::RenderScreen(screen, 0x5A5A, bare);
        // The option's default keeps the mark for the tests that read it.
        screen.frame_mark = true;
        phone::Picture marked;
        phone::RenderScreen(screen, 0x5A5A, marked);
        const auto luma = [](const phone::Picture& p, int x, int y) {
            return static_cast<int>(p.y[size_t(y) * p.width + x]);
        };
        EXPECT_EQ(
            phone::ReadFrameMark(marked.width, phone::kFrameMarkRows, [&](int x, int y) { return luma(marked, x, y); }),
            0x5A5A);
        int differ = 0, blocks = 0;
        for (int y = 0; y < bare.height; ++y)
            for (int x = 0; x < bare.width; ++x) {
                const bool changed = luma(bare, x, y) != luma(marked, x, y);
                if (y >= phone::kFrameMarkRows) {
                    EXPECT_FALSE(changed) << x << "," << y;
                    continue;
                }
                differ += changed;
                blocks += luma(bare, x, y) <= 20 || luma(bare, x, y) >= 230;
            }
        EXPECT_GT(differ, bare.width * phone::kFrameMarkRows / 2);
        // Upright, the top rows hold only the screen's background there (the sweeping bar is
        // off the screen in an even frame at one picture a second).
        if (rotation == 0) {
            EXPECT_EQ(blocks, 0);
        }
    }
}

}  // namespace
}  // namespace devservice
