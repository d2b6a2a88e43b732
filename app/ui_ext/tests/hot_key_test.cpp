#include "ui_ext/hot_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devservice/static_pictures.h"
#include "os/hotkey.h"
#include "os/ime.h"
#include "os/key_state.h"
#include "ui_ext/hotkey_adapter.h"
#include "testsupport/scratch_dir.h"
#include "ui/render/image_loader.h"
#include "ui/render/window_renderer.h"
#include "uiextc_env.h"

namespace {

using uiextc_test::InlineForm;

constexpr uint32_t kQ = 'Q', kW = 'W', kS = 'S';
constexpr uint32_t kF13 = 0x7C;
constexpr uint32_t kExtended = 1u << 24;

constexpr const char* kLayout = R"(<VBox>
  <HotKey name="hk_cp" width="160" height="30" prompttext="按键盘设置快捷键"/>
  <HotKey name="hk_single" mode="single" text="空" width="60" height="40"/>
  <HotKey name="hk_bad_mode" mode="whatever" width="60" height="30"/>
  <Button name="other" width="60" height="30"/>
</VBox>)";

struct Change {
    uintptr_t now;
    intptr_t old;
    bool operator==(const Change&) const = default;
};

class HotKeyControlTest : public uiextc_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::RegisterHotKeyControl();
        ui::HotKey::SetDesktop(keys, ime);
        keys->SetToggled(0x90, true);  // Num Lock on, as on most desks
        form = InlineForm::Open(kLayout);
        ASSERT_NE(form, nullptr);
        cp = dynamic_cast<ui::HotKey*>(form->FindControl(L"hk_cp"));
        single = dynamic_cast<ui::HotKey*>(form->FindControl(L"hk_single"));
        ASSERT_NE(cp, nullptr);
        ASSERT_NE(single, nullptr);
        for (ui::HotKey* c : {cp, single}) {
            c->AddChangedHandler([this](ui::EventArgs* e) {
                changes.push_back({e->wParam, e->lParam});
                return true;
            });
        }
    }
    void TearDown() override {
        ui::HotKey::SetDesktop(nullptr, nullptr);
        UiTest::TearDown();
    }

    // One key message as the keyboard sends it; modifiers also change the key states.
    void Key(uint32_t vk, bool down, uint32_t flags = 0) {
        if (vk == ui::VK_SHIFT || vk == ui::VK_CONTROL || vk == ui::VK_MENU) keys->SetDown(static_cast<int>(vk), down);
        form->SendMessage(down ? ui::WM_KEYDOWN : ui::WM_KEYUP, vk, static_cast<ui::LPARAM>(flags));
        driver->RunUntilIdle();
    }
    void Tap(uint32_t vk, uint32_t flags = 0) {
        Key(vk, true, flags);
        Key(vk, false, flags);
    }
    std::wstring Text(const std::wstring& name) { return driver->Text(form, name); }

    std::shared_ptr<os::RecordingKeyStates> keys = std::make_shared<os::RecordingKeyStates>();
    std::shared_ptr<os::RecordingInputMethod> ime = std::make_shared<os::RecordingInputMethod>();
    InlineForm* form = nullptr;
    ui::HotKey* cp = nullptr;
    ui::HotKey* single = nullptr;
    std::vector<Change> changes;
};

TEST(HotKeyText, ModifiersInFixedOrderThenTheKeyName) {
    const struct {
        uint8_t key, mods;
        const wchar_t* text;
    } cases[] = {
        {0x51, 2, L"Ctrl+q"},       {0x74, 3, L"Ctrl+Shift+f5"}, {0x41, 4, L"Alt+a"},  {0x57, 0, L"w"},
        {0, 0, L""},                {0x11, 2, L"Ctrl"},          {0x10, 7, L"Ctrl+Shift+Alt"},
        {0x7C, 2, L"Ctrl"},         {0x68, 0, L"num 8"},         {0xDC, 1, L"Shift+\\"}, {0x6A, 0, L"num ×"},
        {0x20, 6, L"Ctrl+Alt+space"}, {0x2C, 0, L"print screen"}, {0x7C, 0, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::HotKey::ShortcutText(c.key, c.mods), c.text) << int(c.key) << "/" << int(c.mods);
    }
    int named = 0;
    for (int vk = 0; vk < 256; ++vk) named += ui::HotKey::KeyNameOf(static_cast<uint8_t>(vk)).empty() ? 0 : 1;
    EXPECT_EQ(named, 101);
    EXPECT_EQ(ui::HotKey::KeyNameOf(0x6B), L"num +");
    EXPECT_EQ(ui::HotKey::KeyNameOf(0x6C), L"");  // the separator key has no name
    EXPECT_EQ(ui::HotKey::KeyNameOf(0xC0), L"~");
}

TEST_F(HotKeyControlTest, LayoutAttributesAndIdleText) {
    EXPECT_EQ(cp->GetMode(), ui::HotKey::kModeCombination);
    EXPECT_EQ(single->GetMode(), ui::HotKey::kModeSingle);
    auto* bad = dynamic_cast<ui::HotKey*>(form->FindControl(L"hk_bad_mode"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetMode(), ui::HotKey::kModeCombination);
    EXPECT_EQ(Text(L"hk_cp"), L"点击设置快捷键");
    EXPECT_EQ(Text(L"hk_single"), L"空");

    // A stored value shows only when the mode would accept it.
    single->SetShortcutWord(0x0057);
    EXPECT_EQ(Text(L"hk_single"), L"w");
    single->SetShortcutWord(0x0251);
    EXPECT_EQ(Text(L"hk_single"), L"空");
    cp->SetShortcutWord(593);
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl+q");
    cp->SetShortcutWord(0x0051);
    EXPECT_EQ(Text(L"hk_cp"), L"点击设置快捷键");
    EXPECT_TRUE(changes.empty());
}

TEST_F(HotKeyControlTest, CombinationModeKeepsOnlyKeysWithAModifier) {
    cp->SetShortcutWord(0x0253);  // Ctrl+S
    ASSERT_TRUE(driver->Click(form, L"hk_cp"));
    EXPECT_EQ(Text(L"hk_cp"), L"按键盘设置快捷键");

    // Q alone shows while held and is taken back on release.
    Key(kQ, true);
    EXPECT_EQ(Text(L"hk_cp"), L"q");
    Key(kQ, false);
    EXPECT_EQ(cp->GetShortcutWord(), 0x0253);
    EXPECT_EQ(Text(L"hk_cp"), L"按键盘设置快捷键");

    // Ctrl alone shows just the modifier; Ctrl+Q is kept after both are released.
    Key(ui::VK_CONTROL, true);
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl");
    Key(kQ, true);
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl+q");
    Key(kQ, false);
    Key(ui::VK_CONTROL, false);
    EXPECT_EQ(cp->GetShortcutWord(), 593);
    EXPECT_TRUE(changes.empty());

    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl+q");
    EXPECT_EQ(changes, (std::vector<Change>{{593, 0x0253}}));

    // Focus and leave again without a key: nothing changes, no event.
    ASSERT_TRUE(driver->Click(form, L"hk_cp"));
    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl+q");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(HotKeyControlTest, SingleModeKeepsOnlyKeysWithoutModifiers) {
    ASSERT_TRUE(driver->Click(form, L"hk_single"));
    Tap(kW);
    EXPECT_EQ(Text(L"hk_single"), L"w");
    EXPECT_EQ(single->GetShortcutWord(), kW);

    Key(ui::VK_CONTROL, true);
    Key(kW, true);
    EXPECT_EQ(Text(L"hk_single"), L"Ctrl+w");
    Key(kW, false);
    Key(ui::VK_CONTROL, false);
    EXPECT_EQ(single->GetShortcutWord(), 0);  // back to the value of when the focus came

    // Tab is captured like any key, not taken by the window to move the focus on.
    Tap(ui::VK_TAB);
    EXPECT_EQ(form->GetFocus(), single);
    EXPECT_EQ(single->GetShortcutWord(), ui::VK_TAB);

    Tap(kS);
    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_EQ(Text(L"hk_single"), L"s");
    EXPECT_EQ(changes, (std::vector<Change>{{kS, 0}}));
}

TEST_F(HotKeyControlTest, BackspaceClearsAtOnceEscRestoresEnterConfirms) {
    cp->SetShortcutWord(593);
    ASSERT_TRUE(driver->Click(form, L"hk_cp"));
    Tap(ui::VK_BACK);
    EXPECT_EQ(cp->GetShortcutWord(), 0);
    EXPECT_EQ(Text(L"hk_cp"), L"点击设置快捷键");
    EXPECT_EQ(changes, (std::vector<Change>{{0, 593}}));
    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_EQ(changes.size(), 1u);  // leaving with the cleared value raises nothing more

    // Esc during a capture returns to the value held when the focus came, silently.
    cp->SetShortcutWord(0x0253);
    ASSERT_TRUE(driver->Click(form, L"hk_cp"));
    Key(ui::VK_MENU, true);
    Key(kQ, true);
    EXPECT_EQ(Text(L"hk_cp"), L"Alt+q");
    Key(ui::VK_ESCAPE, true);
    EXPECT_EQ(cp->GetShortcutWord(), 0x0253);
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl+s");
    Key(ui::VK_ESCAPE, false);
    Key(kQ, false);
    Key(ui::VK_MENU, false);
    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_EQ(changes.size(), 1u);

    // The extended Delete clears like Backspace; Enter ends the capture.
    ASSERT_TRUE(driver->Click(form, L"hk_cp"));
    Tap(ui::VK_DELETE, kExtended);
    EXPECT_EQ(changes.back(), (Change{0, 0x0253}));
    Key(ui::VK_CONTROL, true);
    Tap(kW);
    Key(ui::VK_CONTROL, false);
    Tap(ui::VK_RETURN);
    EXPECT_EQ(form->GetFocus(), nullptr);
    EXPECT_EQ(Text(L"hk_cp"), L"Ctrl+w");
    EXPECT_EQ(changes.back(), (Change{0x0257, 0}));
}

TEST_F(HotKeyControlTest, KeysWithoutANameAreNotKept) {
    ASSERT_TRUE(driver->Click(form, L"hk_single"));
    Key(kF13, true);
    EXPECT_EQ(Text(L"hk_single"), L"空");
    Key(kF13, false);
    EXPECT_EQ(single->GetShortcutWord(), 0);
    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(HotKeyControlTest, NumberPadKeysKeepTheirOwnCodes) {
    const struct {
        bool num_lock;
        uint32_t vk, flags, captured;
    } cases[] = {
        {false, ui::VK_UP, 0, 0x68},          // pad 8 with Num Lock off
        {false, ui::VK_DELETE, 0, 0x6E},      // pad Del -> decimal
        {false, 0x2D, 0, 0x60},               // pad Ins -> num 0
        {false, ui::VK_UP, kExtended, 0x26},  // the arrow key stays Up
        {true, 0x68, 0, 0x68},                // Num Lock on: the pad sends its number
        {true, ui::VK_UP, kExtended, 0x26},
    };
    for (const auto& c : cases) {
        keys->SetToggled(0x90, c.num_lock);
        ASSERT_TRUE(driver->Click(form, L"hk_single"));
        Tap(c.vk, c.flags);
        ASSERT_TRUE(driver->Click(form, L"other"));
        EXPECT_EQ(single->GetShortcutWord(), c.captured) << c.vk << " lock " << c.num_lock;
    }
}

TEST_F(HotKeyControlTest, InputMethodIsOffOnlyWhileCapturing) {
    const auto id = reinterpret_cast<os::WindowId>(form->GetHWND());
    ASSERT_TRUE(driver->Click(form, L"hk_cp"));
    EXPECT_FALSE(ime->IsEnabled(id));
    ASSERT_TRUE(driver->Click(form, L"hk_single"));  // from one control to the next
    EXPECT_FALSE(ime->IsEnabled(id));
    ASSERT_TRUE(driver->Click(form, L"other"));
    EXPECT_TRUE(ime->IsEnabled(id));
}

// Painting: the focused image replaces the state images while capturing, the prompt is drawn in
// the prompt colour, and "imagehint" false hides the images once there is something to show.
TEST_F(HotKeyControlTest, PaintsFocusedImageAndPromptColour) {
    testsupport::ScratchDir temp;
    const auto red = temp.path() / "red.png", green = temp.path() / "green.png";
    std::ofstream(red, std::ios::binary) << devservice::MakeSolidPng(4, 4, 0xFFFF0000u);
    std::ofstream(green, std::ios::binary) << devservice::MakeSolidPng(4, 4, 0xFF00FF00u);
    const std::string images = "normalimage=\"" + red.string() + "\" focusedimage=\"" + green.string() + "\"";
    InlineForm* painted = InlineForm::Open("<VBox bkcolor=\"white\">"
                                           "<HotKey name=\"hint\" width=\"120\" height=\"40\" promptcolor=\"#FF0000FF\" " + images + "/>"
                                           "<HotKey name=\"nohint\" width=\"120\" height=\"40\" imagehint=\"false\" text=\"\" " + images + "/>"
                                           "<Button name=\"away\" width=\"60\" height=\"30\"/></VBox>");
    ASSERT_NE(painted, nullptr);
    auto corner = [&](const ui::Bitmap& b, const wchar_t* name) {
        const ui::UiRect rc = driver->Pos(painted, name);
        return b.GetPixel(static_cast<int>(rc.left) + 2, static_cast<int>(rc.top) + 2);
    };
    auto blue_ink = [&](const ui::Bitmap& b) {
        const ui::UiRect rc = driver->Pos(painted, L"hint");
        int n = 0;
        for (int y = static_cast<int>(rc.top); y < rc.bottom; ++y)
            for (int x = static_cast<int>(rc.left); x < rc.right; ++x) {
                const uint32_t p = b.GetPixel(x, y);
                if ((p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80) ++n;
            }
        return n;
    };

    ui::Bitmap idle = ui::RenderWindow(*painted);
    EXPECT_EQ(corner(idle, L"hint"), 0xFFFF0000u);
    EXPECT_EQ(corner(idle, L"nohint"), 0xFFFF0000u);  // nothing to show: the images stay
    EXPECT_EQ(blue_ink(idle), 0);

    ASSERT_TRUE(driver->Click(painted, L"hint"));
    ui::Bitmap capturing = ui::RenderWindow(*painted);
    EXPECT_EQ(corner(capturing, L"hint"), 0xFF00FF00u);
    EXPECT_GT(blue_ink(capturing), 0);

    auto* nohint = dynamic_cast<ui::HotKey*>(painted->FindControl(L"nohint"));
    nohint->SetShortcutWord(593);
    ASSERT_TRUE(driver->Click(painted, L"away"));
    ui::Bitmap after = ui::RenderWindow(*painted);
    EXPECT_EQ(corner(after, L"hint"), 0xFFFF0000u);
    EXPECT_EQ(corner(after, L"nohint"), 0xFFFFFFFFu);
    ui::ImageCache::Instance().Clear();
}

// ---- Global hot keys of windows ----------------------------------------------------------

class GlobalHotKeyTest : public uiextc_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        service = ui::ConnectDesktopHotKeys(desk.services());
    }
    void TearDown() override {
        ui::SetHotKeyService(nullptr);
        ui::HotKey::SetDesktop(nullptr, nullptr);
        UiTest::TearDown();
    }
    static InlineForm* Open() { return InlineForm::Open("<VBox/>", 100, 100); }

    os::RecordingDesktopServices desk;
    std::shared_ptr<os::RecordingHotKeys> desktop = desk.hot_keys;
    std::shared_ptr<ui::DesktopHotKeyService> service;
};

TEST_F(GlobalHotKeyTest, RegistersWithoutRepeatAndDeliversThePress) {
    InlineForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->AddGlobalHotKey(0, 2, 1000));  // no key: nothing registered
    EXPECT_TRUE(w->GetGlobalHotKeys().empty());

    ASSERT_TRUE(w->AddGlobalHotKey(kQ, 2, 1000));
    ASSERT_TRUE(w->AddGlobalHotKey(kS, 2 | 4 | 8, 1001));
    EXPECT_TRUE(desktop->IsGrabbed(os::kModControl, kQ));
    EXPECT_TRUE(desktop->IsGrabbed(os::kModControl | os::kModAlt | os::kModWin, kS));
    // The same id again: moved to the new keys, kept once, at the end.
    ASSERT_TRUE(w->AddGlobalHotKey(kW, 1, 1000));
    EXPECT_EQ(w->GetGlobalHotKeys(), (std::vector<int>{1001, 1000}));
    EXPECT_FALSE(desktop->IsGrabbed(os::kModControl, kQ));

    // Held down, the shortcut fires once.
    EXPECT_TRUE(desktop->Press(os::kModShift, kW));
    EXPECT_FALSE(desktop->Press(os::kModShift, kW, true));
    driver->RunUntilIdle();
    ASSERT_EQ(w->hot_keys.size(), 1u);
    EXPECT_EQ(w->hot_keys[0].first, 1000);
    EXPECT_EQ(w->hot_keys[0].second, static_cast<ui::LPARAM>(ui::MOD_SHIFT | (kW << 16)));

    EXPECT_FALSE(w->RemoveGlobalHotKey(1234));
    EXPECT_TRUE(w->RemoveGlobalHotKey(1000));
    EXPECT_FALSE(w->RemoveGlobalHotKey(1000));
    EXPECT_FALSE(desktop->IsGrabbed(os::kModShift, kW));
    EXPECT_EQ(w->GetGlobalHotKeys(), (std::vector<int>{1001}));
}

TEST_F(GlobalHotKeyTest, ACombinationHeldElsewhereIsRefusedAndFreedOnDestroy) {
    InlineForm* first = Open();
    InlineForm* second = Open();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->AddGlobalHotKey(kQ, 2, 1000));

    EXPECT_FALSE(second->AddGlobalHotKey(kQ, 2, 1000));
    EXPECT_EQ(ui::GetLastHotKeyError(), ui::ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_TRUE(second->GetGlobalHotKeys().empty());

    desktop->HoldByOtherProgram(os::kModAlt, 'B');
    EXPECT_FALSE(second->AddGlobalHotKey('B', 4, 1003));
    EXPECT_EQ(ui::GetLastHotKeyError(), ui::ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_EQ(ui::HotKey::ShortcutText('B', 4), L"Alt+b");  // the conflict message's text

    // Destroying the window gives its shortcuts back.
    const auto first_id = reinterpret_cast<os::WindowId>(first->GetHWND());
    first->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_FALSE(desktop->IsGrabbed(os::kModControl, kQ));
    EXPECT_TRUE(desktop->IdsOf(first_id).empty());
    ASSERT_TRUE(second->AddGlobalHotKey(kQ, 2, 1000));
    EXPECT_TRUE(desktop->Press(os::kModControl, kQ));
    driver->RunUntilIdle();
    ASSERT_EQ(second->hot_keys.size(), 1u);
    EXPECT_EQ(second->hot_keys[0].first, 1000);
}

TEST_F(GlobalHotKeyTest, AWindowObjectDeletedWithItsWindowOpenGivesItsKeysBack) {
    auto window = std::make_unique<ui::Window>();
    ASSERT_NE(window->Create(nullptr, L"bare", ui::WS_POPUP, 0, false, ui::UiRect(0, 0, 50, 50)), nullptr);
    ASSERT_TRUE(window->AddGlobalHotKey(kQ, 2, 1000));
    ASSERT_TRUE(window->AddGlobalHotKey(kS, 2, 1001));
    window.reset();
    EXPECT_FALSE(desktop->IsGrabbed(os::kModControl, kQ));
    EXPECT_FALSE(desktop->IsGrabbed(os::kModControl, kS));
}

TEST_F(GlobalHotKeyTest, WithoutADesktopNothingRegisters) {
    ui::SetHotKeyService(nullptr);
    InlineForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->AddGlobalHotKey(kQ, 2, 1000));
    EXPECT_EQ(ui::GetLastHotKeyError(), ui::ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(w->GetGlobalHotKeys().empty());
}

}  // namespace
