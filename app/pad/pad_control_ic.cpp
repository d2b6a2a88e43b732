#include "pad/pad_control_ic.h"

#include <algorithm>
#include <cstring>

#include "core/util/core_log.h"
#include "core/threads/thread_id.h"
#include "os/profile_file.h"
#include "pad/pad_window.h"
#include "pad/utf8_text.h"
#include "pad/video_frame_render.h"
#include "ui/base/task_threads.h"

namespace {

// Status codes that are no session error: success, connecting, and sound that would not
// play (the pictures go on).
constexpr int kStatusConnecting = 60701003;
constexpr int kStatusAudioPlayFailed = 60706001;
// The server error the listener reports as a session error.
constexpr int kServerError = 60102029;
// Errors after which a preview connects again.
constexpr int kRestartCodes[] = {60309014, 60701002, 60702001};

// Sensor types of SendSensor.
constexpr int kSensorAccelerometer = 1;
constexpr int kSensorGravity = 4;
constexpr int kSensorGyro = 7;

void CopyText(char (&field)[256], const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The SDK refuses a phone unless each of these is set.
bool HasEverySdkText(const handset::QvDataParam& data) {
    for (const char* text : {data.userId, data.accessKey, data.accessSecretKey, data.apiUrl, data.instanceNo})
        if (text[0] == '\0') return false;
    return true;
}

}  // namespace

PadControlIC::PadControlIC(std::shared_ptr<PadInfo> pad, PhoneFactory factory)
    : PadControl(std::move(pad)), factory_(std::move(factory)) {}

PadControlIC::~PadControlIC() {
    PadControlIC::Stop(kPadStopped);
    std::lock_guard control(controlMutex_);
    LeaveTouchDisplay();
}

void PadControlIC::LeaveTouchDisplay() {
    if (touchLink_) {
        std::lock_guard lock(touchLink_->mutex);
        if (touchLink_->display != nullptr) touchLink_->display->clearTouchEvent(this);
    }
    touchDisplay_ = nullptr;
    touchLink_.reset();
}

std::string PadControlIC::ApiBaseUrl(const ConfigManager& config) {
    std::string server = config.GetServiceBaseUrl();
    // The service base address is the server's address with the API's path added.
    constexpr std::string_view kApiPath = "/api";
    if (server.ends_with(kApiPath)) server.resize(server.size() - kApiPath.size());
    return os::GetProfileString(config.GetConfigIniPath(), "CONFIG", "apiBaseUrl", server);
}

void PadControlIC::Start(bool keepFlags) {
    std::lock_guard control(controlMutex_);
    if (IsActive() || HeldByErrorBox()) return;
    refusedBy_.store(0);
    state_.fetch_or(kPadStarting);
    state_.fetch_and(~(kPadStopped | (keepFlags ? 0u : static_cast<uint32_t>(kPadPaused))));
    if (TakeConnectTurn()) Connect();
}

void PadControlIC::Connect() {
    std::lock_guard control(controlMutex_);
    const VideoLevelPreset row = PresetOf(level_.load());
    handset::QvDataParam data;
    CopyText(data.apiUrl, ApiBaseUrl(ConfigManager::GetInstance()));
    // A copy: a list refresh may rewrite the record on the UI thread meanwhile.
    const PadConnection pad = pad_->Connection();
    CopyText(data.userId, pad.uuid.empty() ? ConfigManager::GetInstance().GetUserRecord().uuid : pad.uuid);
    CopyText(data.accessKey, pad.ak);
    CopyText(data.accessSecretKey, pad.sk);
    CopyText(data.instanceNo, pad.instanceCode);
    data.reserved = 0;
    data.streamMode = SettingsForStart().hideKeyboard ? 1 : 2;
    handset::QvVideoParam video;
    video.format = handset::QV_VIDEO_FORMAT_H264;
    video.width = static_cast<uint16_t>(row.width);
    video.height = static_cast<uint16_t>(row.height);
    video.fps = static_cast<uint16_t>(row.fps);
    video.bitrate = row.bitrate;
    const handset::QvSysParam sys{true, 12000, 3000, true, 12000, 12000};
    const handset::QVOutParam out{false, 2, 1, true, 16, 8, true};
    const auto giveUp = [this] {
        state_.fetch_and(~static_cast<uint32_t>(kPadStarting));
        state_.fetch_or(kPadStopped);
        EndConnectAttempt();
    };
    std::shared_ptr<handset::IHandset> current = phone();
    // A phone listed without what the SDK needs to reach it (its key pair, a user id) would
    // only be refused by the SDK at every start: none is made, and the tile goes on waiting
    // for a picture as it does for any phone that sends none.
    if (!current && !HasEverySdkText(data)) {
        if (!reportedMissingKeys_.exchange(true))
            CoreLog(kCoreLogWarning, "PadControlIC: %s is listed without its SDK keys or user id; not connected",
                    data.instanceNo);
        giveUp();
        return;
    }
    neverStarted_.store(false);

    if (!listener_)
        listener_ =
            std::make_shared<IPhoneListener>(std::static_pointer_cast<PadControlIC>(shared_from_this()), ++phoneRun_);
    if (!current) {
        current = factory_ ? factory_() : nullptr;
        if (!current || current->Init(listener_, &data, &video, &sys, &out) != 0) {
            // Nothing half-made stays behind: the next start begins with a new phone.
            giveUp();
            return;
        }
        phone_.store(current);
    }
    VideoFrameRender* display = GetDisplay();
    if (display != nullptr) {
        display->SetRemoteSize(row.width, row.height);
        display->SetDstSize(0);
    }
    SetDisplay(display);
    current->Start();
    state_.fetch_and(~static_cast<uint32_t>(kPadStarting));
}

void PadControlIC::Stop(int newFlags) {
    std::lock_guard control(controlMutex_);
    NoteStop();
    state_.exchange(static_cast<uint32_t>(newFlags));
    state_.fetch_and(~static_cast<uint32_t>(kPadPlaying));
    StopInputWorker();
    if (auto current = phone_.exchange(nullptr)) current->Uninit();
    firstPlay_.exchange(0);
    listener_.reset();
}

void PadControlIC::HandleError(int code) {
    if (state_.load() & kPadClosing) return;
    std::lock_guard control(controlMutex_);
    const uint32_t state = state_.load();
    // A phone going down for the restart the user asked for is no fault: the window
    // waits for it, as the preview does.
    if (HasForm() && (state & kPadStopped) == 0 && !AwaitsRestart()) {
        Stop(static_cast<int>(state | kPadStopped));
        NoteWindowError(code);
        std::lock_guard lock(sessionMutex_);
        if (IPadWindow* window = GetForm()) window->ShowSessionError(code);
        return;
    }
    Stop(static_cast<int>(state | kPadStopped));
    if (IsOutage(code)) RestartAfterError();
}

bool PadControlIC::IsOutage(int code) const {
    return std::find(std::begin(kRestartCodes), std::end(kRestartCodes), code) != std::end(kRestartCodes);
}

void PadControlIC::PushLevel() {
    auto current = phone();
    if (!current) return;
    const VideoLevelPreset row = PresetOf(level_.load());
    current->SetVideoParam(row.fps, row.bitrate, row.width, row.height);
}

void PadControlIC::PushPlayState() {
    auto current = phone();
    if (!current) return;
    if (IsPaused()) {
        current->SendPlayControl(false, false);
    } else {
        current->SendPlayControl(true, audio_.load());
    }
}

void PadControlIC::onScreenRotation(int rotation) {
    std::lock_guard lock(sessionMutex_);
    if (IPadWindow* window = GetForm()) window->PostStateChange(rotation);
}

void PadControlIC::SendKey(int action, int code, int virtualKey) {
    // The phone's own buttons take a whole press (down and up) per call: one goes with the
    // key-down, and the key's release, which comes here too, is no second press.
    const bool down = (action & 1) != 0;
    switch (code) {
        case 114:
            if (down) VolumeDown();
            return;
        case 115:
            if (down) VolumeUp();
            return;
        case 139:
            if (down) SendControlKey(2);
            return;
        case 158:
            if (down) SendControlKey(1);
            return;
        case 172:
            if (down) SendControlKey(0);
            return;
        default:
            break;
    }
    auto current = phone();
    if (!current) return;
    if (down) current->SendKey(true, virtualKey & 0xFF);
    if (action & 2) current->SendKey(false, virtualKey & 0xFF);
}

void PadControlIC::SendInputString(const std::string& text) {
    if (auto current = phone()) current->SendInputString(text.c_str());
}

void PadControlIC::CopyToRemote(const std::string& text) {
    auto current = phone();
    if (!current) return;
    MarkCopied();
    current->SendCopyString(text.c_str());
}

void PadControlIC::SendTouch(int action, int count, const float* xs, const float* ys) {
    count = std::clamp(count, 1, 2);
    int px[2] = {};
    int py[2] = {};
    float pressures[2] = {};
    ToRemotePixels(count, xs, ys, px, py);
    OnTouchEvent(action, count, px, py, pressures);
}

void PadControlIC::OnTouchEvent(int action, int count, int* xs, int* ys, float*) {
    if (auto current = phone()) current->SendTouch(action, xs, ys, count);
}

void PadControlIC::VolumeDown() {
    if (auto current = phone()) current->SendVolume(false);
}

void PadControlIC::VolumeUp() {
    if (auto current = phone()) current->SendVolume(true);
}

void PadControlIC::SetAudioEnabled(bool on) {
    std::lock_guard control(controlMutex_);
    audio_.store(on);
    if (!IsActive()) return;
    if (auto current = phone()) current->SendPlayControl(true, on);
}

void PadControlIC::SetShowSize(int, int width, int height) {
    if (auto current = phone()) current->SetShowSize(width, height);
}

void PadControlIC::SetDisplay(VideoFrameRender* display) {
    std::lock_guard control(controlMutex_);
    if (touchDisplay_ != display) LeaveTouchDisplay();
    if (display != nullptr) {
        display->setTouchEvent(this);
        touchDisplay_ = display;
        touchLink_ = display->Link();
    }
}

void PadControlIC::SendAccelerometer(float x, float y, float z) {
    if (auto current = phone()) current->SendSensor(kSensorAccelerometer, x, y, z);
}

void PadControlIC::SendGyro(float x, float y, float z) {
    if (auto current = phone()) current->SendSensor(kSensorGyro, x, y, z);
}

void PadControlIC::SendGravity(float x, float y, float z) {
    if (auto current = phone()) current->SendSensor(kSensorGravity, x, y, z);
}

void PadControlIC::SetHideKeyboard(bool hide) {
    if (auto current = phone()) current->SetInputMode(hide ? 1 : 2);
}

void PadControlIC::SendControlKey(int key) {
    if (auto current = phone()) current->SendControlKey(key);
}

int PadControlIC::GetQualityPreset(VideoLevelPreset* row) const {
    const int level = level_.load();
    if (row != nullptr) *row = PresetOf(level);
    return level;
}

void PadControlIC::OnStatus(uint64_t phoneRun, int code, const char*) {
    if (code == 0 || code == kStatusConnecting || code == kStatusAudioPlayFailed) return;
    PostPhoneError(phoneRun, code);
}

void PadControlIC::OnServerError(uint64_t phoneRun) { PostPhoneError(phoneRun, kServerError); }

void PadControlIC::PostPhoneError(uint64_t phoneRun, int code) {
    if (state_.load() & kPadClosing) return;
    PostToMisc([phoneRun, code](PadControl& self) {
        auto& session = static_cast<PadControlIC&>(self);
        std::lock_guard control(session.controlMutex_);
        // Stopped since, or stopped and started with another phone: not this session's error.
        if (!session.listener_ || phoneRun != session.phoneRun_) return;
        session.HandleError(code);
    });
}

void PadControlIC::OnPlay() {
    if (neverStarted_.load()) return;
    int expected = 0;
    if (!firstPlay_.compare_exchange_strong(expected, 1)) return;
    // The phone answered (onPlayStarted also makes the next error restart at once again).
    onPlayStarted();
    if (auto current = phone()) current->StartOut();
}

void PadControlIC::OnScreen(int rotation) {
    const int old = screenRotation_.exchange(rotation);
    if (old != rotation) onScreenRotation(rotation);
}

void PadControlIC::OnCopy(const char* text) {
    if (text == nullptr || *text == '\0' || !CopyGuardPassed() || !IsValidUtf8(text)) return;
    std::lock_guard lock(sessionMutex_);
    if (IPadWindow* window = GetForm()) window->SetLocalClipboard(text);
}

void PadControlIC::OnVideoFrame(int width, int height, const char* pixels, int size, const handset::QvFrameTime* time) {
    std::lock_guard lock(sessionMutex_);
    if (VideoFrameRender* display = GetDisplay()) {
        const auto* bgra = reinterpret_cast<const uint32_t*>(pixels);
        if (time) {
            display->onTimedFrame(width, height, bgra, size, GetViewDirection(), *time);
        } else {
            display->onFrame(width, height, bgra, size, GetViewDirection());
        }
    }
}

bool PadControlIC::OnVideoPicture(const handset::QvPicture& picture, const handset::QvFrameTime& time) {
    std::lock_guard lock(sessionMutex_);
    VideoFrameRender* display = GetDisplay();
    return display != nullptr && display->onTimedPicture(picture, GetViewDirection(), time);
}

void PadControlIC::OnAvConf(int width, int height) {
    std::lock_guard lock(sessionMutex_);
    if (VideoFrameRender* display = GetDisplay()) display->SetRemoteSize(width, height);
}

void IPhoneListener::OnStatusNotic(int code, const char* msg) {
    if (auto session = session_.lock()) session->OnStatus(phoneRun_, code, msg);
}

void IPhoneListener::OnServerErrorNotic(int, const char*, void*) {
    if (auto session = session_.lock()) session->OnServerError(phoneRun_);
}

void IPhoneListener::OnPlayNotic(int, int, int, int, int, int, int, int, int) {
    if (auto session = session_.lock()) session->OnPlay();
}

void IPhoneListener::OnScreenNotic(int, int, int, int, int rotation) {
    if (auto session = session_.lock()) session->OnScreen(rotation);
}

void IPhoneListener::OnCopyNotic(const char* text) {
    if (auto session = session_.lock()) session->OnCopy(text);
}

void IPhoneListener::OnVideoFrameNotic(int width, int height, const char* data, int size) {
    if (auto session = session_.lock()) session->OnVideoFrame(width, height, data, size);
}

void IPhoneListener::OnTimedVideoFrameNotic(int width, int height, const char* data, int size,
                                            const handset::QvFrameTime& time) {
    if (auto session = session_.lock()) session->OnVideoFrame(width, height, data, size, &time);
}

bool IPhoneListener::OnTimedVideoPictureNotic(const handset::QvPicture& picture, const handset::QvFrameTime& time) {
    const auto session = session_.lock();
    return session && session->OnVideoPicture(picture, time);
}

void IPhoneListener::OnAvConfResNotic(int, const char*, int, int, int width, int height) {
    if (auto session = session_.lock()) session->OnAvConf(width, height);
}

void IPhoneListener::OnDelayNotic(int delayMs) {
    if (auto session = session_.lock()) session->OnDelayReport(delayMs);
}
