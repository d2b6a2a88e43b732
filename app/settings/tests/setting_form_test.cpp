#include "settings/setting_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/store/config_manager.h"
#include "core/store/storage_manager.h"
#include "os/key_state.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/hot_key.h"
#include "update_test_env.h"

namespace {

using settings_test::UpdateTest;

class FakePhoneWindow : public PhoneWindowPort {
public:
    FakePhoneWindow(bool portrait, bool minimized, int toolbar)
        : portrait_(portrait), minimized_(minimized), toolbar_(toolbar) {}
    bool IsMinimizedOrMaximized() const override { return minimized_; }
    void ResetWindowSize() override { minimized_ = false; }
    bool IsPortrait() const override { return portrait_; }
    void SetOrientation(bool portrait, bool animate) override {
        EXPECT_FALSE(animate);
        EXPECT_FALSE(minimized_) << "turned before it was restored";
        portrait_ = portrait;
        ++turns;
    }
    int ToolbarHeight() const override { return toolbar_; }
    void Resize(int width, int height) override { size = {width, height}; }

    bool portrait_;
    bool minimized_;
    int toolbar_;
    int turns = 0;
    std::pair<int, int> size{0, 0};
};

class FakeSession : public PreviewSessionPort {
public:
    explicit FakeSession(bool windowOpen) : windowOpen_(windowOpen) {}
    bool GetWindowOpenFlag() const override { return windowOpen_; }
    void SetQualityLevel(int level) override { levels.push_back(level); }
    bool windowOpen_;
    std::vector<int> levels;
};

class FakeHost : public SettingHost {
public:
    void RegisterHotKeyWithNotice(std::uint16_t word, int id) override { hotKeys.emplace_back(word, id); }
    std::vector<std::shared_ptr<PhoneWindowPort>> OpenPhoneWindows() override { return windows; }
    std::vector<std::shared_ptr<PreviewSessionPort>> SessionsInListOrder() override { return sessions; }
    void OpenWebPage(const std::string& url) override { pages.push_back(url); }
    std::string SiteUrl() const override { return "https://www.skylet.example"; }
    std::string StaticSiteUrl() const override { return "https://static.skylet.example"; }

    std::vector<std::pair<std::uint16_t, int>> hotKeys;
    std::vector<std::shared_ptr<PhoneWindowPort>> windows;
    std::vector<std::shared_ptr<PreviewSessionPort>> sessions;
    std::vector<std::string> pages;
};

class SettingFormTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        ui::RegisterHotKeyControl();
        ui::HotKey::SetDesktop(keys, nullptr);
        ConfigManager::GetInstance().LoadUserSettings(L"13800000000");
    }
    void TearDown() override {
        ui::HotKey::SetDesktop(nullptr, nullptr);
        UpdateTest::TearDown();
    }

    SettingForm* OpenSettings() {
        auto* form = ui_ext_test::ShowNewForm(new SettingForm(&host), L"SettingForm");
        driver->RunUntilIdle();
        return form;
    }
    // The settings file as saved: the value stored under a key.
    static std::string Saved(const std::string& key) {
        ConfigManager::GetInstance().SaveSettings();
        return StorageManager::GetInstance().Read().GetString(key, "<missing>");
    }
    bool Page(ui::Window* form, int page) {
        auto* tabbox = dynamic_cast<ui::TabBox*>(driver->Find(form, L"tabbox"));
        return tabbox != nullptr && tabbox->GetCurSel() == page;
    }

    FakeHost host;
    std::shared_ptr<os::RecordingKeyStates> keys = std::make_shared<os::RecordingKeyStates>();
};

// Each row of choices shows one chosen, drawn as an option: a blue dot in a ring, with the
// page's white at the mark's corners; the choices not taken show a ring with nothing inside
// it. A click moves the dot.
TEST_F(SettingFormTest, EachRowOfChoicesShowsOneChosenDrawnAsAnOption) {
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    const std::vector<std::wstring> rows = {L"g_exit",  L"g_dir",  L"g_pos",   L"g_quality", L"g_preview", L"g_sound",
                                            L"g_scale", L"g_size", L"g_align", L"g_one",     L"g_flash",   L"g_ime"};
    auto blue = [](std::uint32_t p) { return ((p >> 16) & 0xFF) < 120 && (p & 0xFF) > 200; };
    auto white = [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) > 235 && ((p >> 8) & 0xFF) > 235 && (p & 0xFF) > 235;
    };
    auto check = [&](const std::wstring& row, const std::wstring& chosen) {
        SCOPED_TRACE(row);
        const std::vector<ui::Control*>* members = form->GetOptionGroup(row);
        ASSERT_NE(members, nullptr);
        ASSERT_GE(members->size(), 2u);
        const ui::Bitmap picture = ui::RenderWindow(*form);
        int selected = 0;
        for (ui::Control* option : *members) {
            SCOPED_TRACE(option->GetName());
            if (option->IsSelected()) ++selected;
            if (!chosen.empty()) {
                EXPECT_EQ(option->IsSelected(), option->GetName() == chosen);
            }
            // The mark sits 14 x 14 at the option's left, 3 pixels down in its 24-pixel row.
            const ui::UiRect at = option->GetPos();
            const int left = static_cast<int>(at.left), top = static_cast<int>(at.top) + 3;
            const std::uint32_t centre = picture.GetPixel(left + 7, top + 7);
            EXPECT_TRUE(white(picture.GetPixel(left, top))) << std::hex << picture.GetPixel(left, top);
            EXPECT_TRUE(white(picture.GetPixel(left + 13, top + 13)))
                << std::hex << picture.GetPixel(left + 13, top + 13);
            if (option->IsSelected()) {
                EXPECT_TRUE(blue(centre)) << "no dot: " << std::hex << centre;
            } else {
                EXPECT_TRUE(white(centre)) << "not a ring: " << std::hex << centre;
            }
        }
        EXPECT_EQ(selected, 1);
    };
    for (const std::wstring& row : rows) check(row, L"");
    ASSERT_TRUE(driver->Click(form, L"option_land"));
    check(L"g_dir", L"option_land");
    ASSERT_TRUE(driver->Click(form, L"opt_quality_4"));
    check(L"g_quality", L"opt_quality_4");
}

// Every choice shows the stored value, and clicking the other choice stores it at once
// under its key and in its type.
TEST_F(SettingFormTest, EveryChoiceShowsItsSettingAndAClickStoresIt) {
    struct Case {
        const wchar_t* page;     // the page button that shows the control
        const wchar_t* shown;    // selected by the defaults
        const wchar_t* clicked;  // clicking it stores `stored` under `key`
        const char* key;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {L"option_common", L"option_exit", L"option_not_exit", "setting_exit", "false"},
        {L"option_common", L"option_port", L"option_land", "screenDirection", "1"},
        {L"option_common", L"option_land", L"opt_record_direction", "screenDirection", "0"},
        {L"option_common", L"cb_auto_rotation", L"cb_auto_rotation", "setting_rotation", "false"},
        {L"option_common", L"option_last", L"option_center", "setting_position", "false"},
        {L"option_common", nullptr, L"checkbox_center", "setting_center", "true"},
        {L"option_common", L"opt_quality_2", L"opt_quality_4", "quality_level", "4"},
        {L"option_common", L"opt_quality_4", L"opt_quality_0", "quality_level", "0"},
        {L"option_common", L"opt_preview_quality_0", L"opt_preview_quality_1", "preview_quality", "1"},
        {L"option_common", L"opt_sound_on", L"opt_sound_off", "setting_sound", "false"},
        {L"option_common", L"option_yes", L"option_no", "setting_scale", "false"},
        {L"option_common", L"opt_last_size", L"opt_custom_size", "last_window_size", "false"},
        {L"option_common", L"opt_align_col", L"opt_align_size", "window_align_col", "false"},
        {L"option_common", nullptr, L"cb_cover_toolbar", "cover_toolbar", "true"},
        {L"option_common", L"opt_open_one_no", L"opt_open_one_yes", "only_open_one", "true"},
        {L"option_common", L"opt_flashing_no", L"opt_flashing_yes", "expire_flashing", "true"},
        {L"option_common", L"opt_ime_on", L"opt_ime_off", "local_ime", "false"},
        {L"option_common", nullptr, L"cb_mouse_rbtn_back", "mouse_rbtn_back", "true"},
        {L"option_common", nullptr, L"cb_key_esc_back", "key_esc_back", "true"},
        {L"option_common", nullptr, L"cb_hide_keyboard", "hide_keyboard", "true"},
        {L"option_sync", nullptr, L"cb_sync_page_device", "sync_page_device", "true"},
        {L"option_sync", nullptr, L"cb_sync_close", "enable_sync_close", "true"},
        {L"option_sync", nullptr, L"cb_sync_delay", "enable_sync_delay", "true"},
        {L"option_sync", nullptr, L"cb_sync_task_hint", "enable_sync_task_hint", "true"},
        {L"opt_hotkey", L"cb_conflict_hint", L"cb_conflict_hint", "key_conflict_hint", "false"},
    };
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Page(form, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(driver->Click(form, c.page));
        if (c.shown) {
            EXPECT_TRUE(driver->IsSelected(form, c.shown));
        }
        ASSERT_TRUE(driver->Click(form, c.clicked));
        EXPECT_EQ(Saved(c.key), c.stored);
    }
    // The hidden permission row stays out of reach but shows its settings.
    EXPECT_FALSE(driver->IsVisible(form, L"checkbox_camera"));

    // A fresh window shows what is now stored.
    form->DestroyWindow();
    form = OpenSettings();
    EXPECT_TRUE(driver->IsSelected(form, L"option_not_exit"));
    EXPECT_TRUE(driver->IsSelected(form, L"opt_quality_0"));
    EXPECT_FALSE(driver->IsSelected(form, L"cb_auto_rotation"));
    EXPECT_TRUE(driver->IsSelected(form, L"cb_hide_keyboard"));
    EXPECT_EQ(form->snapshot(), UserSettings::GetInstance());
}

TEST_F(SettingFormTest, DependentControlsFollowTheirSwitch) {
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(driver->IsEnabled(form, L"rich_window_col"));
    ASSERT_TRUE(driver->Click(form, L"opt_align_size"));
    EXPECT_FALSE(driver->IsEnabled(form, L"rich_window_col"));
    ASSERT_TRUE(driver->Click(form, L"option_sync"));
    EXPECT_TRUE(Page(form, 1));
    EXPECT_FALSE(driver->IsEnabled(form, L"cb_sync_task_hint"));
    ASSERT_TRUE(driver->Click(form, L"cb_sync_delay"));
    EXPECT_TRUE(driver->IsEnabled(form, L"cb_sync_task_hint"));
    ASSERT_TRUE(driver->Click(form, L"cb_sync_delay"));
    EXPECT_FALSE(driver->IsEnabled(form, L"cb_sync_task_hint"));
}

TEST_F(SettingFormTest, NumberFieldsKeepTheirRanges) {
    struct Case {
        const wchar_t* page;
        const wchar_t* field;
        std::wstring typed;
        std::wstring shown;
        const char* key;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {L"option_sync", L"rich_delay_time", L"12000", L"9999", "sync_delay_time", "9999"},
        {L"option_sync", L"rich_delay_time", L"", L"0", "sync_delay_time", "0"},
        {L"option_sync", L"rich_delay_time", L"42", L"42", "sync_delay_time", "42"},
        {L"option_common", L"rich_window_w", L"", L"", "window_width", "405"},
        {L"option_common", L"rich_window_w", L"12345", L"9999", "window_width", "9999"},
        {L"option_common", L"rich_window_h", L"", L"", "window_height", "720"},
        {L"option_common", L"rich_window_h", L"0", L"0", "window_height", "720"},
        {L"option_common", L"rich_window_h", L"800", L"800", "window_height", "800"},
        {L"option_common", L"rich_window_col", L"150", L"99", "align_columns", "99"},
        {L"option_common", L"rich_window_col", L"0", L"0", "align_columns", "2"},
        {L"option_common", L"rich_window_col", L"5", L"5", "align_columns", "5"},
    };
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"rich_window_w"), L"405");
    EXPECT_EQ(driver->Text(form, L"rich_window_col"), L"2");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " <- '" << WideToUtf8(c.typed) << "'");
        ASSERT_TRUE(driver->Click(form, c.page));
        auto* field = dynamic_cast<ui::RichEdit*>(driver->Find(form, c.field));
        ASSERT_NE(field, nullptr);
        field->SetText(L"");
        ASSERT_TRUE(driver->Type(form, c.field, c.typed));
        EXPECT_EQ(driver->Text(form, c.field), c.shown);
        EXPECT_EQ(Saved(c.key), c.stored);
    }
}

TEST_F(SettingFormTest, TheSliderSizesTheFieldsAndTheOpenPhoneWindows) {
    auto portrait = std::make_shared<FakePhoneWindow>(true, true, 36);
    auto landscape = std::make_shared<FakePhoneWindow>(false, false, 0);
    host.windows = {portrait, landscape};
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    auto* slider = dynamic_cast<ui::Slider*>(driver->Find(form, L"pad_window_adjust"));
    ASSERT_NE(slider, nullptr);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 56.25);

    UserSettings::GetInstance().screenDirection = 1;  // landscape
    slider->SetValue(100);
    driver->RunUntilIdle();
    EXPECT_EQ(driver->Text(form, L"rich_window_w"), L"720");
    EXPECT_EQ(driver->Text(form, L"rich_window_h"), L"1280");
    EXPECT_EQ(portrait->turns, 1);
    EXPECT_FALSE(portrait->portrait_);
    EXPECT_EQ(portrait->size, std::make_pair(1320, 760 + 36));
    EXPECT_EQ(landscape->turns, 0);
    EXPECT_EQ(landscape->size, std::make_pair(1320, 760));

    slider->SetValue(56.25);
    driver->RunUntilIdle();
    EXPECT_EQ(driver->Text(form, L"rich_window_w"), L"405");
    EXPECT_EQ(driver->Text(form, L"rich_window_h"), L"720");
    EXPECT_EQ(landscape->size, std::make_pair(760, 445));
    EXPECT_EQ(portrait->size, std::make_pair(760, 445 + 36));
    EXPECT_EQ(Saved("pad_percent_size"), "56.250000");
    EXPECT_EQ(Saved("window_width"), "405");

    // "记录上次" with a last portrait window turns them back upright; 24 % truncates.
    UserSettings::GetInstance().screenDirection = 0;
    UserSettings::GetInstance().settingScreen = true;
    slider->SetValue(33);
    driver->RunUntilIdle();
    EXPECT_EQ(UserSettings::GetInstance().windowWidth, 237);   // 237.6
    EXPECT_EQ(UserSettings::GetInstance().windowHeight, 422);  // 422.4
    EXPECT_TRUE(portrait->portrait_ && landscape->portrait_);
    EXPECT_EQ(landscape->size, std::make_pair(277, 462));
}

TEST_F(SettingFormTest, PreviewQualityReachesOnlySessionsWithoutAWindow) {
    auto tile = std::make_shared<FakeSession>(false);
    auto open = std::make_shared<FakeSession>(true);
    auto other = std::make_shared<FakeSession>(false);
    host.sessions = {tile, open, other};
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    struct Case {
        const wchar_t* option;
        int bitrate;
    };
    for (const Case& c : {Case{L"opt_preview_quality_2", 1024}, Case{L"opt_preview_quality_1", 512},
                          Case{L"opt_preview_quality_0", 64}}) {
        ASSERT_TRUE(driver->Click(form, c.option));
        EXPECT_EQ(VideoLevelPresets()[4].bitrate, c.bitrate);
        EXPECT_EQ(VideoLevelPresets()[4].fps, 1);
    }
    EXPECT_EQ(tile->levels, (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(other->levels, (std::vector<int>{5, 5, 5}));
    EXPECT_TRUE(open->levels.empty());
    EXPECT_EQ(Saved("preview_quality"), "0");
}

TEST_F(SettingFormTest, HotKeysAreStoredAndRegisteredUnderTheirIds) {
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"opt_hotkey"));
    EXPECT_EQ(driver->Text(form, L"hk_close_pad"), L"Ctrl+q");
    EXPECT_EQ(driver->Text(form, L"hk_align_window"), L"Ctrl+s");

    // Alt+B into the boss key: stored and registered once the capture ends.
    ASSERT_TRUE(driver->Click(form, L"hk_boss_key"));
    keys->SetDown(ui::VK_MENU, true);
    form->SendMessage(ui::WM_KEYDOWN, ui::VK_MENU, 0);
    form->SendMessage(ui::WM_KEYDOWN, 'B', 0);
    form->SendMessage(ui::WM_KEYUP, 'B', 0);
    keys->SetDown(ui::VK_MENU, false);
    form->SendMessage(ui::WM_KEYUP, ui::VK_MENU, 0);
    ASSERT_TRUE(driver->Click(form, L"hk_sync_switch"));  // the focus leaves: the capture ends
    const std::uint16_t altB = ui::MakeShortcut('B', ui::kHotKeyAlt);
    EXPECT_EQ(host.hotKeys, (std::vector<std::pair<std::uint16_t, int>>{{altB, 1003}}));
    EXPECT_EQ(Saved("key_boss"), std::to_string(altB));

    // Backspace clears the close-all key: 0 is registered, which leaves it unregistered.
    ASSERT_TRUE(driver->Click(form, L"hk_close_pad"));
    driver->PressKey(form, ui::VK_BACK);
    ASSERT_FALSE(host.hotKeys.empty());
    EXPECT_EQ(host.hotKeys.back(), std::make_pair(std::uint16_t{0}, 1000));
    EXPECT_EQ(Saved("key_close_window"), "0");
}

TEST_F(SettingFormTest, SavingTellsAboutTheKeyboardOnlyWhenItChanged) {
    // Without a change of the keyboard switch: saved and closed.
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"opt_sound_off"));
    ASSERT_TRUE(driver->Click(form, L"btn_save"));
    EXPECT_EQ(driver->FindWindow(L"SettingForm"), nullptr);
    EXPECT_EQ(StorageManager::GetInstance().Read().GetString("setting_sound", ""), "false");

    // With it: the box; its close button keeps the window, its button closes it.
    form = OpenSettings();
    ASSERT_TRUE(driver->Click(form, L"cb_hide_keyboard"));
    ASSERT_TRUE(driver->Click(form, L"btn_save"));
    EXPECT_EQ(StorageManager::GetInstance().Read().GetString("hide_keyboard", ""), "true");
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxText(), L"保存成功！\n屏蔽云手机键盘，重启客户端后生效！");
    EXPECT_EQ(driver->Text(Box(), L"title"), L"温馨提示");
    ASSERT_TRUE(driver->Click(Box(), L"closebtn"));
    EXPECT_EQ(driver->FindWindow(L"SettingForm"), form);
    ASSERT_TRUE(driver->Click(form, L"btn_save"));
    ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));
    EXPECT_EQ(driver->FindWindow(L"SettingForm"), nullptr);
}

TEST_F(SettingFormTest, CancelAndEscUndoNothing) {
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    driver->PressKey(form, ui::VK_ESCAPE);
    EXPECT_EQ(driver->FindWindow(L"SettingForm"), form);
    ASSERT_TRUE(driver->Click(form, L"opt_flashing_yes"));
    ASSERT_TRUE(driver->Click(form, L"btn_cancel"));
    EXPECT_EQ(driver->FindWindow(L"SettingForm"), nullptr);
    EXPECT_TRUE(UserSettings::GetInstance().expireFlashing);
    EXPECT_EQ(StorageManager::GetInstance().Read().GetString("expire_flashing", "<none>"), "<none>");
}

TEST_F(SettingFormTest, TheAboutPageChecksForUpdatesAndOpensTheSitePages) {
    SettingForm* form = OpenSettings();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"opt_about"));
    EXPECT_TRUE(Page(form, 3));
    EXPECT_EQ(driver->Text(form, L"label_version"), L"当前版本号：v1.0.89");
    EXPECT_EQ(driver->Text(form, L"btn_web_url"), L"https://www.skylet.example");
    for (const wchar_t* button : {L"btn_web_url", L"btn_disclaimer", L"btn_agreement", L"btn_privacy"}) {
        ASSERT_TRUE(driver->Click(form, button));
    }
    EXPECT_EQ(host.pages, (std::vector<std::string>{"https://www.skylet.example",
                                                    "https://static.skylet.example/app/disclaimer.html",
                                                    "https://static.skylet.example/app/user_agreement.html",
                                                    "https://static.skylet.example/app/privacy_policy.html"}));

    service->SetLatestVersionCode(90);
    ASSERT_TRUE(driver->Click(form, L"btn_check"));
    ASSERT_TRUE(driver->RunUntil([&] { return Box() != nullptr; }));
    EXPECT_EQ(BoxText(), L"当前已是最新版本");
    EXPECT_EQ(driver->Text(Box(), L"title"), L"提示");
    ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));

    Offer();  // 91
    ASSERT_TRUE(driver->Click(form, L"btn_check"));
    ASSERT_TRUE(driver->RunUntil([&] { return Find() != nullptr; }));
    auto* update = dynamic_cast<UpdateForm*>(Find());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->mode(), 0);
    EXPECT_EQ(update->info()->versionCode, 91);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(service->requests_to("/api/app/version/check").back().body, "{\"versionCode\":89}");
}

}  // namespace
