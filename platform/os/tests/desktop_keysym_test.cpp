#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "os/desktop_types.h"
#include "os/desktop_x11.h"

namespace {

TEST(DesktopKeysyms, VirtualKeysMapToTheKeysOfAnXKeyboard) {
    namespace vk = os::vk;
    struct Case { int vk; KeySym sym; };
    const Case cases[] = {
        {'Q', XK_q}, {'A', XK_a}, {'Z', XK_z}, {'0', XK_0}, {'9', XK_9},
        {vk::kF1, XK_F1}, {vk::kF1 + 11, XK_F12}, {vk::kF1 + 23, XK_F24},
        {vk::kNumpad0 + 8, XK_KP_8}, {vk::kDecimal, XK_KP_Decimal}, {vk::kMultiply, XK_KP_Multiply},
        {vk::kBack, XK_BackSpace}, {vk::kReturn, XK_Return}, {vk::kEscape, XK_Escape}, {vk::kSpace, XK_space},
        {vk::kPrior, XK_Prior}, {vk::kNext, XK_Next}, {vk::kLeft, XK_Left}, {vk::kDown, XK_Down},
        {vk::kSnapshot, XK_Print}, {vk::kDelete, XK_Delete}, {vk::kClear, XK_Clear},
        {vk::kNumLock, XK_Num_Lock}, {vk::kScroll, XK_Scroll_Lock}, {vk::kCapital, XK_Caps_Lock},
        {vk::kLWin, XK_Super_L}, {vk::kRMenu, XK_Alt_R}, {vk::kShift, XK_Shift_L},
        {vk::kOem1, XK_semicolon}, {vk::kOemPlus, XK_equal}, {vk::kOemComma, XK_comma},
        {vk::kOemMinus, XK_minus}, {vk::kOemPeriod, XK_period}, {vk::kOem2, XK_slash}, {vk::kOem3, XK_grave},
        {vk::kOem4, XK_bracketleft}, {vk::kOem5, XK_backslash}, {vk::kOem6, XK_bracketright},
        {vk::kOem7, XK_apostrophe},
        // Codes without a key of their own.
        {0, NoSymbol}, {0x07, NoSymbol}, {0x3A, NoSymbol}, {0x88, NoSymbol}, {0xFF, NoSymbol},
    };
    for (const auto& c : cases) EXPECT_EQ(os::x11::VirtualKeyToKeysym(c.vk), c.sym) << "vk " << c.vk;
}

}  // namespace
