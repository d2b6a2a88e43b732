#include <gtest/gtest.h>

#include "testsupport/desktop_xvfb.h"
#include "os/key_state.h"

#include "desktop_fake_keyboard.h"

namespace {

using os::DesktopError;
namespace vk = os::vk;

TEST(DesktopKeyStateDouble, EitherSideCountsAndModifiersMakeShortcutFlags) {
    os::RecordingKeyStates keys;
    EXPECT_EQ(keys.ShortcutModifiers(), 0u);
    keys.SetDown(vk::kRShift, true);
    keys.SetDown(vk::kLControl, true);
    EXPECT_TRUE(keys.Get(vk::kShift).down);
    EXPECT_FALSE(keys.Get(vk::kLShift).down);
    EXPECT_EQ(keys.ShortcutModifiers(), 3u);
    keys.SetDown(vk::kMenu, true);
    EXPECT_EQ(keys.ShortcutModifiers(), 7u);

    keys.SetToggled(vk::kNumLock, true);
    EXPECT_TRUE(keys.Get(vk::kNumLock).toggled);
    EXPECT_FALSE(keys.Get(vk::kNumLock).down);

    keys.SetAvailable(false);
    os::KeyState state{true, true};
    EXPECT_EQ(keys.Query(vk::kShift, &state), DesktopError::kUnavailable);
    EXPECT_FALSE(state.down);
    EXPECT_EQ(keys.ShortcutModifiers(), 0u);
}

TEST(DesktopKeyState, WithoutADisplayEverythingIsUpAndUnavailable) {
    auto keys = os::CreateDesktopKeyStates("unix:65000");
    os::KeyState state;
    EXPECT_EQ(keys->Query(vk::kNumLock, &state), DesktopError::kUnavailable);
    EXPECT_EQ(keys->ShortcutModifiers(), 0u);
}

TEST(DesktopKeyState, HeldModifiersAndNumLockAreReadFromTheDisplay) {
    REQUIRE_TEST_DISPLAY();
    if (!desktop_test::TestDisplay::IsPrivate()) MISSING_PREREQUISITE("types keys: only on the tests' own Xvfb");
    const std::string& display = desktop_test::TestDisplay::Name();
    auto keys = os::CreateDesktopKeyStates(display);
    desktop_test::FakeKeyboard keyboard(display);
    const bool num_lock_was_on = keys->Get(vk::kNumLock).toggled;

    keyboard.Down(XK_Shift_R);
    keyboard.Down(XK_Control_L);
    EXPECT_TRUE(keys->Get(vk::kShift).down);
    EXPECT_TRUE(keys->Get(vk::kRShift).down);
    EXPECT_FALSE(keys->Get(vk::kLShift).down);
    EXPECT_EQ(keys->ShortcutModifiers(), 3u);
    keyboard.Down(XK_Alt_L);
    EXPECT_EQ(keys->ShortcutModifiers(), 7u);
    keyboard.Up(XK_Shift_R);
    keyboard.Up(XK_Control_L);
    keyboard.Up(XK_Alt_L);
    EXPECT_EQ(keys->ShortcutModifiers(), 0u);

    keyboard.Tap(XK_Num_Lock);
    EXPECT_NE(keys->Get(vk::kNumLock).toggled, num_lock_was_on);
    keyboard.Tap(XK_Num_Lock);
    EXPECT_EQ(keys->Get(vk::kNumLock).toggled, num_lock_was_on);
    os::KeyState state;
    EXPECT_EQ(keys->Query(0xFF, &state), DesktopError::kInvalidArgument);
}

}  // namespace
