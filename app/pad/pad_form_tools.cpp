// The phone window's tool bar, menus and the reports the sessions post to it.
#include <memory>

#include "base/text_convert.h"
#include "core/store/key_mapping.h"
#include "core/store/profile.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "pad/pad_control.h"
#include "pad/pad_error_text.h"
#include "pad/pad_form.h"
#include "pad/pad_messages.h"
#include "pad/pad_screenshot.h"
#include "ui/base/task_threads.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/core/clipboard.h"
#include "ui/core/window_backend.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr int kLevels = 4;
constexpr int kLines = 4;

const wchar_t* LineName(int line) {
    switch (line) {
        case 1: return L"电信";
        case 2: return L"联通";
        case 3: return L"移动";
        default: return L"默认";
    }
}

}  // namespace

std::wstring PadForm::QualityName(int index) {
    static const wchar_t* const kNames[kLevels] = {L"超清", L"高清", L"标清", L"流畅"};
    return index >= 0 && index < kLevels ? kNames[index] : kNames[0];
}

int PadForm::ReadQualityLevel() {
    const int global = UserSettings::GetInstance().qualityLevel;
    if (global >= 1 && global <= kLevels) return global - 1;
    // Any other value of the file counts as 0: the phone's own level rules.
    const int own = ReadSetting(PhoneQualityLevelKey(phone_->instanceId), 0);
    return own >= 0 && own < kLevels ? own : 0;
}

void PadForm::SetQualityLevel(int index) {
    if (index < 0 || index >= kLevels) return;
    if (btn_quality_) btn_quality_->SetText(QualityName(index));
    WriteSetting(PhoneQualityLevelKey(phone_->instanceId), index);
    UserSettings& settings = UserSettings::GetInstance();
    // From now on the phones' own levels rule.
    if (settings.qualityLevel != 0 && settings.qualityLevel != index + 1) settings.qualityLevel = 0;
    quality_.store(index);
    if (session_) session_->SetQualityLevel(index + 1);
}

int PadForm::GetLine() {
    const int line = ReadSetting(PhoneServerLineKey(phone_->instanceId), 0);
    return line >= 0 && line < kLines ? line : 0;
}

void PadForm::SetLine(int line) {
    if (line < 0 || line >= kLines) return;
    WriteSetting(PhoneServerLineKey(phone_->instanceId), line);
    if (!session_ || line == session_->GetLine()) return;
    // The stream reconnects over the new address.
    session_->SetLine(line);
    session_->Stop(kPadStopped);
    session_->Start(true);
}

void PadForm::ShowQualityMenu() {
    if (!btn_quality_) return;
    const ui::UiRect rc = GetWindowRect();
    const ui::UiRect button = btn_quality_->GetPos();
    auto* menu = new nim_comp::CMenuWnd(GetHWND());
    if (!menu->Init(L"video_quality_menu.xml", L"formDeck", {rc.left + button.left, rc.top + button.bottom + 8})) return;
    const wchar_t* const items[kLevels] = {L"menu_ultra", L"menu_high", L"menu_standard", L"menu_flow"};
    for (int i = 0; i < kLevels; ++i) {
        if (ui::Control* item = menu->FindControl(items[i])) {
            item->AttachClick(ToWeakCallback([this, i](ui::EventArgs*) {
                SetQualityLevel(i);
                return true;
            }));
        }
    }
    menu->Show();
}

void PadForm::ShowLineMenu() {
    const std::string* lines[kLines] = {nullptr, &phone_->ctLine, &phone_->cuLine, &phone_->cmccLine};
    if (lines[1]->empty() && lines[2]->empty() && lines[3]->empty()) return;
    const ui::UiRect rc = GetWindowRect();
    auto* menu = new nim_comp::CMenuWnd(GetHWND());
    if (!menu->Init(L"line_delay_menu.xml", L"formDeck", {rc.right - shadow_.right - 110, rc.top + 54})) return;
    const wchar_t* const items[kLines] = {L"menu_default_line", L"menu_ctline", L"menu_culine", L"menu_cmccline"};
    const wchar_t* const labels[kLines] = {L"label_default_line", L"label_ctline", L"label_culine", L"label_cmccline"};
    for (int line = 0; line < kLines; ++line) {
        const bool usable = line == 0 || !lines[line]->empty();
        if (usable) {
            if (auto* label = dynamic_cast<ui::Label*>(menu->FindControl(labels[line]))) {
                label->SetTextColor(L"delay_green");
                label->SetText(L"0ms");
            }
        }
        if (ui::Control* item = menu->FindControl(items[line])) {
            item->AttachClick(ToWeakCallback([this, line, usable](ui::EventArgs*) {
                // A line without an address cannot carry the stream.
                if (usable) SetLine(line);
                return true;
            }));
        }
    }
    menu->Show();
}

void PadForm::ShowToolMenu() {
    const ui::UiRect rc = GetWindowRect();
    auto* menu = new nim_comp::CMenuWnd(GetHWND());
    if (!menu->Init(L"tool_menu.xml", L"formDeck", {rc.right - 98, rc.top + 54})) return;
    auto wire = [&](const wchar_t* name, void (PadForm::*action)()) {
        if (ui::Control* item = menu->FindControl(name)) {
            item->AttachClick(ToWeakCallback([this, action](ui::EventArgs*) {
                (this->*action)();
                return true;
            }));
        }
    };
    wire(L"menu_screenshot", &PadForm::RequestScreenshot);
    wire(L"menu_board", &PadForm::OpenPasteBoard);
    wire(L"menu_audio_add", &PadForm::VolumeUp);
    wire(L"menu_audio_sub", &PadForm::VolumeDown);
    wire(L"menu_reset", &PadForm::ConfirmReset);
    wire(L"menu_shake", &PadForm::Shake);
    wire(L"menu_keypos", &PadForm::ToggleKeyStrip);
    wire(L"menu_apps", &PadForm::RequestBatchApps);
    menu->Show();
}

void PadForm::ShowDelay(int ms) {
    if (!ctl_delay_ || !label_delay_ || !label_network_) return;
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, ms] { ShowDelayOnUi(ms); }));
}

void PadForm::ShowDelayOnUi(int ms) {
    const wchar_t* colour = ms <= 49 ? L"green" : ms >= 200 ? L"red" : L"yellow";
    const std::wstring textColour = std::wstring(L"delay_") + colour;
    if (ctl_delay_) ctl_delay_->SetBkImage(std::wstring(L"pad/") + colour + L".png");
    if (label_delay_) {
        label_delay_->SetTextColor(textColour);
        label_delay_->SetText(std::to_wstring(ms) + L"ms");
    }
    if (label_network_) {
        label_network_->SetTextColor(textColour);
        label_network_->SetText(LineName(session_ ? session_->GetLine() : 0));
    }
}

void PadForm::PostStateChange(int rotation) {
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, rotation] {
        if (!UserSettings::GetInstance().settingRotation) return;
        SetOrientation(1 - ((rotation % 2) + 2) % 2, false);
    }));
}

void PadForm::ShowSessionError(int code) {
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, code] { ShowSessionErrorOnUi(code); }));
}

void PadForm::ShowSessionErrorOnUi(int code) {
    // Whatever the answer, the window closes; the stopped session then starts again as the
    // preview of its tile (DetachSession). Until then nothing starts it (HeldByErrorBox).
    OpenMsgBox(GetHWND(), ToWeakCallback([this](MsgBoxResult) { Close(1); }), SessionErrorText(code), L"提示",
               L"STRING_OK", true, L"", false);
}

void PadForm::SetLocalClipboard(const std::string& text) {
    if (text.empty()) return;
    // The clipboard belongs to the UI thread; the text itself is never logged.
    nbase::TaskThreads::Post(kThreadUI, [wide = Utf8ToWide(text)] { ui::GetClipboard().SetText(wide); });
}

void PadForm::CopyInstanceId() {
    ui::GetClipboard().SetText(Utf8ToWide(phone_->instanceId));
    OpenMsgBox(GetHWND(), nullptr, L"设备号已复制到剪切板", L"系统提示", L"STRING_OK", true, L"", false);
}

void PadForm::ToggleOrientation() {
    SetOrientation(1 - orientation_.load(), false);
    if (!video_view_) return;
    // The last picture again, at the new size.
    if (phone_->supplierKind == kSupplierBaidu) {
        video_view_->onRenderer();
    } else {
        video_view_->Redraw();
    }
}

void PadForm::SetTopmost(bool topmost) {
    const unsigned flags = ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE;
    SetWindowPos(ui::HWND_TOPMOST, 0, 0, 0, 0, flags);
    if (!topmost) SetWindowPos(ui::HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void PadForm::FoldToolBar() {
    if (!box_tool_ || !box_tool_->IsVisible()) return;
    const int width = static_cast<int>(box_tool_->GetFixedWidth());
    box_tool_->SetVisible(false);
    const ui::UiRect rc = GetWindowRect();
    SetWindowPos(nullptr, 0, 0, static_cast<int>(rc.GetWidth()) - width, static_cast<int>(rc.GetHeight()),
                 ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void PadForm::UnfoldToolBar() {
    if (!box_tool_ || box_tool_->IsVisible()) return;
    const int width = static_cast<int>(box_tool_->GetFixedWidth());
    box_tool_->SetVisible(true);
    const ui::UiRect rc = GetWindowRect();
    if (rc.GetWidth() >= ui::Screen::GetScreenSize().cx) return;
    SetWindowPos(nullptr, 0, 0, static_cast<int>(rc.GetWidth()) + width, static_cast<int>(rc.GetHeight()),
                 ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void PadForm::ShowKeyStrip(bool show) {
    if (!box_keypos_ || box_keypos_->IsVisible() == show) return;
    box_keypos_->SetVisible(show);
    CurrentKeyMapping().showToolbar = show;
    CProfile::WriteString(L"CONFIG", L"SHOW_TOOLBAR", show ? L"1" : L"0");
    if (IsZoomed()) {
        FixMaximizedVideoSize();
        return;
    }
    const int strip = StripHeight();
    if (orientation_.load() == 1) {
        SetMinInfo(212, 347 + strip);
    } else {
        SetMinInfo(347, 212 + strip);
    }
    ApplyMaximumSize();
    const ui::UiRect rc = GetWindowRect();
    SetWindowPos(nullptr, 0, 0, static_cast<int>(rc.GetWidth()),
                 static_cast<int>(rc.GetHeight()) + (show ? kStripHeight : -kStripHeight),
                 ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void PadForm::ToggleKeyStrip() {
    // Through the check box, so its handler shows or hides the strip.
    if (opt_fold_keypos_) opt_fold_keypos_->Selected(!opt_fold_keypos_->IsSelected(), true);
}

void PadForm::ConfirmReboot() {
    OpenMsgBox(GetHWND(), ToWeakCallback([this](MsgBoxResult result) {
                   if (result & MB_YES) {
                       ui::SendMessage(owner_, pad_msg::kRebootPad,
                                       reinterpret_cast<ui::WPARAM>(phone_->instanceCode.c_str()), 0);
                   }
               }),
               L"重启云手机能够完全关闭后台进程，恢复云手机运行的速度。重启期间云手机将无法控制。", L"系统提示",
               L"确定", false, L"取消", false);
}

void PadForm::ConfirmReset() {
    OpenMsgBox(GetHWND(), ToWeakCallback([this](MsgBoxResult result) {
                   if (result & MB_YES) {
                       ui::SendMessage(owner_, pad_msg::kResetPad,
                                       reinterpret_cast<ui::WPARAM>(phone_->instanceCode.c_str()), 0);
                   }
               }),
               L"恢复出厂设置将清除云手机内所有数据，请谨慎使用，恢复出厂设置期间云手机将无法操作。", L"系统提示",
               L"确定", false, L"取消", false);
}

bool PadForm::IsSyncMaster() const {
    const UserData& data = UserData::GetInstance();
    return data.syncOn && data.syncMasterCode == phone_->instanceCode;
}

void PadForm::Shake() {
    if (session_) session_->Shake();
    // At once, in the delayed mode too.
    if (!IsSyncMaster()) return;
    for (const auto& target : FetchSyncTargets(phone_->instanceCode)) {
        if (target) target->Shake();
    }
}

void PadForm::OpenPasteBoard() {
    if (auto open = ToolOpenersNow().board) open(*this);
}

void PadForm::OpenUploadWindow() {
    std::function<ui::HWND(PadForm&)> open = ToolOpenersNow().upload;
    if (!open) return;
    // The upload window enables this window again when it closes.
    if (ui::IsWindow(open(*this))) EnableWindow(false);
}

void PadForm::RequestBatchApps() { SendMessage(pad_msg::kOpenBatchApps, 0, 0); }

void PadForm::OpenNeighbour(bool next) {
    SavePosition();
    PadNeighbourRequest request{phone_->instanceCode, 1};
    const ui::LRESULT opened = ui::SendMessage(owner_, next ? pad_msg::kOpenNext : pad_msg::kOpenPrevious,
                                               reinterpret_cast<ui::WPARAM>(&request), 0);
    if (opened != 0) CloseWithCheck();
}

void PadForm::OpenPreviousPad() { OpenNeighbour(false); }

void PadForm::OpenNextPad() { OpenNeighbour(true); }

void PadForm::OnBack() { SendKeyToPhone(3, 158, 27); }

void PadForm::OnHome() { SendKeyToPhone(3, 172, 36); }

void PadForm::OnMenu() { SendKeyToPhone(3, 139, 18); }

void PadForm::VolumeUp() {
    if (session_) session_->VolumeUp();
    BroadcastKey(3, 115, 175);
}

void PadForm::VolumeDown() {
    if (session_) session_->VolumeDown();
    BroadcastKey(3, 114, 174);
}

void PadForm::RequestScreenshot() {
    std::make_shared<PadScreenshot>(phone_->instanceCode, phone_->supplierKind, GetWeakFlag())->Request();
}

void PadForm::WireHandlers() {
    auto click = [this](const wchar_t* name, void (PadForm::*action)()) {
        if (ui::Control* c = FindControl(name)) {
            c->AttachClick(ToWeakCallback([this, action](ui::EventArgs*) {
                (this->*action)();
                return true;
            }));
        }
    };
    auto check = [this](const wchar_t* name, std::function<void(bool)> action) {
        if (ui::Control* c = FindControl(name)) {
            c->AttachSelect(ToWeakCallback([action](ui::EventArgs*) {
                action(true);
                return true;
            }));
            c->AttachUnSelect(ToWeakCallback([action](ui::EventArgs*) {
                action(false);
                return true;
            }));
        }
    };
    click(L"btn_copy_id", &PadForm::CopyInstanceId);
    click(L"btn_quality", &PadForm::ShowQualityMenu);
    click(L"btn_control_line", &PadForm::ShowLineMenu);
    click(L"btn_more", &PadForm::ShowToolMenu);
    click(L"btn_audio_add", &PadForm::VolumeUp);
    click(L"btn_audio_sub", &PadForm::VolumeDown);
    click(L"btn_screenshot", &PadForm::RequestScreenshot);
    click(L"btn_board", &PadForm::OpenPasteBoard);
    click(L"btn_reset", &PadForm::ConfirmReset);
    click(L"btn_shake", &PadForm::Shake);
    click(L"btn_apps", &PadForm::RequestBatchApps);
    click(L"btn_reboot", &PadForm::ConfirmReboot);
    click(L"btn_upload", &PadForm::OpenUploadWindow);
    click(L"btn_screen", &PadForm::ToggleOrientation);
    click(L"btn_back", &PadForm::OnBack);
    click(L"btn_home", &PadForm::OnHome);
    click(L"btn_menu", &PadForm::OnMenu);
    click(L"btn_prev", &PadForm::OpenPreviousPad);
    click(L"btn_next", &PadForm::OpenNextPad);
    click(L"maxbtn", &PadForm::Maximize);
    click(L"restorebtn", &PadForm::ResetWindowSize);
    click(L"closebtn", &PadForm::CloseWithCheck);
    click(L"minbtn", &PadForm::MinimizeWindow);
    check(L"btn_top", [this](bool on) { SetTopmost(on); });
    check(L"btn_fold", [this](bool on) { on ? FoldToolBar() : UnfoldToolBar(); });
    check(L"opt_fold_keypos", [this](bool on) { ShowKeyStrip(on); });
}

void PadForm::MinimizeWindow() {
    orientationBeforeSizeChange_ = orientation_.load();
    SendMessage(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE, 0);
}
