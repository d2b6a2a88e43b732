#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/model/pad_info.h"
#include "core/store/user_settings.h"
#include "pad/input_record.h"
#include "pad/input_replay_worker.h"
#include "streaming/sw_listener.h"
#include "ui/core/window_types.h"

class IPadWindow;
class IPreviewTile;
class SWDataSource;
class SWPlayer;
class VideoFrameRender;

// Bits of a session's state word.
enum PadState : uint32_t {
    kPadStopped = 0x1,
    kPadStarting = 0x2,
    kPadPlaying = 0x4,
    kPadConnected = 0x8,
    kPadPaused = 0x10,
    kPadClosing = 0x20,
};

// The streaming session of one cloud phone over the outside streaming library: owns the
// connection, moves the pictures between the preview tile's view and the phone window's,
// carries the user's input up and turns the library's events into state changes and UI
// work. Created as a shared pointer (the main window, the tile and the window share it).
//
// Threads and locks: Start, Stop, Pause, Resume, SetDisplay, level and line changes run
// under the control lock (the UI and misc threads call them); no library callback takes
// it, so stopping a player, which waits for its callbacks, cannot deadlock. The session
// mutex guards the attached window and the display; input and picture paths read the data
// source through an atomic pointer. Lock order: control lock, session mutex, view mutex.
// The error policy runs on the misc thread in a task bound weakly to the session, so
// nothing stops a player inside its own callback.
class PadControl : public SWDataSourceListener, public std::enable_shared_from_this<PadControl> {
public:
    explicit PadControl(std::shared_ptr<PadInfo> pad);
    ~PadControl() override;
    PadControl(const PadControl&) = delete;
    PadControl& operator=(const PadControl&) = delete;

    // SWDataSourceListener (the library's threads).
    void onConnected() override;
    void onPlayStarted() override;
    void onError(int code, const char* text) override;
    void onDisconnected(int code) override;
    void onScreenRotation(int rotation) override;
    void onStatisticsJson(const char* json) override;
    void onVideoLevelChanged() override;
    void onRemoteMessage(const char* json) override;

    virtual void Start(bool keepFlags);
    virtual void Stop(int newFlags);
    virtual void PauseVideo();
    virtual void ResumeVideo(bool keepFlags);
    bool HasForm();
    virtual void SendKey(int action, int code, int virtualKey);
    virtual void SendInputString(const std::string& text);
    virtual void CopyToRemote(const std::string& text);
    // The longest text, in bytes, the phone's clipboard takes in one copy; a longer one
    // would be dropped on the way. No limit of its own here.
    virtual std::size_t PasteLimit() const { return std::string::npos; }
    // Normalised coordinates (0 to 1) of the remote picture.
    virtual void SendTouch(int action, int count, const float* xs, const float* ys);
    virtual void SetQualityLevel(int level);
    int GetQualityLevel() const { return level_.load(); }
    // UI thread: copies the settings a start reads. A start on any other thread than the
    // misc thread takes them itself; the misc thread's starts (a restart after an error, the
    // main window's page work) use the last copy, so whoever posts one takes it first.
    void TakeSettings();
    void SetViewDirection(int direction);
    int GetViewDirection();
    virtual int GetScreenRotation();
    virtual void VolumeDown();
    virtual void VolumeUp();
    virtual void SetAudioEnabled(bool on);
    bool IsAudioEnabled() const { return audio_.load(); }
    void OnDelay(int ms);
    bool HasStatusText() const { return statusText_.load(); }
    void SetStatusText(bool shown, const std::wstring& text);
    // A restart the user asked for (reboot, reset, new model) is on its way, from the
    // request until its status text shows: the service may take the phone down before it
    // answers, and that drop is the restart, not a fault.
    void SetRestartAsked(bool asked) { restartAsked_.store(asked); }
    // The phone is expected to go down and come back: a restart was asked for or its
    // status text shows. Its window then waits for it like the preview does.
    bool AwaitsRestart() const { return restartAsked_.load() || statusText_.load(); }
    virtual void SetShowSize(int unused, int width, int height);
    std::string GetName() const { return name_; }
    void SetLine(int line);
    int GetLine() const { return line_.load(); }
    const std::shared_ptr<PadInfo>& GetPadInfo() const { return pad_; }
    std::shared_ptr<SWDataSource> GetDataSource() const { return source_.load(); }
    bool IsActive() const { return (state_.load() & (kPadPlaying | kPadStarting)) != 0; }
    bool IsPaused() const { return (state_.load() & kPadPaused) != 0; }
    uint32_t GetState() const { return state_.load(); }
    // False while the session stands stopped by a refusal its window showed (another client
    // holds the phone, it expired): its preview must not take the phone back by itself. An
    // outage, or a stop without an error, leaves it free to start again.
    bool MayStartAfterItsError() const { return refusedBy_.load() == 0; }
    // Stores the window (null detaches) and moves the output to the new display at once.
    // The error box of the window that goes goes with it: the session is free to start.
    void AttachForm(IPadWindow* window);
    // True while the session stands stopped under its window's error box: nothing starts
    // it (a page change, a pending restart, a resume) until the box is answered and the
    // window lets it go, or the box would hide a window that plays again.
    bool HeldByErrorBox() const { return heldByErrorBox_.load(); }
    // The main window shows the phone's tile on its current page (UI thread): its
    // connection attempts go before those of tiles out of sight.
    void SetShownOnPage(bool shown) { shownOnPage_.store(shown); }
    bool IsShownOnPage() const { return shownOnPage_.load(); }
    IPadWindow* GetForm();
    ui::HWND GetFormWindow();
    bool IsWindowOpen() const;
    // Also moves the output to the new display (null: the tile goes away with its view).
    void SetPreviewItem(IPreviewTile* tile);
    IPreviewTile* GetPreviewItem();
    VideoFrameRender* GetDisplay();
    virtual void SetDisplay(VideoFrameRender* display);
    int GetWindowOpenFlag() const { return windowOpen_.load(); }
    void SetWindowOpenFlag(int flag) { windowOpen_.store(flag); }
    void SetPreviewTileSize(int a, int b, int c);
    void RefreshPreviewInfo();
    void RefreshPreviewSyncState();

    // The input replay worker for delayed group control.
    virtual void StartInputWorker() { worker_.Start(); }
    virtual void StopInputWorker() { worker_.Stop(); }
    virtual void SignalInput(int delayMs) { worker_.Signal(delayMs); }
    virtual void QueueInput(const std::vector<InputRecord>& records) { worker_.Queue(records); }
    virtual bool HasQueuedInput() const { return worker_.HasQueued(); }
    void SleepWhileRunning(int ms) { worker_.SleepWhileRunning(ms); }

    virtual void SendAccelerometer(float x, float y, float z);
    virtual void SendGyro(float x, float y, float z);
    virtual void SendGravity(float x, float y, float z);
    // Three shakes 100 ms apart on the UI thread, each a step further (10 to 30).
    void Shake();
    // Seeds the engine Shake draws its step from.
    void SeedShake(uint32_t seed);
    virtual void SetHideKeyboard(bool hide);

protected:
    // Normalised points (0 to 1) as pixels of the phone's picture the display shows.
    void ToRemotePixels(int count, const float* xs, const float* ys, int* px, int* py);
    // What a start reads of the user's settings.
    struct StartSettings {
        bool hideKeyboard = false;
        int qualityLevel = 0;  // 0: the phones' own levels
    };
    // The settings of a start on this thread (see TakeSettings).
    StartSettings SettingsForStart();
    // The preset row of `level` (1 to 5, clamped).
    static VideoLevelPreset PresetOf(int level);
    // The back-end's side of a level change and of the play state (pictures on or off,
    // with or without sound), without the control lock: callbacks use them too.
    virtual void PushLevel();
    virtual void PushPlayState();
    // The error policy, on the misc thread.
    virtual void HandleError(int code);
    // Whether the back-end's error is an outage after which a preview connects again,
    // rather than a refusal.
    virtual bool IsOutage(int code) const;
    // Notes the error a window is about to show (control lock): the session is held under
    // the box until the window lets it go.
    void NoteWindowError(int code) {
        refusedBy_.store(IsOutage(code) ? 0 : code);
        heldByErrorBox_.store(true);
    }
    // Starts the stopped preview again after an outage: within a quarter of a second the
    // first time after a picture came, then after ConnectPacer's spread back-off while
    // starts keep failing, so a service that is away is not hammered, and not by every
    // session at once (control lock).
    void RestartAfterError();
    // Asks ConnectPacer for this start's turn (control lock, the state set to starting).
    // True: connect now. False: the session stays starting, and Connect runs on the misc
    // thread when its turn comes, unless it was stopped since.
    bool TakeConnectTurn();
    // The connection part of a start, once it has its turn (control lock).
    virtual void Connect();
    // The attempt is over (a picture came, it failed or was stopped): its turn goes back.
    void EndConnectAttempt();
    // The back-end's own stop: the turn and a waiting restart go (control lock).
    void NoteStop() {
        ++stops_;
        ++connectTicket_;
        EndConnectAttempt();
    }
    // Posts `task` to the misc thread, bound to this session's weak reference.
    void PostToMisc(std::function<void(PadControl&)> task);
    void PostToUi(std::function<void(PadControl&)> task);
    // Delivers a replayed record (the worker's thread).
    void Replay(const InputRecord& record);
    // The last-copy time and the guard on the phone's clipboard echoing it back.
    void MarkCopied();
    bool CopyGuardPassed() const;

    const std::shared_ptr<PadInfo> pad_;
    std::recursive_mutex controlMutex_;
    std::recursive_mutex sessionMutex_;
    std::atomic<uint32_t> state_{kPadStopped};
    std::atomic<bool> statusText_{false};
    std::atomic<bool> restartAsked_{false};
    std::atomic<bool> audio_{false};
    std::atomic<int> level_{5};
    std::atomic<int> line_{0};
    std::atomic<int> viewDirection_{1};
    std::atomic<int> windowOpen_{0};
    std::atomic<int64_t> lastCopyMs_{INT64_MIN / 2};
    // The refusal that stopped the session under its window, 0 for none; a start clears it.
    std::atomic<int> refusedBy_{0};
    std::atomic<bool> heldByErrorBox_{false};
    std::atomic<bool> shownOnPage_{false};
    // Restarts since the last picture (reset by it); the next one waits by it.
    std::atomic<int> failedRestarts_{0};
    // Counts stops (control lock): a restart waiting out its back-off is dropped once the
    // session has been stopped again since, by the user or by another error.
    uint64_t stops_ = 0;
    // Numbers the starts waiting for their turn (control lock); a stop moves it on, so a
    // turn that comes after it starts nothing.
    uint64_t connectTicket_ = 0;

private:
    std::string name_;
    std::unique_ptr<SWPlayer> player_;  // under the control lock
    std::atomic<std::shared_ptr<SWDataSource>> source_;
    IPadWindow* window_ = nullptr;  // under the session mutex
    IPreviewTile* tile_ = nullptr;  // under the session mutex
    std::mutex settingsMutex_;
    StartSettings settings_;  // under the settings mutex
    std::mutex shakeMutex_;
    std::minstd_rand shakeEngine_;
    InputReplayWorker worker_;
};
