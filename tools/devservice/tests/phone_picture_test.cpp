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

}  // namespace
}  // namespace devservice
