#include "pad/pad_control.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <json/json.h>

#include "core/util/core_log.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "pad/connect_pacer.h"
#include "pad/pad_window.h"
#include "pad/preview_tile.h"
#include "pad/utf8_text.h"
#include "pad/video_frame_render.h"
#include "streaming/sw_data_source.h"
#include "streaming/sw_player.h"
#include "streaming/sw_types.h"
#include "ui/base/task_threads.h"

namespace {

// A text from the phone's clipboard this soon after our own copy is that copy coming back.
constexpr int64_t kCopyEchoMs = 4000;
constexpr int kShakeRuns = 3;
constexpr int64_t kShakePeriodUs = 100'000;

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::string_view bv(b);
    return a.size() == bv.size() && std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

PadControl::PadControl(std::shared_ptr<PadInfo> pad)
    : pad_(std::move(pad)), worker_([this](const InputRecord& record) { Replay(record); }) {}

PadControl::~PadControl() {
    // Not virtual here: a derived session has stopped its own back-end already.
    PadControl::Stop(kPadStopped);
    std::lock_guard control(controlMutex_);
    player_.reset();
}

VideoLevelPreset PadControl::PresetOf(int level) {
    return VideoLevelPresets()[static_cast<std::size_t>(std::clamp(level, 1, 5) - 1)];
}

void PadControl::TakeSettings() {
    const UserSettings& user = UserSettings::GetInstance();
    std::lock_guard lock(settingsMutex_);
    settings_.hideKeyboard = user.hideKeyboard;
    settings_.qualityLevel = user.qualityLevel;
}

PadControl::StartSettings PadControl::SettingsForStart() {
    // The settings are the UI thread's: the misc thread never reads them.
    if (!nbase::TaskThreads::IsOnThread(kThreadMisc)) TakeSettings();
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

void PadControl::PushLevel() {
    auto source = source_.load();
    if (!source) return;
    const VideoLevelPreset row = PresetOf(level_.load());
    source->setVideoLevel(row.mode, 0, row.width, row.height, 0, row.bitrate, row.fps);
}

void PadControl::PushPlayState() {
    if (auto source = source_.load()) source->screenCast(IsPaused() ? 0 : audio_.load() ? 3 : 1);
}

void PadControl::Start(bool keepFlags) {
    std::lock_guard control(controlMutex_);
    // A copy: a list refresh may rewrite the record on the UI thread meanwhile.
    const PadConnection pad = pad_->Connection();
    if (pad.sessionId.empty() || IsActive() || HeldByErrorBox()) return;
    refusedBy_.store(0);
    state_.fetch_or(kPadStarting);
    state_.fetch_and(~(kPadStopped | kPadConnected | (keepFlags ? 0u : static_cast<uint32_t>(kPadPaused))));
    if (TakeConnectTurn()) Connect();
}

void PadControl::Connect() {
    std::lock_guard control(controlMutex_);
    const PadConnection pad = pad_->Connection();

    // What this start replaces goes first, so the old stream's events end here.
    if (player_) player_->stop();
    if (auto old = source_.exchange(nullptr)) old->stop();

    player_ = std::make_unique<SWPlayer>();
    player_->setDisplay(GetDisplay());
    auto source = std::make_shared<SWDataSourceWebrtc>(player_->getId(), this);
    source_.store(source);

    const int line = line_.load();
    const std::string& host = line == 1   ? pad.ctLine
                              : line == 2 ? pad.cuLine
                              : line == 3 ? pad.cmccLine
                                          : pad.controlIp;
    source->setLoginParams(host.c_str(), pad.controlPort, static_cast<int>(static_cast<uint32_t>(pad.userId)),
                           pad.sessionId.c_str(), pad.instanceCode.c_str(), 0);
    source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 0, 2, 0);
    PushLevel();
    source->setBusinessType(0);
    source->setReconnectable(true);
    const StartSettings settings = SettingsForStart();
    if (settings.qualityLevel != 0) source->setAutoControlVideoQuality(0);
    if (settings.hideKeyboard) SetHideKeyboard(true);
    player_->setDataSource(source);
    player_->start();
    state_.fetch_and(~static_cast<uint32_t>(kPadStarting));
}

void PadControl::Stop(int newFlags) {
    std::lock_guard control(controlMutex_);
    NoteStop();
    state_.exchange(static_cast<uint32_t>(newFlags));
    state_.fetch_and(~static_cast<uint32_t>(kPadPlaying | kPadConnected));
    StopInputWorker();
    if (player_) player_->stop();
    if (auto source = source_.exchange(nullptr)) source->stop();
}

void PadControl::PauseVideo() {
    std::lock_guard control(controlMutex_);
    if (HasForm() || IsPaused()) return;
    state_.fetch_or(kPadPaused);
    if ((state_.load() & kPadPlaying) != 0) PushPlayState();
}

void PadControl::ResumeVideo(bool keepFlags) {
    std::lock_guard control(controlMutex_);
    if (!IsPaused()) return;
    state_.fetch_and(~static_cast<uint32_t>(kPadPaused));
    if (IsActive()) {
        PushPlayState();
    } else {
        Start(keepFlags);
    }
}

bool PadControl::HasForm() { return GetForm() != nullptr; }

void PadControl::SendKey(int action, int code, int /*virtualKey*/) {
    if (auto source = source_.load()) source->sendKeyEvent(action, code);
}

void PadControl::SendInputString(const std::string& text) {
    if (auto source = source_.load()) source->sendInputString(text.c_str(), static_cast<int>(text.size()));
}

void PadControl::CopyToRemote(const std::string& text) {
    MarkCopied();
    if (auto source = source_.load()) source->copyToRemote(text.c_str(), static_cast<int>(text.size()), true);
}

void PadControl::ToRemotePixels(int count, const float* xs, const float* ys, int* px, int* py) {
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(sessionMutex_);
        if (VideoFrameRender* display = GetDisplay()) {
            width = display->RemoteWidth();
            height = display->RemoteHeight();
        }
    }
    for (int n = 0; n < count; ++n) {
        px[n] = static_cast<int>(xs[n] * static_cast<float>(width));
        py[n] = static_cast<int>(ys[n] * static_cast<float>(height));
    }
}

void PadControl::SendTouch(int action, int count, const float* xs, const float* ys) {
    count = std::clamp(count, 1, 2);
    int px[2] = {};
    int py[2] = {};
    float pressures[2] = {};
    ToRemotePixels(count, xs, ys, px, py);
    if (action == 1) {  // a touch-up carries no point
        std::fill_n(px, count, -1);
        std::fill_n(py, count, -1);
    }
    if (auto source = source_.load()) source->sendTouchEvent(action, count, px, py, pressures);
}

void PadControl::SetQualityLevel(int level) {
    std::lock_guard control(controlMutex_);
    level_.store(std::clamp(level, 1, 5));
    if (IsActive()) PushLevel();
}

void PadControl::SetViewDirection(int direction) {
    viewDirection_.store(direction);
    std::lock_guard lock(sessionMutex_);
    if (tile_ != nullptr) tile_->SetOrientation(direction);
}

int PadControl::GetViewDirection() {
    std::lock_guard lock(sessionMutex_);
    return window_ != nullptr ? window_->GetOrientation() : viewDirection_.load();
}

int PadControl::GetScreenRotation() {
    auto source = source_.load();
    return source ? source->getScreenRotation() : 0;
}

void PadControl::VolumeDown() {
    if (auto source = source_.load()) source->sendKeyEvent(3, 114);
}

void PadControl::VolumeUp() {
    if (auto source = source_.load()) source->sendKeyEvent(3, 115);
}

void PadControl::SetAudioEnabled(bool on) {
    std::lock_guard control(controlMutex_);
    audio_.store(on);
    if (!IsActive()) return;
    if (auto source = source_.load()) source->screenCast(on ? 3 : 1);
}

void PadControl::OnDelay(int ms) {
    std::lock_guard lock(sessionMutex_);
    if (window_ != nullptr) window_->ShowDelay(ms);
}

void PadControl::SetStatusText(bool shown, const std::wstring& text) {
    statusText_.store(shown);
    pad_->statusText = text;
    RefreshPreviewSyncState();
}

void PadControl::SetShowSize(int, int, int) {}

void PadControl::SetLine(int line) {
    std::lock_guard control(controlMutex_);
    line_.store(line);
}

void PadControl::AttachForm(IPadWindow* window) {
    std::lock_guard control(controlMutex_);
    std::lock_guard lock(sessionMutex_);
    if (window != window_) heldByErrorBox_.store(false);
    window_ = window;
    SetDisplay(GetDisplay());
}

IPadWindow* PadControl::GetForm() {
    std::lock_guard lock(sessionMutex_);
    return window_;
}

ui::HWND PadControl::GetFormWindow() {
    std::lock_guard lock(sessionMutex_);
    return window_ != nullptr ? window_->GetWindowHandle() : nullptr;
}

bool PadControl::IsWindowOpen() const {
    const auto event = std::atomic_load(&pad_->windowEvent);
    return event && !event->IsSignaled();
}

void PadControl::SetPreviewItem(IPreviewTile* tile) {
    std::lock_guard control(controlMutex_);
    std::lock_guard lock(sessionMutex_);
    tile_ = tile;
    // The output follows, as it does when a window attaches: a tile that goes away takes
    // its view with it, and the player must not write into that view any more.
    SetDisplay(GetDisplay());
}

IPreviewTile* PadControl::GetPreviewItem() {
    std::lock_guard lock(sessionMutex_);
    return tile_;
}

VideoFrameRender* PadControl::GetDisplay() {
    std::lock_guard lock(sessionMutex_);
    if (window_ != nullptr) return window_->GetVideoDisplay();
    if (tile_ != nullptr) return tile_->GetVideoDisplay();
    return nullptr;
}

void PadControl::SetDisplay(VideoFrameRender* display) {
    std::lock_guard control(controlMutex_);
    if (player_) player_->changeDisplay(display);
}

void PadControl::SetPreviewTileSize(int a, int b, int c) {
    std::lock_guard lock(sessionMutex_);
    if (tile_ != nullptr) tile_->SetTileSize(a, b, c);
}

void PadControl::RefreshPreviewInfo() {
    std::lock_guard lock(sessionMutex_);
    if (tile_ != nullptr) tile_->RefreshInfo();
}

void PadControl::RefreshPreviewSyncState() {
    std::lock_guard lock(sessionMutex_);
    if (tile_ != nullptr) tile_->RefreshSyncState();
}

void PadControl::SendAccelerometer(float x, float y, float z) {
    if (auto source = source_.load()) source->sendInputAccelerometer(x, y, z);
}

void PadControl::SendGyro(float x, float y, float z) {
    if (auto source = source_.load()) source->sendInputGyro(x, y, z);
}

void PadControl::SendGravity(float x, float y, float z) {
    if (auto source = source_.load()) source->sendInputGravity(x, y, z);
}

void PadControl::SeedShake(uint32_t seed) {
    std::lock_guard lock(shakeMutex_);
    shakeEngine_.seed(seed);
}

void PadControl::Shake() {
    int step = 0;
    {
        std::lock_guard lock(shakeMutex_);
        step = static_cast<int>(shakeEngine_() % 21) + 10;
    }
    auto total = std::make_shared<float>(0.0f);
    std::weak_ptr<PadControl> weak = weak_from_this();
    nbase::TaskThreads::PostEvery(
        kThreadUI,
        [weak, total, step] {
            auto self = weak.lock();
            if (!self) return;
            *total += static_cast<float>(step);
            self->SendGyro(*total, 0, 0);
            self->SendAccelerometer(*total, 0, 0);
        },
        kShakePeriodUs, kShakeRuns);
}

void PadControl::SetHideKeyboard(bool hide) {
    if (auto source = source_.load()) source->setKeyboardParams(4, hide ? 0 : 1);
}

void PadControl::PostToMisc(std::function<void(PadControl&)> task) {
    std::weak_ptr<PadControl> weak = weak_from_this();
    if (!nbase::TaskThreads::Post(kThreadMisc, [weak, task = std::move(task)] {
            if (auto self = weak.lock()) task(*self);
        })) {
        CoreLog(kCoreLogWarning, "PadControl: the misc thread is gone; a session event was dropped");
    }
}

void PadControl::PostToUi(std::function<void(PadControl&)> task) {
    std::weak_ptr<PadControl> weak = weak_from_this();
    nbase::TaskThreads::Post(kThreadUI, [weak, task = std::move(task)] {
        if (auto self = weak.lock()) task(*self);
    });
}

void PadControl::Replay(const InputRecord& record) {
    if (record.type == kInputTouch) {
        if (pad_->SupplierKind() == kSupplierHuoshan) {
            SendTouch(record.action, record.count, record.rawX, record.rawY);
        } else {
            SendTouch(record.action, record.count, record.x, record.y);
        }
    } else if (record.type == kInputKey) {
        SendKey(record.keyAction, record.keyCode, record.virtualKey);
    }
}

void PadControl::MarkCopied() { lastCopyMs_.store(get_time_now_ms()); }

bool PadControl::CopyGuardPassed() const { return get_time_now_ms() - lastCopyMs_.load() > kCopyEchoMs; }

void PadControl::onConnected() { state_.fetch_or(kPadConnected); }

void PadControl::onPlayStarted() {
    // The phone answered: the next error restarts at once again, and the attempt's turn
    // goes to the next session.
    failedRestarts_.store(0);
    ConnectPacer::Get().Answered(this);
    state_.fetch_and(~static_cast<uint32_t>(kPadStopped));
    state_.fetch_or(kPadPlaying);
    if (statusText_.load()) {
        PostToUi([](PadControl& self) { self.SetStatusText(false, L""); });
    }
    int windowLevel = 0;
    {
        std::lock_guard lock(sessionMutex_);
        if (window_ != nullptr) windowLevel = window_->GetQualityLevel() + 1;
    }
    if (windowLevel > 0) {
        // Not SetQualityLevel: a callback never takes the control lock.
        level_.store(std::clamp(windowLevel, 1, 5));
        PushLevel();
    }
    PushPlayState();
}

void PadControl::onError(int code, const char* /*text*/) {
    if (state_.load() & kPadClosing) return;
    PostToMisc([code](PadControl& self) { self.HandleError(code); });
}

void PadControl::HandleError(int code) {
    if (state_.load() & kPadClosing) return;
    std::lock_guard control(controlMutex_);
    const uint32_t state = state_.load();
    if (!HasForm() || (state & kPadStopped) != 0) {
        Stop(static_cast<int>(state | kPadStopped));
        if (IsOutage(code)) RestartAfterError();
        return;
    }
    Stop(static_cast<int>(state | kPadStopped));
    NoteWindowError(code);
    std::lock_guard lock(sessionMutex_);
    if (window_ != nullptr) window_->ShowSessionError(code);
}

bool PadControl::IsOutage(int code) const { return code == kSWErrorConnectionLost; }

void PadControl::RestartAfterError() {
    const int failed = failedRestarts_.fetch_add(1);
    const std::int64_t waitUs = ConnectPacer::Get().RestartWaitUs(failed);
    const uint64_t stops = stops_;
    std::weak_ptr<PadControl> weak = weak_from_this();
    // At the end of the wait, or sooner when another session's phone answers (the service
    // is back), whichever comes first: the other finds the session started (or stopped).
    auto restart = [weak, stops] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard control(self->controlMutex_);
        // Stopped since (by the user, or closing), or started by someone else: not ours.
        if (self->stops_ != stops || (self->state_.load() & kPadClosing) != 0) return;
        self->Start(true);
    };
    if (failed > 0) ConnectPacer::Get().Rest(this, restart);
    const bool posted = nbase::TaskThreads::PostAfter(kThreadMisc, restart, waitUs);
    if (!posted) CoreLog(kCoreLogWarning, "PadControl: the misc thread is gone; a preview restart was dropped");
}

bool PadControl::TakeConnectTurn() {
    const uint64_t ticket = ++connectTicket_;
    std::weak_ptr<PadControl> weak = weak_from_this();
    auto rank = [this] {
        // Atomics only: read under the pacer's lock.
        if (windowOpen_.load() != 0) return static_cast<int>(ConnectPacer::kRankWindow);
        return static_cast<int>(shownOnPage_.load() ? ConnectPacer::kRankShown : ConnectPacer::kRankHidden);
    };
    auto turn = [weak, ticket] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard control(self->controlMutex_);
        const uint32_t state = self->state_.load();
        // Stopped (and maybe started again) since it asked: that stop gave the turn back.
        if (self->connectTicket_ != ticket || (state & kPadStarting) == 0 || (state & kPadClosing) != 0) return;
        self->Connect();
    };
    return ConnectPacer::Get().Enter(this, std::move(rank), std::move(turn));
}

void PadControl::EndConnectAttempt() { ConnectPacer::Get().Leave(this); }

void PadControl::onDisconnected(int code) { onError(code, ""); }

void PadControl::onScreenRotation(int) {}

void PadControl::onStatisticsJson(const char* json) {
    if (json == nullptr || !HasForm()) return;
    Json::Value root;
    if (!ParseJson(json, root) || !root.isObject()) return;
    const Json::Value& delay = root["delayTime"];
    if (!delay.isInt()) return;
    OnDelay(delay.asInt());
}

void PadControl::onVideoLevelChanged() {
    auto source = source_.load();
    if (!source) return;
    VideoLevel level;
    if (source->getVideoLevelResult(&level) != 0) return;
    std::lock_guard lock(sessionMutex_);
    if (VideoFrameRender* display = GetDisplay()) display->SetRemoteSize(level.width, level.height);
}

void PadControl::onRemoteMessage(const char* json) {
    if (json == nullptr || !HasForm() || !CopyGuardPassed()) return;
    Json::Value root;
    if (!ParseJson(json, root) || !root.isObject()) return;
    if (!root["opType"].isString() || !EqualsNoCase(root["opType"].asString(), "clipboardChanged")) return;
    if (!root["content"].isString()) return;
    const std::string content = root["content"].asString();
    if (content.empty() || !IsValidUtf8(content)) return;
    std::lock_guard lock(sessionMutex_);
    if (window_ != nullptr) window_->SetLocalClipboard(content);
}
