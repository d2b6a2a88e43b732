#include "settings/setting_form.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "os/profile_file.h"
#include "settings/update_form.h"
#include "ui/base/task_threads.h"
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui_ext/hot_key.h"
#include "ui_ext/msgbox.h"

namespace {

// An option button that stores its value in a setting when selected.
template <class T>
struct OptionBinding {
    const wchar_t* control;
    T UserSettings::*member;
    T value;
};

// A check box that stores whether it is ticked.
struct CheckBinding {
    const wchar_t* control;
    bool UserSettings::*member;
};

constexpr OptionBinding<bool> kBoolOptions[] = {
    {L"option_exit", &UserSettings::settingExit, true},
    {L"option_not_exit", &UserSettings::settingExit, false},
    {L"option_last", &UserSettings::settingPosition, true},
    {L"option_center", &UserSettings::settingPosition, false},
    {L"opt_sound_on", &UserSettings::settingSound, true},
    {L"opt_sound_off", &UserSettings::settingSound, false},
    {L"option_yes", &UserSettings::settingScale, true},
    {L"option_no", &UserSettings::settingScale, false},
    {L"opt_last_size", &UserSettings::lastWindowSize, true},
    {L"opt_custom_size", &UserSettings::lastWindowSize, false},
    {L"opt_align_col", &UserSettings::windowAlignCol, true},
    {L"opt_align_size", &UserSettings::windowAlignCol, false},
    {L"opt_open_one_yes", &UserSettings::onlyOpenOne, true},
    {L"opt_open_one_no", &UserSettings::onlyOpenOne, false},
    {L"opt_flashing_yes", &UserSettings::expireFlashing, true},
    {L"opt_flashing_no", &UserSettings::expireFlashing, false},
    {L"opt_ime_on", &UserSettings::localIme, true},
    {L"opt_ime_off", &UserSettings::localIme, false},
};

constexpr OptionBinding<int> kIntOptions[] = {
    {L"opt_record_direction", &UserSettings::screenDirection, 0},
    {L"option_land", &UserSettings::screenDirection, 1},
    {L"option_port", &UserSettings::screenDirection, 2},
    {L"opt_quality_0", &UserSettings::qualityLevel, 0},
    {L"opt_quality_1", &UserSettings::qualityLevel, 1},
    {L"opt_quality_2", &UserSettings::qualityLevel, 2},
    {L"opt_quality_3", &UserSettings::qualityLevel, 3},
    {L"opt_quality_4", &UserSettings::qualityLevel, 4},
    {L"opt_preview_quality_0", &UserSettings::previewQuality, 0},
    {L"opt_preview_quality_1", &UserSettings::previewQuality, 1},
    {L"opt_preview_quality_2", &UserSettings::previewQuality, 2},
};

constexpr CheckBinding kCheckBoxes[] = {
    {L"checkbox_camera", &UserSettings::settingCamera},      {L"checkbox_misc", &UserSettings::settingMisc},
    {L"cb_auto_rotation", &UserSettings::settingRotation},   {L"checkbox_center", &UserSettings::settingCenter},
    {L"cb_cover_toolbar", &UserSettings::coverToolbar},      {L"cb_mouse_rbtn_back", &UserSettings::mouseRbtnBack},
    {L"cb_key_esc_back", &UserSettings::keyEscBack},         {L"cb_hide_keyboard", &UserSettings::hideKeyboard},
    {L"cb_sync_page_device", &UserSettings::syncPageDevice}, {L"cb_sync_close", &UserSettings::enableSyncClose},
    {L"cb_sync_delay", &UserSettings::enableSyncDelay},      {L"cb_sync_task_hint", &UserSettings::enableSyncTaskHint},
    {L"cb_conflict_hint", &UserSettings::keyConflictHint},
};

struct HotKeyBinding {
    const wchar_t* control;
    std::uint16_t UserSettings::*member;
};

constexpr HotKeyBinding kHotKeys[] = {
    {L"hk_close_pad", &UserSettings::keyCloseWindow},
    {L"hk_align_window", &UserSettings::keyAlignWindow},
    {L"hk_sync_switch", &UserSettings::keySyncSwitch},
    {L"hk_boss_key", &UserSettings::keyBoss},
};

// The phone window's frame around the picture, added to the stored size.
constexpr int kPadFrame = 40;

UserSettings& Settings() { return UserSettings::GetInstance(); }

// The field's number: its leading digits, 0 when there are none.
int FieldNumber(const ui::RichEdit* field) { return os::ParseLeadingInt(WideToUtf8(field->GetText())); }

// A size or column count is a divisor of the main window's alignment: below 1 the default
// is stored and the field keeps what the user typed; above the limit the limit is shown.
void ApplyBoundedField(ui::RichEdit* field, int& setting, int fallback, int limit) {
    const int value = FieldNumber(field);
    if (value < 1) {
        setting = fallback;
        return;
    }
    setting = std::min(value, limit);
    const std::wstring text = std::to_wstring(setting);
    if (field->GetText() != text) field->SetText(text);
}

}  // namespace

SettingForm::SettingForm(SettingHost* host) : host_(host) {}

SettingForm::~SettingForm() = default;

std::wstring SettingForm::GetWindowClassName() const { return L"SettingForm"; }

std::wstring SettingForm::RegistryId() const { return L"SettingForm"; }

void SettingForm::SetUpControls() {
    snapshot_ = Settings();
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"title"))) SetWindowText(title->GetText());
    AttachCaptionButtons();
    tabbox_ = dynamic_cast<ui::TabBox*>(FindControl(L"tabbox"));
    const wchar_t* pages[] = {L"option_common", L"option_sync", L"opt_hotkey", L"opt_about"};
    for (int page = 0; page < 4; ++page) {
        ui::Control* button = FindControl(pages[page]);
        if (button == nullptr) continue;
        if (page == 0) button->Selected(true, false);
        button->AttachSelect(ToWeakCallback([this, page](ui::EventArgs*) {
            if (tabbox_) tabbox_->SelectItem(page);
            return true;
        }));
    }
    BindHotKeys();
    BindChoices();
    BindNumberFields();
    if (auto* version = dynamic_cast<ui::Label*>(FindControl(L"label_version"))) {
        version->SetText(L"当前版本号：v" + Utf8ToWide(ConfigManager::GetInstance().GetVersion()));
    }
    BindButtons();
}

void SettingForm::BindHotKeys() {
    for (std::size_t i = 0; i < std::size(kHotKeys); ++i) {
        auto* control = dynamic_cast<ui::HotKey*>(FindControl(kHotKeys[i].control));
        if (control == nullptr) continue;
        const auto member = kHotKeys[i].member;
        control->SetShortcutWord(Settings().*member);
        control->AddChangedHandler(ToWeakCallback([this, member, id = kHotKeyIds[i]](ui::EventArgs* args) {
            const auto word = static_cast<std::uint16_t>(args->wParam);
            Settings().*member = word;
            if (host_) host_->RegisterHotKeyWithNotice(word, id);
            return true;
        }));
    }
}

void SettingForm::BindChoices() {
    auto bindOptions = [this](const auto& table) {
        for (const auto& binding : table) {
            ui::Control* control = FindControl(binding.control);
            if (control == nullptr) continue;
            control->Selected(Settings().*binding.member == binding.value, false);
            control->AttachSelect(ToWeakCallback([this, binding](ui::EventArgs*) {
                Settings().*binding.member = binding.value;
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(binding.value)>, int>) {
                    if (binding.member == &UserSettings::previewQuality) OnPreviewQualityChanged(binding.value);
                }
                UpdateEnables();
                return true;
            }));
        }
    };
    bindOptions(kBoolOptions);
    bindOptions(kIntOptions);
    for (const CheckBinding& binding : kCheckBoxes) {
        ui::Control* control = FindControl(binding.control);
        if (control == nullptr) continue;
        control->Selected(Settings().*binding.member, false);
        auto store = [this, member = binding.member](bool ticked) {
            Settings().*member = ticked;
            UpdateEnables();
        };
        control->AttachSelect(ToWeakCallback([store](ui::EventArgs*) {
            store(true);
            return true;
        }));
        control->AttachUnSelect(ToWeakCallback([store](ui::EventArgs*) {
            store(false);
            return true;
        }));
    }
    UpdateEnables();
}

void SettingForm::UpdateEnables() {
    if (ui::Control* hint = FindControl(L"cb_sync_task_hint")) hint->SetEnabled(Settings().enableSyncDelay);
    if (rich_window_col_) rich_window_col_->SetEnabled(Settings().windowAlignCol);
}

void SettingForm::BindNumberFields() {
    rich_delay_time_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_delay_time"));
    rich_window_w_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_window_w"));
    rich_window_h_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_window_h"));
    rich_window_col_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_window_col"));
    const std::pair<ui::RichEdit*, void (SettingForm::*)()> fields[] = {
        {rich_delay_time_, &SettingForm::OnDelayTimeChanged},
        {rich_window_w_, &SettingForm::OnWindowWidthChanged},
        {rich_window_h_, &SettingForm::OnWindowHeightChanged},
        {rich_window_col_, &SettingForm::OnAlignColumnsChanged},
    };
    if (rich_delay_time_) ShowNumber(rich_delay_time_, Settings().syncDelayTime);
    if (rich_window_w_) ShowNumber(rich_window_w_, Settings().windowWidth);
    if (rich_window_h_) ShowNumber(rich_window_h_, Settings().windowHeight);
    if (rich_window_col_) ShowNumber(rich_window_col_, Settings().alignColumns);
    for (const auto& [field, handler] : fields) {
        if (field == nullptr) continue;
        field->AttachEvent(ui::kEventTextChange, ToWeakCallback([this, handler = handler](ui::EventArgs*) {
                               (this->*handler)();
                               return true;
                           }));
    }
    UpdateEnables();
    if (auto* slider = dynamic_cast<ui::Slider*>(FindControl(L"pad_window_adjust"))) {
        slider->SetValue(Settings().padPercentSize);
        slider->AttachEvent(ui::kEventValueChange, ToWeakCallback([this, slider](ui::EventArgs*) {
                                OnPadSizeChanged(slider->GetValue());
                                return true;
                            }));
    }
}

void SettingForm::BindButtons() {
    const std::pair<const wchar_t*, void (SettingForm::*)()> buttons[] = {
        {L"btn_save", &SettingForm::Save},
        {L"btn_cancel", nullptr},
        {L"btn_check", &SettingForm::CheckUpdate},
        {L"btn_web_url", &SettingForm::OpenSitePage},
        {L"btn_disclaimer", &SettingForm::OpenDisclaimerPage},
        {L"btn_agreement", &SettingForm::OpenAgreementPage},
        {L"btn_privacy", &SettingForm::OpenPrivacyPage},
    };
    for (const auto& [name, handler] : buttons) {
        ui::Control* button = FindControl(name);
        if (button == nullptr) continue;
        button->AttachClick(ToWeakCallback([this, handler = handler](ui::EventArgs*) {
            if (handler) {
                (this->*handler)();
            } else {
                Close();
            }
            return true;
        }));
    }
    if (auto* site = dynamic_cast<ui::Button*>(FindControl(L"btn_web_url")); site && host_) {
        site->SetText(Utf8ToWide(host_->SiteUrl()));
    }
}

void SettingForm::ShowNumber(ui::RichEdit* field, int value) {
    const std::wstring text = std::to_wstring(value);
    if (field->GetText() != text) field->SetText(text);
}

void SettingForm::OnDelayTimeChanged() {
    const int value = std::clamp(FieldNumber(rich_delay_time_), 0, 9999);
    Settings().syncDelayTime = value;
    ShowNumber(rich_delay_time_, value);
}

void SettingForm::OnWindowWidthChanged() { ApplyBoundedField(rich_window_w_, Settings().windowWidth, 405, 9999); }

void SettingForm::OnWindowHeightChanged() { ApplyBoundedField(rich_window_h_, Settings().windowHeight, 720, 9999); }

void SettingForm::OnAlignColumnsChanged() { ApplyBoundedField(rich_window_col_, Settings().alignColumns, 2, 99); }

void SettingForm::OnPadSizeChanged(double percent) {
    UserSettings& settings = Settings();
    settings.padPercentSize = static_cast<float>(percent);
    settings.windowWidth = static_cast<int>(720 * percent / 100);
    settings.windowHeight = static_cast<int>(1280 * percent / 100);
    if (rich_window_w_) ShowNumber(rich_window_w_, settings.windowWidth);
    if (rich_window_h_) ShowNumber(rich_window_h_, settings.windowHeight);
    if (host_ == nullptr) return;
    const bool portrait = settings.screenDirection == 2 || (settings.screenDirection == 0 && settings.settingScreen);
    for (const auto& window : host_->OpenPhoneWindows()) {
        if (window->IsMinimizedOrMaximized()) window->ResetWindowSize();
        if (window->IsPortrait() != portrait) window->SetOrientation(portrait, false);
        const int toolbar = window->ToolbarHeight();
        if (portrait) {
            window->Resize(settings.windowWidth + kPadFrame, settings.windowHeight + kPadFrame + toolbar);
        } else {
            window->Resize(settings.windowHeight + kPadFrame, settings.windowWidth + kPadFrame + toolbar);
        }
    }
}

void SettingForm::OnPreviewQualityChanged(int quality) {
    Settings().previewQuality = quality;
    ApplyPreviewQuality(quality);
    if (host_ == nullptr) return;
    for (const auto& session : host_->SessionsInListOrder()) {
        if (!session->GetWindowOpenFlag()) session->SetQualityLevel(5);
    }
}

void SettingForm::Save() {
    ConfigManager::GetInstance().SaveSettings();
    if (Settings().hideKeyboard == snapshot_.hideKeyboard) {
        Close();
        return;
    }
    OpenMsgBox(GetHWND(), ToWeakCallback([this](MsgBoxResult result) {
                   if (result == MB_YES) Close();
               }),
               L"保存成功！\n屏蔽云手机键盘，重启客户端后生效！", L"温馨提示", L"STRING_OK", true, L"", false);
}

void SettingForm::CheckUpdate() {
    const std::string url = ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/version/check";
    const std::string body = "{\"versionCode\":" + std::to_string(kClientVersionCode) + "}";
    // The reply is parsed on thread 2 into a new record; only the window's step runs on
    // the UI thread, and not once the window has closed.
    auto show = ToWeakCallback([this](std::shared_ptr<VersionInfo> info) { ShowCheckUpdateResult(std::move(info)); });
    HttpClient::GetInstance().Request(
        url, [show](const Json::Value& reply) { OnCheckUpdateReply(reply, show); }, "POST", body, kThreadNet);
}

void SettingForm::OnCheckUpdateReply(const Json::Value& reply, std::function<void(std::shared_ptr<VersionInfo>)> show) {
    auto info = std::make_shared<VersionInfo>(ParseVersionInfo(reply));
    nbase::TaskThreads::Post(kThreadUI, [show = std::move(show), info] { show(info); });
}

void SettingForm::ShowCheckUpdateResult(std::shared_ptr<VersionInfo> info) {
    version_ = std::move(info);
    if (version_ && ShouldOfferUpdate(version_->versionCode)) {
        ShowUpdateForm(version_, 0);
        return;
    }
    OpenMsgBox(GetHWND(), {}, L"当前已是最新版本", L"提示", L"STRING_OK", true, L"", false);
}

void SettingForm::OpenSitePage() {
    if (host_) host_->OpenWebPage(host_->SiteUrl());
}

void SettingForm::OpenDisclaimerPage() {
    if (host_) host_->OpenWebPage(host_->StaticSiteUrl() + "/app/disclaimer.html");
}

void SettingForm::OpenAgreementPage() {
    if (host_) host_->OpenWebPage(host_->StaticSiteUrl() + "/app/user_agreement.html");
}

void SettingForm::OpenPrivacyPage() {
    if (host_) host_->OpenWebPage(host_->StaticSiteUrl() + "/app/privacy_policy.html");
}
