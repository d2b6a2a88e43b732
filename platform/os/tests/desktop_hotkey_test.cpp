#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "testsupport/desktop_xvfb.h"
#include "os/hotkey.h"

#include <X11/XKBlib.h>

#include "desktop_fake_keyboard.h"

namespace {

using os::DesktopError;
using os::kModAlt;
using os::kModControl;
using os::kModNoRepeat;
using os::kModShift;
using os::kModWin;

constexpr int kQ = 'Q';
constexpr int kS = 'S';
constexpr unsigned kCtrl = kModControl | kModNoRepeat;

struct Presses {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<os::WindowId, int>> seen;

    os::HotKeys::PressedHandler Handler() {
        return [this](os::WindowId window, int id) {
            std::lock_guard lock(mutex);
            seen.emplace_back(window, id);
            cv.notify_all();
        };
    }
    size_t WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, limit, [&] { return seen.size() >= count; });
        return seen.size();
    }
};

TEST(DesktopHotKeyDouble, ShortcutFlagsBecomeRegistrationFlagsWithoutRepeat) {
    struct Case { unsigned shortcut; unsigned expected; };
    const Case cases[] = {
        {0, kModNoRepeat},
        {1, kModShift | kModNoRepeat},
        {2, kModControl | kModNoRepeat},
        {4, kModAlt | kModNoRepeat},
        {8, kModWin | kModNoRepeat},
        {7, kModShift | kModControl | kModAlt | kModNoRepeat},
    };
    for (const auto& c : cases) EXPECT_EQ(os::HotKeyModifiersFromShortcut(c.shortcut), c.expected) << c.shortcut;
    // 593 = Ctrl+Q as a stored value.
    EXPECT_EQ(os::HotKeyModifiersFromShortcut(593 >> 8), kCtrl);
    EXPECT_EQ(593 & 0xFF, kQ);
}

TEST(DesktopHotKeyDouble, WindowListKeepsEachIdOnceInOrderOfLastRegistration) {
    os::RecordingHotKeys keys;
    const os::WindowId main = 0x10;
    EXPECT_TRUE(keys.Register(main, 1000, kCtrl, kQ));
    EXPECT_TRUE(keys.Register(main, 1001, kCtrl, kS));
    EXPECT_TRUE(keys.Register(main, 1000, kCtrl, kQ));
    EXPECT_EQ(keys.IdsOf(main), (std::vector<int>{1001, 1000}));
    EXPECT_EQ(keys.LastError(), DesktopError::kNone);

    EXPECT_FALSE(keys.Unregister(main, 1003));
    EXPECT_EQ(keys.LastError(), DesktopError::kHotKeyNotRegistered);
    EXPECT_TRUE(keys.Unregister(main, 1001));
    EXPECT_FALSE(keys.IsGrabbed(kCtrl, kS));
    EXPECT_EQ(keys.IdsOf(main), (std::vector<int>{1000}));

    EXPECT_FALSE(keys.Register(main, 1002, kCtrl, 0));
    EXPECT_EQ(keys.LastError(), DesktopError::kInvalidArgument);
    EXPECT_FALSE(keys.Register(main, 1002, 0x100, kS));
    EXPECT_EQ(keys.LastError(), DesktopError::kInvalidArgument);

    keys.ReleaseWindow(main);
    EXPECT_TRUE(keys.IdsOf(main).empty());
    EXPECT_FALSE(keys.IsGrabbed(kCtrl, kQ));
}

TEST(DesktopHotKeyDouble, ACombinationHeldElsewhereIsAConflict) {
    os::RecordingHotKeys keys;
    keys.HoldByOtherProgram(kModControl, kQ);
    EXPECT_FALSE(keys.Register(1, 1000, kCtrl, kQ));
    EXPECT_EQ(keys.LastError(), DesktopError::kHotKeyAlreadyRegistered);
    EXPECT_TRUE(keys.IdsOf(1).empty());

    // Held by another window of this program: the same refusal.
    EXPECT_TRUE(keys.Register(1, 1001, kCtrl, kS));
    EXPECT_FALSE(keys.Register(2, 7, kModControl, kS));
    EXPECT_EQ(keys.LastError(), DesktopError::kHotKeyAlreadyRegistered);
    // Another modifier set is another combination.
    EXPECT_TRUE(keys.Register(2, 7, kModControl | kModShift, kS));
    EXPECT_EQ(keys.LastError(), DesktopError::kNone);

    keys.SetAvailable(false);
    EXPECT_FALSE(keys.Register(2, 8, kCtrl, 'W'));
    EXPECT_EQ(keys.LastError(), DesktopError::kUnavailable);
}

TEST(DesktopHotKeyDouble, MovingAnIdReleasesTheOldKeysUnlessTheNewOnesAreRefused) {
    os::RecordingHotKeys keys;
    Presses presses;
    keys.SetPressedHandler(presses.Handler());
    ASSERT_TRUE(keys.Register(5, 1000, kCtrl, kQ));

    keys.HoldByOtherProgram(kModAlt, kQ);
    EXPECT_FALSE(keys.Register(5, 1000, kModAlt | kModNoRepeat, kQ));
    EXPECT_TRUE(keys.IsGrabbed(kCtrl, kQ));  // the old combination still works
    EXPECT_TRUE(keys.Press(kModControl, kQ));

    ASSERT_TRUE(keys.Register(5, 1000, kCtrl, 'W'));
    EXPECT_FALSE(keys.IsGrabbed(kCtrl, kQ));
    EXPECT_FALSE(keys.Press(kModControl, kQ));
    EXPECT_TRUE(keys.Press(kModControl, 'W'));
    EXPECT_EQ(presses.seen, (std::vector<std::pair<os::WindowId, int>>{{5, 1000}, {5, 1000}}));
    EXPECT_EQ(keys.IdsOf(5), (std::vector<int>{1000}));
}

TEST(DesktopHotKeyDouble, HeldKeysFireOnceUnlessRepeatIsAsked) {
    os::RecordingHotKeys keys;
    Presses presses;
    keys.SetPressedHandler(presses.Handler());
    ASSERT_TRUE(keys.Register(1, 1000, kCtrl, kQ));
    ASSERT_TRUE(keys.Register(1, 1001, kModControl, kS));  // repeats wanted
    EXPECT_TRUE(keys.Press(kModControl, kQ));
    EXPECT_FALSE(keys.Press(kModControl, kQ, /*repeat=*/true));
    EXPECT_TRUE(keys.Press(kModControl, kS));
    EXPECT_TRUE(keys.Press(kModControl, kS, /*repeat=*/true));
    EXPECT_EQ(presses.seen.size(), 3u);
}

TEST(DesktopHotKey, WithoutADisplayRegistrationIsUnavailable) {
    auto keys = os::CreateDesktopHotKeys("unix:65000");
    EXPECT_FALSE(keys->Register(1, 1000, kCtrl, kQ));
    EXPECT_EQ(keys->LastError(), DesktopError::kUnavailable);
    EXPECT_TRUE(keys->IdsOf(1).empty());
}

TEST(DesktopHotKey, AKeyGrabbedByAnotherConnectionIsAConflict) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto first = os::CreateDesktopHotKeys(display);
    auto second = os::CreateDesktopHotKeys(display);

    ASSERT_TRUE(first->Register(1, 1000, kCtrl, kQ)) << os::DesktopErrorText(first->LastError());
    EXPECT_FALSE(second->Register(2, 1000, kCtrl, kQ));
    EXPECT_EQ(second->LastError(), DesktopError::kHotKeyAlreadyRegistered);
    EXPECT_TRUE(second->IdsOf(2).empty());
    EXPECT_TRUE(second->Register(2, 1001, kCtrl | kModShift, kQ));

    // Released by its holder, the combination is free for the other.
    first->ReleaseWindow(1);
    EXPECT_TRUE(second->Register(2, 1000, kCtrl, kQ)) << os::DesktopErrorText(second->LastError());
}

// Auto-repeat after 50 ms, every 20 ms, so that a key held briefly repeats.
bool SetFastAutoRepeat(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    const bool ok = XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 50, 20);
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

TEST(DesktopHotKey, PressingTheKeysFiresOnceEvenWhenHeldAndWithNumLockOn) {
    REQUIRE_TEST_DISPLAY();
    if (!desktop_test::TestDisplay::IsPrivate()) MISSING_PREREQUISITE("types keys: only on the tests' own Xvfb");
    const std::string& display = desktop_test::TestDisplay::Name();
    auto keys = os::CreateDesktopHotKeys(display);
    Presses presses;
    keys->SetPressedHandler(presses.Handler());
    ASSERT_TRUE(keys->Register(9, 1000, kCtrl, kQ));
    ASSERT_TRUE(keys->Register(9, 1001, kModAlt | kModNoRepeat, os::vk::kF1 + 4));

    ASSERT_TRUE(SetFastAutoRepeat(display));
    desktop_test::FakeKeyboard keyboard(display);
    keyboard.Down(XK_Control_L);
    keyboard.Tap(XK_q);
    EXPECT_EQ(presses.WaitFor(1), 1u);
    // Held long enough to auto-repeat several times: still one firing.
    keyboard.Down(XK_q);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    keyboard.Up(XK_q);
    keyboard.Up(XK_Control_L);
    keyboard.Tap(XK_Num_Lock);
    keyboard.Down(XK_Alt_L);
    keyboard.Tap(XK_F5);
    keyboard.Up(XK_Alt_L);
    keyboard.Tap(XK_Num_Lock);
    presses.WaitFor(3);
    std::lock_guard lock(presses.mutex);
    EXPECT_EQ(presses.seen, (std::vector<std::pair<os::WindowId, int>>{{9, 1000}, {9, 1000}, {9, 1001}}));
}

// Puts the keysyms of one key code on another, as a layout switch does, and puts them back.
class KeyMove {
public:
    KeyMove(const std::string& display, KeySym sym) : d_(XOpenDisplay(display.c_str())) {
        from_ = XKeysymToKeycode(d_, sym);
        int min = 0, max = 0;
        XDisplayKeycodes(d_, &min, &max);
        for (int code = max; code >= min && to_ == 0; --code) {
            if (XkbKeycodeToKeysym(d_, static_cast<KeyCode>(code), 0, 0) == NoSymbol) to_ = static_cast<KeyCode>(code);
        }
        KeySym moved[] = {sym, NoSymbol};
        KeySym none[] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d_, to_, 2, moved, 1);
        XChangeKeyboardMapping(d_, from_, 2, none, 1);
        XSync(d_, False);
        sym_ = sym;
    }
    ~KeyMove() {
        KeySym back[] = {sym_, NoSymbol};
        KeySym none[] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d_, from_, 2, back, 1);
        XChangeKeyboardMapping(d_, to_, 2, none, 1);
        XCloseDisplay(d_);
    }
    KeyCode to() const { return to_; }

private:
    Display* d_;
    KeySym sym_ = NoSymbol;
    KeyCode from_ = 0, to_ = 0;
};

TEST(DesktopHotKey, AKeyThatMovesWithTheLayoutStaysRegistered) {
    REQUIRE_TEST_DISPLAY();
    if (!desktop_test::TestDisplay::IsPrivate())
        MISSING_PREREQUISITE("changes the keyboard map: only on the tests' own Xvfb");
    const std::string& display = desktop_test::TestDisplay::Name();
    auto keys = os::CreateDesktopHotKeys(display);
    Presses presses;
    keys->SetPressedHandler(presses.Handler());
    ASSERT_TRUE(keys->Register(4, 1002, kCtrl, 'J'));
    KeyMove move(display, XK_j);
    ASSERT_NE(move.to(), 0);
    desktop_test::FakeKeyboard keyboard(display);
    // The registry learns of the change on its own time: press until it answers, for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t fired = 0;
    while (fired == 0 && std::chrono::steady_clock::now() < deadline) {
        keyboard.Down(XK_Control_L);
        keyboard.Tap(XK_j);  // on its new key code
        keyboard.Up(XK_Control_L);
        fired = presses.WaitFor(1, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(fired, 1u);
}

}  // namespace
