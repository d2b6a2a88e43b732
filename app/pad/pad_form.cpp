#include "pad/pad_form.h"

#include <algorithm>
#include <mutex>

#include "base/text_convert.h"
#include "core/util/key_codes.h"
#include "core/store/key_mapping.h"
#include "core/store/profile.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "pad/pad_control.h"
#include "pad/pad_messages.h"
#include "streaming/sw_keyboard.h"
#include "ui/base/task_threads.h"
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/core/key_state.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/window_backend.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/hot_key.h"

namespace {

constexpr int kIconResource = 108;
constexpr double kPortraitRatio = 16.0 / 9.0;  // video height over width
constexpr double kLandscapeRatio = 0.5625;

std::mutex& HooksMutex() {
    static std::mutex mutex;
    return mutex;
}
PadForm::ToolOpeners& OpenersSlot() {
    static PadForm::ToolOpeners openers;
    return openers;
}
std::function<ui::HWND()>& BatchSourceSlot() {
    static std::function<ui::HWND()> source;
    return source;
}

}  // namespace

void PadForm::SetToolOpeners(ToolOpeners openers) {
    std::lock_guard lock(HooksMutex());
    OpenersSlot() = std::move(openers);
}

void PadForm::SetBatchWindowSource(std::function<ui::HWND()> source) {
    std::lock_guard lock(HooksMutex());
    BatchSourceSlot() = std::move(source);
}

PadForm::ToolOpeners PadForm::ToolOpenersNow() {
    std::lock_guard lock(HooksMutex());
    return OpenersSlot();
}

ui::HWND PadForm::BatchWindow() const {
    std::function<ui::HWND()> source;
    {
        std::lock_guard lock(HooksMutex());
        source = BatchSourceSlot();
    }
    const ui::HWND batch = source ? source() : nullptr;
    return ui::IsWindow(batch) ? batch : nullptr;
}

PadForm::PadForm(ui::HWND owner, std::shared_ptr<PadInfo> phone, int orientation)
    : owner_(owner),
      phone_(std::move(phone)),
      orientation_(orientation == 0 ? 0 : 1),
      orientationBeforeSizeChange_(orientation_.load()) {
    // Other threads ask whether the window is open through this event.
    std::atomic_store(&phone_->windowEvent,
                      std::make_shared<nbase::WaitableEvent>(nbase::WaitableEvent::Reset::kAutomatic, false));
}

PadForm::~PadForm() {
    phone_->windowHandle = nullptr;
    std::atomic_store(&phone_->windowEvent, std::shared_ptr<nbase::WaitableEvent>());
}

std::wstring PadForm::RegistryId() const { return Utf8ToWide(phone_->instanceCode); }

ui::Control* PadForm::CreateControl(const std::wstring& element_name) {
    if (element_name == L"DuiVideoViewEx") return new ui::DuiVideoViewEx();
    return nullptr;
}

std::wstring PadForm::BuildTitle() { return Utf8ToWide(phone_->instanceName + "(" + phone_->instanceId + ")"); }

int PadForm::ReadSetting(const std::string& key, int fallback) {
    // A gone owner answers 0, which is not the setting.
    if (!ui::IsWindow(owner_)) return fallback;
    return static_cast<int>(ui::SendMessage(owner_, pad_msg::kReadSetting, reinterpret_cast<ui::WPARAM>(key.c_str()),
                                            static_cast<ui::LPARAM>(fallback)));
}

void PadForm::WriteSetting(const std::string& key, int value) {
    ui::SendMessage(owner_, pad_msg::kWriteSetting, reinterpret_cast<ui::WPARAM>(key.c_str()),
                    static_cast<ui::LPARAM>(value));
}

int PadForm::StripHeight() const { return box_keypos_ && box_keypos_->IsVisible() ? kStripHeight : 0; }

void PadForm::SetUpControls() {
    // 1. The session, the handle, the frame measures and the icon.
    UserData& data = UserData::GetInstance();
    if (auto it = data.sessions.find(phone_->instanceCode); it != data.sessions.end()) session_ = it->second;
    phone_->windowHandle = GetHWND();
    shadow_ = GetShadowCorner();
    const ui::MonitorInfo monitor = ui::Screen::MonitorFromRect(GetWindowRect());
    taskbarHeight_ = static_cast<int>(monitor.rect.bottom - monitor.work.bottom);
    SetIcon(kIconResource);

    // 2. The title.
    label_deviceID_ = dynamic_cast<ui::Label*>(FindControl(L"label_deviceID"));
    btn_quality_ = dynamic_cast<ui::Button*>(FindControl(L"btn_quality"));
    title_ = BuildTitle();
    SetWindowText(title_);
    if (label_deviceID_) label_deviceID_->SetText(title_);

    // 3. Key mapping takes the raw keys: no input method composes them.
    if (CurrentKeyMapping().enabled) DetachInputMethod();

    // 4. The other controls; the view shows the session and turns the mouse into touches.
    BindControls();
    if (video_view_) {
        video_view_->SetSession(session_);
        video_view_->SetOrientation(orientation_.load());
        video_view_->AttachInput(this);
        video_view_->AttachEvent(ui::kEventMouseRightButtonUp, ToWeakCallback([this](ui::EventArgs*) {
            if (UserSettings::GetInstance().mouseRbtnBack) OnBack();
            return true;
        }));
    }

    // 5. The delay display at 0 ms, then the session.
    ShowDelayOnUi(0);
    AttachSession();

    // 6. The handlers and the quality's name.
    WireHandlers();
    WireKeyMapping();
    quality_.store(ReadQualityLevel());
    if (btn_quality_) btn_quality_->SetText(QualityName(quality_.load()));

    // 7. The tool bar for the orientation.
    ApplyToolBarLayout();

    // 8. The key-position strip as the user left it; the mapping's switch shows its state.
    if (opt_fold_keypos_ && CurrentKeyMapping().showToolbar) opt_fold_keypos_->Selected(true, true);
    if (ui::Control* hide = FindControl(L"opt_hide"); hide && CurrentKeyMapping().showKeyPosition) {
        hide->Selected(true, true);
    }
    if (ui::Control* enable = FindControl(L"opt_enable_keypos")) enable->Selected(CurrentKeyMapping().enabled, false);
}

void PadForm::BindControls() {
    label_delay_ = dynamic_cast<ui::Label*>(FindControl(L"label_delay"));
    label_network_ = dynamic_cast<ui::Label*>(FindControl(L"label_network"));
    ctl_delay_ = FindControl(L"ctl_delay");
    box_tool_ = FindControl(L"box_tool");
    box_keypos_ = FindControl(L"box_keypos");
    opt_fold_keypos_ = dynamic_cast<ui::CheckBox*>(FindControl(L"opt_fold_keypos"));
    maxbtn_ = FindControl(L"maxbtn");
    restorebtn_ = FindControl(L"restorebtn");
    video_view_ = dynamic_cast<ui::DuiVideoViewEx*>(FindControl(L"video_view"));
}

void PadForm::AttachSession() {
    UserSettings& settings = UserSettings::GetInstance();
    if (session_) {
        const int level = ReadQualityLevel();
        const int line = GetLine();
        quality_.store(level);
        session_->AttachForm(this);
        // The outside library's stream connects to one address: a new line needs a new start.
        if (phone_->supplierKind == kSupplierBaidu && line != session_->GetLine()) session_->Stop(kPadStopped);
        session_->SetWindowOpenFlag(1);
        session_->SetLine(line);
        session_->SetQualityLevel(level + 1);
        session_->SetAudioEnabled(settings.settingSound);
        SetOrientation(orientation_.load(), true);
        if (session_->IsActive()) {
            session_->ResumeVideo(false);
        } else {
            session_->Start(false);
        }
    } else {
        SetOrientation(orientation_.load(), true);
    }
    UserData& data = UserData::GetInstance();
    if ((data.syncOn && data.syncMasterCode.empty()) || settings.onlyOpenOne) data.syncMasterCode = phone_->instanceCode;
    ui::SendMessage(owner_, pad_msg::kSyncChanged, 0, 0);
}

void PadForm::DetachSession() {
    // Direction moves still pending would drag a touch on a phone no longer shown here.
    directionMoves_.Cancel();
    if (session_ && session_->GetWindowOpenFlag() != 0) {
        session_->SetWindowOpenFlag(0);
        session_->AttachForm(nullptr);
        if (removed_) {
            // The phone left the list: stopped and closing, so it never starts again.
            session_->Stop(kPadStopped | kPadClosing);
        } else {
            session_->SetAudioEnabled(false);
            session_->SetQualityLevel(5);
            session_->SetViewDirection(session_->GetViewDirection());
            if (!session_->IsActive()) {
                // Paused, it resumes; stopped by an outage that closed this window, it starts
                // again like every other preview, instead of leaving its tile frozen. A
                // refusal (another client holds the phone) leaves it stopped until the user
                // opens the phone again: starting it would take the phone back.
                if (session_->IsPaused()) {
                    session_->ResumeVideo(true);
                } else if (session_->MayStartAfterItsError()) {
                    session_->Start(true);
                }
            } else if (UserSettings::GetInstance().syncPageDevice) {
                session_->Stop(kPadStopped);
                session_->Start(true);
            }
        }
    }
    // The master mark goes with the window, with or without a session: the attach step
    // sets it either way.
    UserData& data = UserData::GetInstance();
    if (!data.syncMasterCode.empty() && data.syncMasterCode == phone_->instanceCode) {
        data.syncMasterCode.clear();
        if (UserSettings::GetInstance().enableSyncClose) ui::SendMessage(owner_, pad_msg::kSyncOff, 0, 0);
        StopSyncReplayTimer();
        ui::SendMessage(owner_, pad_msg::kSyncChanged, 0, 0);
    }
    if (session_) session_->RefreshPreviewSyncState();
}

void PadForm::ApplyToolBarLayout() {
    const bool portrait = orientation_.load() == 1;
    for (const wchar_t* name : {L"btn_audio_add", L"btn_audio_sub", L"btn_screenshot", L"btn_board", L"btn_reset",
                                L"btn_shake", L"btn_apps", L"opt_fold_keypos"}) {
        if (ui::Control* c = FindControl(name)) c->SetVisible(portrait);
    }
    if (ui::Control* more = FindControl(L"btn_more")) more->SetVisible(!portrait);
}

void PadForm::SetOrientation(int orientation, bool force) {
    orientation = orientation == 0 ? 0 : 1;
    if (!force && orientation == orientation_.load()) return;
    // The monitor the window is on now: the turned window may reach onto the next one.
    const ui::UiRect work = ui::Screen::MonitorFromRect(GetWindowRect()).work;
    UserSettings::GetInstance().settingScreen = orientation == 1;
    orientation_.store(orientation);
    if (!IsZoomed() && !IsIconic()) orientationBeforeSizeChange_ = orientation;
    if (video_view_) video_view_->SetOrientation(orientation);
    ApplyToolBarLayout();
    if (IsZoomed()) {
        FixMaximizedVideoSize();
    } else {
        ApplyNormalSize();
    }
    if (UserSettings::GetInstance().settingCenter) CenterWindow();
    // A turn grows the window from its left and top edges: it stays wholly on the screen.
    KeepOnWorkArea(work);
}

void PadForm::FixMaximizedVideoSize() {
    const int strip = StripHeight();
    const ui::UiSize screen = ui::Screen::GetScreenSize();
    const int sw = static_cast<int>(screen.cx), sh = static_cast<int>(screen.cy);
    int w = 0, h = 0;
    if (orientation_.load() == 1) {
        SetMinInfo(212, 347 + strip);
        h = sh - taskbarHeight_ - strip - kToolSpace;
        w = static_cast<int>(h * kLandscapeRatio);
    } else {
        SetMinInfo(347, 212 + strip);
        w = sw - kToolSpace;
        h = std::min(sh - taskbarHeight_ - strip - kToolSpace, static_cast<int>(sw * kLandscapeRatio));
    }
    if (video_view_) {
        video_view_->SetFixedWidth(w);
        video_view_->SetFixedHeight(h);
    }
}

void PadForm::ApplyMaximumSize() {
    if (!UserSettings::GetInstance().settingScale) {
        SetMaxInfo(0, 0);
        return;
    }
    const int strip = StripHeight();
    const ui::UiSize screen = ui::Screen::GetScreenSize();
    const int sw = static_cast<int>(screen.cx);
    const int usable = static_cast<int>(screen.cy) - taskbarHeight_;
    if (orientation_.load() == 1) {
        SetMaxInfo(static_cast<int>(usable * kLandscapeRatio), usable);
        return;
    }
    int maxW = static_cast<int>(usable * kPortraitRatio);
    int maxH = usable;
    if (maxW > sw) {
        maxW = sw;
        maxH = std::min(usable, strip + kToolSpace + static_cast<int>(sw * kLandscapeRatio));
    }
    SetMaxInfo(maxW, maxH);
}

void PadForm::ApplyNormalSize() {
    UserSettings& settings = UserSettings::GetInstance();
    const int strip = StripHeight();
    const ui::UiSize screen = ui::Screen::GetScreenSize();
    const int shortSide = static_cast<int>(std::min(screen.cx, screen.cy)) - kToolSpace;
    const int longSide = static_cast<int>(std::max(screen.cx, screen.cy)) - kToolSpace;
    // The file may hold anything: the video area stays between the smallest window and the screen.
    settings.windowWidth = std::clamp(settings.windowWidth, kMinVideoShort, std::max(kMinVideoShort, shortSide));
    settings.windowHeight = std::clamp(settings.windowHeight, kMinVideoLong, std::max(kMinVideoLong, longSide));
    if (orientation_.load() == 1) {
        SetMinInfo(212, 347 + strip);
        ApplyMaximumSize();
        SetClientSize(settings.windowWidth + kToolSpace, settings.windowHeight + strip + kToolSpace);
    } else {
        SetMinInfo(347, 212 + strip);
        ApplyMaximumSize();
        SetClientSize(settings.windowHeight + kToolSpace, settings.windowWidth + strip + kToolSpace);
    }
}

void PadForm::Maximize() {
    orientationBeforeSizeChange_ = orientation_.load();
    SetMaxInfo(0, 0);
    FixMaximizedVideoSize();
    if (maxbtn_) maxbtn_->SetVisible(false);
    if (restorebtn_) restorebtn_->SetVisible(true);
    SendMessage(ui::WM_SYSCOMMAND, ui::SC_MAXIMIZE, 0);
}

void PadForm::ResetWindowSize() {
    SendMessage(ui::WM_SYSCOMMAND, ui::SC_RESTORE, 0);
    SetOrientation(orientationBeforeSizeChange_, false);
    ApplyMaximumSize();
    if (video_view_) {
        video_view_->SetFixedWidth(ui::kLengthStretch);
        video_view_->SetFixedHeight(ui::kLengthStretch);
    }
    if (maxbtn_) maxbtn_->SetVisible(true);
    if (restorebtn_) restorebtn_->SetVisible(false);
}

void PadForm::OnSizing(int edge, ui::UiRect* proposed) {
    if (proposed == nullptr || *proposed == GetWindowRect()) return;
    UserSettings& settings = UserSettings::GetInstance();
    const int strip = StripHeight();
    const int extraW = static_cast<int>(shadow_.left + shadow_.right) + kToolSpace;
    const int extraH = static_cast<int>(shadow_.top + shadow_.bottom) + strip + kToolSpace;
    int w = static_cast<int>(proposed->GetWidth()) - extraW;
    int h = static_cast<int>(proposed->GetHeight()) - extraH;
    if (settings.settingScale) {
        const double r = orientation_.load() == 1 ? kPortraitRatio : kLandscapeRatio;
        enum { kLeft = 1, kRight = 2, kTopLeft = 4, kBottomLeft = 7 };
        if (edge == kLeft || edge == kRight) {
            h = static_cast<int>(w * r);
            proposed->bottom = proposed->top + h + extraH;
        } else if (edge == kTopLeft || edge == kBottomLeft) {
            w = static_cast<int>(h / r);
            proposed->left = proposed->right - w - extraW;
        } else {
            w = static_cast<int>(h / r);
            proposed->right = proposed->left + w + extraW;
        }
    }
    if (settings.lastWindowSize) {
        // The settings hold the portrait measures of the video area.
        settings.windowWidth = orientation_.load() == 1 ? w : h;
        settings.windowHeight = orientation_.load() == 1 ? h : w;
    }
}

void PadForm::PlaceAtSavedPosition() {
    if (placed_) return;
    placed_ = true;
    UserSettings& settings = UserSettings::GetInstance();
    // The settings hold 0, 0 until a phone window was closed once: no remembered place,
    // the window stays centred where it was created.
    if (settings.settingPosition && (settings.padX != 0 || settings.padY != 0)) {
        ui::Window* owner = ui::WindowFromHandle(owner_);
        const ui::UiRect work = ui::Screen::MonitorFromRect(owner ? owner->GetWindowRect() : GetWindowRect()).work;
        if (settings.padX < work.left || settings.padX > work.right) {
            settings.padX = static_cast<int>(work.left + work.GetWidth() / 2);
        }
        if (settings.padY < work.top || settings.padY > work.bottom) {
            settings.padY = static_cast<int>(work.top + work.GetHeight() / 2);
        }
        MoveWindow(settings.padX - static_cast<int>(shadow_.left), settings.padY - static_cast<int>(shadow_.top));
        KeepOnWorkArea();
        const ui::UiRect rc = GetWindowRect();
        settings.padX = static_cast<int>(rc.left + shadow_.left);
        settings.padY = static_cast<int>(rc.top + shadow_.top);
    }
    CascadeFromOtherWindows();
    KeepOnWorkArea();
}

void PadForm::CascadeFromOtherWindows() {
    constexpr double kStep = 30;
    const auto others = nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(kClassName);
    ui::UiRect rc = GetWindowRect();
    const ui::UiRect work = ui::Screen::MonitorFromRect(rc).work;
    auto taken = [&] {
        return std::any_of(others.begin(), others.end(), [&](nim_comp::WindowEx* other) {
            if (other == this || !other->IsWindowVisible()) return false;
            const ui::UiRect at = other->GetWindowRect();
            return at.left == rc.left && at.top == rc.top;
        });
    };
    const ui::UiRect start = rc;
    // Down and right while the next step still fits; a full screen of windows stays put.
    while (taken() && rc.right - shadow_.right + kStep <= work.right &&
           rc.bottom - shadow_.bottom + kStep <= work.bottom) {
        rc = ui::UiRect(rc.left + kStep, rc.top + kStep, rc.right + kStep, rc.bottom + kStep);
    }
    if (rc.left != start.left) MoveWindow(static_cast<int>(rc.left), static_cast<int>(rc.top));
}

void PadForm::KeepOnWorkArea() { KeepOnWorkArea(ui::Screen::MonitorFromRect(GetWindowRect()).work); }

void PadForm::KeepOnWorkArea(const ui::UiRect& work) {
    if (IsZoomed() || IsIconic()) return;
    const ui::UiRect rc = GetWindowRect();
    const double left = rc.left + shadow_.left;
    const double top = rc.top + shadow_.top;
    const double right = rc.right - shadow_.right;
    const double bottom = rc.bottom - shadow_.bottom;
    double dx = 0, dy = 0;
    if (right > work.right) dx = work.right - right;
    if (left + dx < work.left) dx = work.left - left;
    if (bottom > work.bottom) dy = work.bottom - bottom;
    if (top + dy < work.top) dy = work.top - top;
    if (dx != 0 || dy != 0) MoveWindow(static_cast<int>(rc.left + dx), static_cast<int>(rc.top + dy));
}

void PadForm::SavePosition() {
    const ui::UiRect rc = GetWindowRect();
    const int x = static_cast<int>(rc.left + shadow_.left);
    const int y = static_cast<int>(rc.top + shadow_.top);
    if (x < 0 || y < 0) return;
    UserSettings::GetInstance().padX = x;
    UserSettings::GetInstance().padY = y;
}


void PadForm::SendKeyToPhone(int action, int code, int virtualKey) {
    if (session_) session_->SendKey(action, code, virtualKey);
    BroadcastKey(action, code, virtualKey);
}

bool PadForm::OnKey(bool down, unsigned key) {
    // 1. The key-mapping editor's shortcut fields take keys themselves, and their
    //    characters with them: a key being assigned goes nowhere else.
    if (dynamic_cast<ui::HotKey*>(GetFocus()) != nullptr) {
        if (down) keyTakenAsTouch_ = true;
        return false;
    }
    // 2. Key mapping.
    const bool consumed = !KeyToTouch(down, static_cast<int>(key));
    // The character a key press brings belongs to that key: a key taken as a touch types nothing.
    if (down) keyTakenAsTouch_ = consumed;
    if (consumed) return false;
    const int action = down ? 1 : 2;
    // 3. Ctrl+V pastes the newest clipboard-history entry.
    if (down && key == 'V' && ui::IsKeyDown(ui::VK_CONTROL)) {
        const auto& history = UserData::GetInstance().clipboardHistory;
        if (!history.empty()) {
            const std::string text = WideToUtf8(history.back().text);
            PasteText(text.data(), static_cast<int>(text.size()));
        }
        return false;
    }
    // 4. The keypad's digits and point as the main keys.
    if (key >= 96 && key <= 105) key = key - 96 + '0';
    if (key == 110) key = 190;
    const UserSettings& settings = UserSettings::GetInstance();
    // 5. Esc is Android back, which keeps the window open, or it closes the window (the
    //    toolkit's handling of its key-down) and the phone gets none of it.
    if (key == ui::VK_ESCAPE) {
        if (!settings.keyEscBack) return false;
        SendKeyToPhone(action, 158, 27);
        return true;
    }
    // 6. Every other key.
    int code = -1;
    if (settings.localIme) {
        code = VkToAndroidKeyCode(key);
        if (code == -1) return false;
    }
    const int kind = phone_->supplierKind;
    if (kind != kSupplierHuoshan) code = Keyboard::GetInstance()->getKeyCode(static_cast<int>(key));
    // A key the phone has no code for is not sent, except to the in-house SDK's phones,
    // whose session sends the virtual key itself.
    if (code == -1 && kind != kSupplierIntelligent) return false;
    SendKeyToPhone(action, code, static_cast<int>(key));
    return false;
}

void PadForm::OnCharInput(wchar_t character) {
    // An input method's committed text comes here as its characters, in order. The window
    // reads no composition when it ends (the phone's SendImeInput path): the text would
    // reach the phone twice.
    if (character < 32 || keyTakenAsTouch_ || dynamic_cast<ui::HotKey*>(GetFocus()) != nullptr) return;
    const bool send = UserSettings::GetInstance().localIme || character > 126 ||
                      (phone_->supplierKind == kSupplierIntelligent && (character == L'Q' || character == L'q'));
    if (send) BroadcastInputString(WideToUtf8(std::wstring(1, character)));
}

ui::LRESULT PadForm::OnChar(ui::UINT, ui::WPARAM wparam, ui::LPARAM, bool& handled) {
    OnCharInput(static_cast<wchar_t>(wparam));
    handled = true;
    return 0;
}

ui::LRESULT PadForm::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    switch (msg) {
        case ui::WM_KEYDOWN:
        case ui::WM_SYSKEYDOWN:
        case ui::WM_KEYUP:
        case ui::WM_SYSKEYUP: {
            const bool down = msg == ui::WM_KEYDOWN || msg == ui::WM_SYSKEYDOWN;
            if (OnKey(down, static_cast<unsigned>(wparam))) {
                handled = true;
                return 0;
            }
            break;
        }
        case ui::WM_ACTIVATE:
            if (wparam == ui::WA_ACTIVE || wparam == ui::WA_CLICKACTIVE) OnWindowActivated();
            // The key-ups of keys held now go to another window.
            if (wparam == ui::WA_INACTIVE) ReleaseHeldKeys();
            break;
        case ui::WM_WINDOWPOSCHANGED:
            // Only a move or a resize takes the batch window along: one the user put elsewhere
            // stays there through a notice that changed neither.
            if (const ui::UiRect rc = GetWindowRect(); !(rc == lastWindowRect_)) {
                lastWindowRect_ = rc;
                MoveBatchWindow();
            }
            break;
        case ui::WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == ui::SC_MOVE && IsZoomed()) ResetWindowSize();
            break;
        case ui::WM_SIZING:
            OnSizing(static_cast<int>(wparam), reinterpret_cast<ui::UiRect*>(lparam));
            handled = true;
            return 1;
        case pad_msg::kOpenBatchApps:
            OpenBatchApps();
            handled = true;
            return 0;
        case pad_msg::kRebootPad:
            removed_ = true;
            Close(1);
            handled = true;
            return 0;
        default:
            break;
    }
    return nim_comp::WindowEx::ProcessWindowMessage(msg, wparam, lparam, handled);
}

void PadForm::OnWindowActivated() {
    if (const ui::HWND batch = BatchWindow()) {
        ui::SendMessage(batch, pad_msg::kBatchFollow, reinterpret_cast<ui::WPARAM>(GetHWND()), 0);
    }
}

void PadForm::MoveBatchWindow() {
    const ui::HWND batch = BatchWindow();
    ui::Window* target = ui::WindowFromHandle(batch);
    if (!target) return;
    const ui::UiRect rc = GetWindowRect();
    double x = 0, y = 0;
    if (IsZoomed()) {
        x = rc.right - (box_tool_ && !box_tool_->IsVisible() ? shadow_.right : 0);
        y = rc.top - shadow_.top;
    } else {
        x = rc.right - shadow_.right - shadow_.left;
        y = rc.top;
    }
    // Beside a phone window at the screen's edge (or maximised) that place is partly or wholly
    // off the screen, the window's close button out of reach: it stays on the work area of the
    // phone window's monitor, over the phone window where it must.
    const ui::UiRect work = ui::Screen::MonitorFromRect(rc).work;
    const ui::UiRect own = target->GetWindowRect();
    x = std::max(std::min(x, work.right - own.GetWidth()), work.left);
    y = std::max(std::min(y, work.bottom - own.GetHeight()), work.top);
    target->SetWindowPos(nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                         ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void PadForm::OpenBatchApps() {
    // The list is this window's own, so it stays over this window when this one comes to the
    // front and keeps the focus (beside the screen's edge the list lies over it).
    ui::SendMessage(owner_, pad_msg::kOpenBatchApps, reinterpret_cast<ui::WPARAM>(phone_->instanceCode.c_str()), 0);
    MoveBatchWindow();
    if (IsIconic()) Restore();
    ShowWindow(true, true);
    SetForegroundWindow();
}

ui::LRESULT PadForm::OnClose(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
    if (const ui::HWND batch = BatchWindow()) ui::PostMessage(batch, ui::WM_CLOSE, 0, 0);
    SavePosition();
    handled = false;
    return 0;
}

void PadForm::OnFinalMessage(ui::HWND hwnd) {
    DetachSession();
    GiveBackInputMethod();
    nim_comp::WindowEx::OnFinalMessage(hwnd);
}

void PadForm::UpdateTitle() {
    title_ = BuildTitle();
    const UserData& data = UserData::GetInstance();
    const bool master = data.syncOn && data.syncMasterCode == phone_->instanceCode;
    if (master) title_ += L" 主控";
    const std::wstring font = master ? L"system_bold_12" : L"";
    if (label_deviceID_) {
        label_deviceID_->SetFont(font);
        label_deviceID_->SetText(title_);
    }
    if (btn_quality_) btn_quality_->SetFont(font);
    const UserSettings& settings = UserSettings::GetInstance();
    if (master && settings.enableSyncDelay && settings.syncDelayTime > 0) StartSyncReplayTimer();
}
