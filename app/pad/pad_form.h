#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/key_mapping.h"
#include "core/model/pad_info.h"
#include "os/ime.h"
#include "pad/key_mapping_overlay.h"
#include "pad/pad_sync.h"
#include "pad/pad_window.h"
#include "pad/video_view.h"
#include "ui/comp/window_ex.h"

#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"

class PadControl;

namespace ui {
class DragBox;
class HotKey;
}  // namespace ui

// The window that shows one cloud phone at working size: the live picture in a video view,
// the tool bar beside it, the key-position strip under it. It borrows the phone's session
// while it is open (its output moves into the window's view) and gives it back to the
// preview tile when it closes. Keys and typed characters go to the phone; mouse input on
// the picture becomes touches in the view itself. Per-phone settings, group control and
// the commands that need the main window go to its owner as custom messages (pad_messages.h).
// Everything runs on the UI thread except the IPadWindow entry points, which the sessions
// call on their own threads and which only read or post.
class PadForm : public nim_comp::WindowEx, public ui::TouchEventListener, public IPadWindow {
public:
    static constexpr const wchar_t* kClassName = L"PadForm";
    // The tool column's width and the top bar's height, added to the video's measures.
    static constexpr int kToolSpace = 40;
    // The key-position strip's height while it is shown.
    static constexpr int kStripHeight = 40;
    // The smallest video area (the smallest window less kToolSpace).
    static constexpr int kMinVideoShort = 172;
    static constexpr int kMinVideoLong = 307;

    // The windows the tool bar opens that other parts of the program provide: the paste
    // board (a window owned by the phone window) and the upload window (owned by it, the
    // phone window disabled while it is open).
    // Each opens its window for the form and returns it (null when none opened).
    struct ToolOpeners {
        std::function<ui::HWND(PadForm& form)> board;
        std::function<ui::HWND(PadForm& form)> upload;
    };
    static void SetToolOpeners(ToolOpeners openers);
    // The batch-start window the main window keeps open for a phone, or null.
    static void SetBatchWindowSource(std::function<ui::HWND()> source);

    // `owner`: the main window, which answers the custom messages. `orientation`: 1
    // portrait, 0 landscape.
    PadForm(ui::HWND owner, std::shared_ptr<PadInfo> phone, int orientation);
    ~PadForm() override;

    std::wstring GetWindowClassName() const override { return kClassName; }
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"control_form.xml"; }
    ui::Control* CreateControl(const std::wstring& element_name) override;
    void InitWindow() override { SetUpControls(); }
    ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnChar(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    void OnFinalMessage(ui::HWND hwnd) override;
    // instanceName + "(" + instanceId + ")".
    virtual std::wstring BuildTitle();

    void SetUpControls();
    void AttachSession();
    void DetachSession();

    // Lays the window out for portrait (1) or landscape (0); without `force` nothing
    // happens when the orientation stays.
    void SetOrientation(int orientation, bool force);
    void ResetWindowSize();
    // The key-position strip's height now (0 while hidden).
    int StripHeight() const;
    void Maximize();
    // A frame drag proposes `proposed` (window rectangle) from `edge` (1 left, 2 right,
    // 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right).
    void OnSizing(int edge, ui::UiRect* proposed);
    // Once, after the window is created and centred: the remembered position when there
    // is one, then off any phone window on the same spot, and wholly on the work area.
    void PlaceAtSavedPosition();
    void SavePosition();
    // Moves the window (its frame without the shadow) inside the work area of its monitor;
    // a window larger than the area keeps its title bar on it.
    void KeepOnWorkArea();
    void KeepOnWorkArea(const ui::UiRect& work);
    void CloseWithCheck();
    void OnCharInput(wchar_t character);
    std::wstring GetTitle() const { return title_; }
    void UpdateTitle();
    void MoveBatchWindow();

    // IPadWindow.
    VideoFrameRender* GetVideoDisplay() override { return video_view_; }
    ui::HWND GetWindowHandle() override { return GetHWND(); }
    int GetOrientation() override { return orientation_.load(); }
    int GetQualityLevel() override { return quality_.load(); }
    void ShowDelay(int ms) override;
    void ShowSessionError(int code) override;
    void PostStateChange(int rotation) override;
    void SetLocalClipboard(const std::string& text) override;

    // Tools.
    // "超清", "高清", "标清", "流畅" by the 0-based level.
    static std::wstring QualityName(int index);
    void SetQualityLevel(int index);
    int GetLine();
    void SetLine(int line);
    void ShowDelayOnUi(int ms);
    void ShowSessionErrorOnUi(int code);
    void ShowQualityMenu();
    void ShowLineMenu();
    void ShowToolMenu();
    void CopyInstanceId();
    void ToggleOrientation();
    void FoldToolBar();
    void UnfoldToolBar();
    void ConfirmReboot();
    void ConfirmReset();
    void Shake();
    void OpenPasteBoard();
    void OpenUploadWindow();
    void OpenPreviousPad();
    void OpenNextPad();
    void OnBack();
    void OnHome();
    void OnMenu();
    void VolumeUp();
    void VolumeDown();
    void ToggleKeyStrip();
    // Asks itself (message 3078) to open the batch app window.
    void RequestBatchApps();
    void MinimizeWindow();
    void RequestScreenshot();

    // Input that reaches the own phone and, while this window leads group control, the
    // other ticked phones (pad_sync.cpp).
    // Typed text: the own phone first.
    void BroadcastInputString(const std::string& text);
    // Ctrl+V and the paste board: the own phone's clipboard, then the targets'. A phone
    // that takes less text than that gets none of it, and a box says so.
    void PasteText(const char* text, int length);
    // The paste board's ordered paste: line j to the j-th ticked phone while lines remain.
    void PasteOrdered(const std::vector<std::string>& texts);
    static constexpr const wchar_t* kPasteTooLongText = L"粘贴内容过长，单次粘贴不能超过1MB";
    // After a touch the view sent to the own phone.
    void OnTouchEvent(int action, int count, float* xs, float* ys, float* rawXs, float* rawYs,
                      float* pressures) override;

    // Key mapping (key_mapping_overlay.cpp). The layout is the program's
    // (CurrentKeyMapping()); the boxes belong to this window while it shows them.
    // btn_save: the layout into config.ini in one replace.
    static void SaveKeyMappingConfig();
    void EnableKeyMapping();
    void DisableKeyMapping();
    // Lifts the touch of every mapped key held down; a window that loses the keyboard
    // never sees their key-ups.
    void ReleaseHeldKeys();
    // opt_hide: the boxes shown or removed, and the switch kept.
    void SetShowKeyPosition(bool show);
    void ShowKeyPositions(bool show);
    void RemoveKeyBoxes();
    void CreateCrossBox(const KeyCrossConfig& config);
    void CreateSkillKeyBox(const KeyMapEntry& entry);
    // btn_keycross, btn_skillkey, btn_clear.
    void AddKeyCross();
    void AddSkillKey();
    void ClearKeys();
    static bool IsKeyInUse(uint16_t value);
    bool AreKeyBoxesShown() const { return keyBoxesShown_; }
    // Turns a mapped key into a touch on the video view; true when the key was not
    // consumed (it goes on to the phone as a key).
    bool KeyToTouch(bool down, int vk);
    // Where a key touches (window pixels): `kind` becomes kKeySkill, kKeyDirection or
    // kKeyNotMapped; true when the key changed the held keys.
    bool MapKeyToPoint(bool down, int vk, int* kind, KeyPoint* target, KeyPoint* centre);
    // After a key the window sent to the own phone; the code is the own phone's.
    void BroadcastKey(int action, int code, int virtualKey);
    // A paste's text to the targets' clipboards; false when a target's phone could not
    // take that much text (that one got nothing).
    bool BroadcastText(const char* text, int length);
    // Copies `text` to the phone of `session` unless it is longer than that phone takes;
    // false then, and nothing is sent: a phone would drop it without a word.
    static bool CopyWithinLimit(PadControl& session, const std::string& text);
    // The box that tells the user a paste was too long for a phone.
    void TellPasteTooLong();
    // Delayed mode: keeps `record` for the next hand-over (its delay is set here).
    void RecordSyncInput(InputRecord& record);
    // Starts the hand-over timer once.
    void StartSyncReplayTimer();
    void OnSyncReplayTimer(int timerId);
    // Recorded input not handed over yet, or a target still replaying.
    bool IsSyncReplayBusy();

    const std::shared_ptr<PadInfo>& GetPadInfo() const { return phone_; }
    const std::shared_ptr<PadControl>& GetSession() const { return session_; }
    bool IsRemoved() const { return removed_; }
    ui::DuiVideoViewEx* GetVideoView() const { return video_view_; }

protected:
    // The toolkit gives a new window the skin's size once set-up is done: the layout for
    // the orientation goes on top of it.
    void OnCreated() override { SetOrientation(orientation_.load(), true); }

private:
    // The owner's integer settings (messages 3060 and 3061).
    int ReadSetting(const std::string& key, int fallback);
    void WriteSetting(const std::string& key, int value);
    // The 0-based level from the settings, bounded.
    int ReadQualityLevel();
    // Key-down and key-up steps; true when the message is finished here.
    bool OnKey(bool down, unsigned key);
    void SendKeyToPhone(int action, int code, int virtualKey);
    void ApplyToolBarLayout();
    // Maximised: the video view's fixed size for the orientation.
    void FixMaximizedVideoSize();
    // Normal: minimum, maximum and client size for the orientation.
    void ApplyNormalSize();
    void ApplyMaximumSize();
    void ShowKeyStrip(bool show);
    bool IsSyncMaster() const;
    void WireKeyMapping();
    // The window's input method detached (the context kept) and given back.
    void DetachInputMethod();
    void GiveBackInputMethod();
    // A box's hot key reported `value` (its previous one `previous`): stored when free,
    // else refused with the duplicate box and shown as before.
    void OnBoxKeyChanged(ui::HotKey* control, uint16_t value, uint16_t previous, std::function<void(uint16_t)> store);
    void WireBoxKey(ui::DragBox* box, const wchar_t* name, uint16_t value, std::function<void(uint16_t)> store);
    // The box taken out of the view once the event that asked for it is over.
    void RemoveBoxLater(ui::DragBox* box);
    void SendKeyTouch(int eventType, uintptr_t wparam, KeyPoint at);
    void StepDirectionTouch();
    // Message 3068: the sessions of the ticked phones, `masterCode`'s left out.
    SessionList FetchSyncTargets(const std::string& masterCode);
    void StopSyncReplayTimer();
    void SetTopmost(bool topmost);
    void OnWindowActivated();
    void OpenBatchApps();
    void OpenNeighbour(bool next);
    void BindControls();
    void WireHandlers();
    ui::HWND BatchWindow() const;
    static ToolOpeners ToolOpenersNow();

    const ui::HWND owner_;
    const std::shared_ptr<PadInfo> phone_;
    std::shared_ptr<PadControl> session_;
    std::atomic<int> orientation_;
    std::atomic<int> quality_{0};
    // The orientation of the normal (neither maximised nor minimised) window, which a
    // restore returns to.
    int orientationBeforeSizeChange_;
    int taskbarHeight_ = 0;
    ui::UiRect shadow_;
    std::wstring title_;
    bool removed_ = false;
    bool placed_ = false;
    // The window's rectangle at its last WM_WINDOWPOSCHANGED.
    ui::UiRect lastWindowRect_;
    // Moves the window down and right while another phone window starts at its corner.
    void CascadeFromOtherWindows();

    ui::Label* label_deviceID_ = nullptr;
    ui::Button* btn_quality_ = nullptr;
    ui::Label* label_delay_ = nullptr;
    ui::Label* label_network_ = nullptr;
    ui::Control* ctl_delay_ = nullptr;
    ui::Control* box_tool_ = nullptr;
    ui::Control* box_keypos_ = nullptr;
    ui::CheckBox* opt_fold_keypos_ = nullptr;
    ui::Control* maxbtn_ = nullptr;
    ui::Control* restorebtn_ = nullptr;
    ui::DuiVideoViewEx* video_view_ = nullptr;

    // Key mapping.
    bool keyBoxesShown_ = false;
    uint32_t skillKeyMask_ = 0;   // bit i: the list's i-th skill key is held
    unsigned directionMask_ = 0;  // kDirection* bits held
    bool directionTouchActive_ = false;
    KeyPoint directionTouch_;
    KeyPoint directionStep_;
    // The last key press became a touch, so its character is not typed.
    bool keyTakenAsTouch_ = false;
    nbase::WeakCallbackFlag directionMoves_;
    // The window's input context while key mapping keeps the input method detached.
    std::optional<os::InputContext> savedInputContext_;
    std::shared_ptr<os::InputMethod> detachedFrom_;
    // Delayed group control: the recorded input and the hand-over timer, which lives while
    // this token does.
    SyncRecorder sync_;
    std::shared_ptr<int> syncTimer_;
};
