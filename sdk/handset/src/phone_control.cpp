#include "phone_control.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "base/log.h"
#include "handset_log.h"
#include "media_status.h"
#include "nal_units.h"

namespace handset {

using skysdk::kLogError;
using skysdk::kLogInfo;
using skysdk::kLogTrace;
using skysdk::kLogWarning;

namespace {

constexpr int kDecodeAuto = 0;
constexpr int kDecodeHardware = 1;
constexpr int kDecodeSoftware = 2;

// A text field the program filled: at most 255 characters, whether or not it ends.
template <std::size_t N>
void CopyText(char (&to)[N], const char (&from)[N]) {
    const size_t length = strnlen(from, N - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

int64_t QvWallClockUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

PhoneBackends PhoneBackends::Platform() {
    PhoneBackends b;
    b.corelink = [] { return corelink::IQVInternalCorelink::CreateInternalCorelink(); };
    b.codecs = &codec_interface::ICodecInterface::Create;
    b.pictureOutput = [] { return framesink::IVideoPlayInterface::CreateFramesink(framesink::FRAMESINK_TYPE_TARGET); };
    b.soundOutput = [] { return soundsink::IAudioPlayInterface::CreateSoundsink(); };
    b.probe = &HardwareDecodeProbe::Process();
    b.input = ProcessInputSeam();
    return b;
}

std::shared_ptr<IHandset> IHandset::CreateQVPhone() {
    static std::once_flag versionLogged;
    std::call_once(versionLogged, [] { HANDSET_LOG(kLogInfo, "handset Version[%s]", kSdkVersion); });
    return std::make_shared<CQVPhoneControl>(PhoneBackends::Platform());
}

CQVPhoneControl::CQVPhoneControl(PhoneBackends backends)
    : backends_(std::move(backends)), queue_(backends_.queueCapBytes) {}

CQVPhoneControl::~CQVPhoneControl() {
    if (state_.load() != kIdle) HANDSET_LOG(kLogWarning, "phone destroyed in state[%d] without Uninit", state_.load());
    if (decodeThread_.joinable()) decodeThread_.detach();
}

std::shared_ptr<IQVPhoneNotic> CQVPhoneControl::Notic() const {
    std::lock_guard lock(recordsMu_);
    return notic_;
}

std::shared_ptr<corelink::IQVInternalCorelink> CQVPhoneControl::Corelink() const {
    std::lock_guard lock(corelinkMu_);
    return corelink_;
}

std::shared_ptr<OutSettings> CQVPhoneControl::Out() const {
    std::lock_guard lock(recordsMu_);
    return outParam_;
}

std::optional<QvVideoParam> CQVPhoneControl::Video() const {
    std::lock_guard lock(videoMu_);
    return videoParam_;
}

std::optional<QvAudioParam> CQVPhoneControl::Audio() const {
    std::lock_guard lock(recordsMu_);
    return audioParam_;
}

void CQVPhoneControl::RaiseStatus(int code) {
    const char* text = MediaStatusText(code);
    Notify([&](IQVPhoneNotic& n) { n.OnStatusNotic(code, text); });
    if (auto corelink = Corelink()) corelink->ReportStat(false, 0, code, "", "");
}

// ---- life cycle ----

bool CQVPhoneControl::CheckParam(const std::shared_ptr<IQVPhoneNotic>& notic, const QvDataParam* data,
                                 const QvVideoParam* video, const QvSysParam* sys, const QVOutParam* out) {
    if (data == nullptr) return false;
    for (const char* text : {data->userId, data->accessKey, data->accessSecretKey, data->apiUrl, data->instanceNo}) {
        if (text[0] == '\0') {
            HANDSET_LOG(kLogError, "Data param have empty value");
            return false;
        }
    }
    QvDataParam copy;
    CopyText(copy.apiUrl, data->apiUrl);
    CopyText(copy.userId, data->userId);
    CopyText(copy.accessKey, data->accessKey);
    CopyText(copy.accessSecretKey, data->accessSecretKey);
    CopyText(copy.instanceNo, data->instanceNo);
    copy.reserved = data->reserved;
    copy.streamMode = data->streamMode;

    const QvVideoParam videoCopy = video != nullptr ? *video : QvVideoParam{};
    if (videoCopy.width < 100 || videoCopy.height < 100 || videoCopy.fps == 0 || videoCopy.bitrate == 0) {
        HANDSET_LOG(kLogError, "Phone param err");
        return false;
    }

    inputMode_ = copy.streamMode;
    {
        std::lock_guard lock(videoMu_);
        videoParam_ = videoCopy;
    }
    std::lock_guard lock(recordsMu_);
    dataParam_ = copy;
    sysParam_ = sys != nullptr ? *sys : QvSysParam{};
    outParam_ = std::make_shared<OutSettings>(out != nullptr ? *out : QVOutParam{});
    notic_ = notic;
    return true;
}

int CQVPhoneControl::Init(std::shared_ptr<IQVPhoneNotic> notic, const QvDataParam* data, const QvVideoParam* video,
                          const QvSysParam* sys, const QVOutParam* out) {
    HANDSET_LOG(kLogInfo, "QV Phone Begin Init");
    int expected = kIdle;
    if (!state_.compare_exchange_strong(expected, kInitialising)) return -1;

    int result = -1;
    [&] {
        if (!CheckParam(notic, data, video, sys, out)) {
            HANDSET_LOG(kLogError, "CheckParam failed");
            return;
        }
        auto settings = Out();
        if (settings->decodeMode == kDecodeAuto || settings->decodeMode == kDecodeHardware) {
            if (backends_.probe != nullptr && backends_.probe->Supported()) {
                settings->decodeMode = kDecodeHardware;
            } else if (settings->decodeMode == kDecodeHardware) {
                HANDSET_LOG(kLogError, "Hardware decode not support");
                return;
            } else {
                HANDSET_LOG(kLogWarning, "Hardware decode not support, use software decode");
                settings->decodeMode = kDecodeSoftware;
            }
        }

        std::shared_ptr<corelink::IQVInternalCorelink> corelink;
        {
            std::lock_guard lock(corelinkMu_);
            if (!corelink_ && backends_.corelink) corelink_ = backends_.corelink();
            corelink = corelink_;
        }
        if (!corelink) {
            HANDSET_LOG(kLogError, "Init corelink failed");
            return;
        }
        QvDataParam keys;
        corelink::QvDataSystemParam system;
        {
            std::lock_guard lock(recordsMu_);
            keys = *dataParam_;
            system.reconnect = sysParam_.reconnect;
            system.wsConnectTimeoutMs = sysParam_.wsTimeoutMs;
            system.reconnectIntervalMs = sysParam_.reconnectIntervalMs;
            system.secure = sysParam_.secure;
            system.httpConnectTimeoutMs = sysParam_.httpTimeoutA;
            system.httpTimeoutMs = sysParam_.httpTimeoutB;
        }
        const QvVideoParam videoCopy = *Video();
        const int mode = keys.streamMode == 2 ? 0 : keys.streamMode;
        std::shared_ptr<corelink::ICorelinkNotic> self = shared_from_this();
        result = corelink->Init(keys.userId, keys.accessKey, keys.accessSecretKey, keys.instanceNo, keys.reserved, self,
                                &videoCopy, &system, mode, keys.apiUrl);
        if (result != 0) {
            HANDSET_LOG(kLogError, "Init corelink failed");
        } else {
            corelink->SetSdkVersion(kSdkVersion);
        }
    }();

    state_ = result == 0 ? kReady : kIdle;
    if (state_.load() == kReady) {
        HANDSET_LOG(kLogInfo, "QV Phone Init succ");
    } else {
        HANDSET_LOG(kLogError, "QV Phone Init failed");
    }
    return result;
}

void CQVPhoneControl::Uninit() {
    HANDSET_LOG(kLogInfo, "QV Phone Begin Uninit");
    int expected = kReady;
    if (!state_.compare_exchange_strong(expected, kStopping)) return;
    // No key may stay down on the phone after the session: the releases are queued
    // first, and closing the channel sends them before its close frame.
    ReleaseHeldKeys(Corelink());

    stop_ = true;
    queue_.Wake();
    {
        std::lock_guard lock(threadMu_);
        // A thread asked for that never started: the next use may ask again.
        if (decodePending_.exchange(false)) decodeStarted_ = false;
        if (decodeThread_.joinable()) {
            // Called from inside a decode-thread callback: the thread cannot wait for
            // itself; it sees the stop flag once the callback returns and ends.
            if (decodeTid_.load() == base::GetTid()) {
                decodeThread_.detach();
            } else {
                decodeThread_.join();
                ReleaseParked();
            }
        } else {
            ReleaseParked();
        }
        decodeTid_ = 0;
    }

    {
        std::lock_guard lock(videoMu_);
        videoParam_.reset();
    }
    {
        std::lock_guard lock(recordsMu_);
        notic_.reset();
        dataParam_.reset();
    }
    {
        // A session used again has opened no stream yet: the sources' frames wait for that.
        std::lock_guard lock(captureMu_);
        cameraOpen_ = micOpen_ = false;
        cameraHeadSent_ = micHeadSent_ = false;
        cameraEncoder_.reset();
        cameraDecoder_.reset();
        micEncoder_.reset();
    }
    std::shared_ptr<corelink::IQVInternalCorelink> corelink;
    {
        std::lock_guard lock(corelinkMu_);
        corelink.swap(corelink_);
    }
    if (corelink) corelink->UnInit();
    corelink.reset();

    queue_.Clear();
    playing_ = false;
    // The next session's play request asks for pictures.
    lastPlay_ = true;
    // A phone used again draws into the window its next StartShow names.
    window_ = nullptr;
    state_ = kIdle;
    HANDSET_LOG(kLogInfo, "QV Phone Uninit succ");
}

int CQVPhoneControl::Start() {
    HANDSET_LOG(kLogInfo, "QV Phone Start");
    auto corelink = Corelink();
    if (state_.load() != kReady || !corelink || playing_.load()) return -1;
    const int result = corelink->GetPhoneConnect();
    if (result == 0) {
        HANDSET_LOG(kLogInfo, "QV Phone Start succ");
    } else {
        HANDSET_LOG(kLogError, "QV Phone Start failed");
    }
    return result;
}

int CQVPhoneControl::StartShow(const void* window, const RECT* viewRect, int rotation) {
    auto out = Out();
    if (state_.load() != kReady || !playing_.load() || !out || !out->showMode) return -1;
    HANDSET_LOG(kLogInfo, "QV Phone StartShow");
    {
        std::lock_guard lock(showMu_);
        if (viewRect != nullptr) viewRect_ = {viewRect->left, viewRect->top, viewRect->right, viewRect->bottom};
        rotation_ = rotation;
    }
    // Called again it only moves the picture: the thread that draws is kept.
    if (window_.load() != nullptr || window == nullptr) return 0;
    bool expected = false;
    if (!decodeStarted_.compare_exchange_strong(expected, true)) {
        HANDSET_LOG(kLogError, "decode thread have started");
        return -1;
    }
    window_ = window;
    return StartDecodeThread("StartShow");
}

int CQVPhoneControl::StartOut() {
    auto out = Out();
    if (state_.load() != kReady || !playing_.load() || !out || out->showMode) return -1;
    HANDSET_LOG(kLogInfo, "QV Phone StartOut");
    bool expected = false;
    if (!decodeStarted_.compare_exchange_strong(expected, true)) {
        HANDSET_LOG(kLogError, "decode thread have started");
        return -1;
    }
    return StartDecodeThread("StartOut");
}

int CQVPhoneControl::StartDecodeThread(const char* name) {
    {
        std::lock_guard lock(threadMu_);
        decodePending_ = true;
    }
    HANDSET_LOG(kLogInfo, "QV Phone %s succ", name);
    if (queue_.QueuedCount() > 0) StartPendingDecode();
    return 0;
}

void CQVPhoneControl::StartPendingDecode() {
    auto self = shared_from_this();
    auto out = Out();
    std::lock_guard lock(threadMu_);
    if (!decodePending_.load() || state_.load() != kReady) return;
    decodePending_ = false;
    stop_ = false;
    // The thread before (one that ended by itself, its decoder or output failed, or a parked
    // one) may still be finishing, e.g. closing its sound output. This runs on a network
    // thread, which serves other connections: the new thread waits for the old one instead,
    // and its run begins once the old one is gone.
    decodeThread_ = std::thread([self, out, before = std::move(decodeThread_)]() mutable {
        if (before.joinable()) before.join();
        self->DecodeThread(out);
    });
}

int CQVPhoneControl::SetShowSize(int width, int height) {
    auto out = Out();
    if (state_.load() != kReady || !playing_.load() || !out || out->showMode) return -1;
    {
        std::lock_guard lock(showSizeMu_);
        showSize_ = {width, height};
    }
    showSizeChanged_ = true;
    return 0;
}

// ---- the session's events ----

void CQVPhoneControl::OnStatusNotic(int code, const char* msg) {
    Notify([&](IQVPhoneNotic& n) { n.OnStatusNotic(code, msg); });
}

void CQVPhoneControl::OnServerErrorNotic(int code, const char* msg) {
    Notify([&](IQVPhoneNotic& n) { n.OnServerErrorNotic(code, msg, nullptr); });
}

void CQVPhoneControl::OnPlayResNotic(int code, const char* msg, int videoCodec, int bitrate, int fps, int width,
                                     int height, int audioCodec, int sampleRate, int channels) {
    if (code != 0) {
        Notify([&](IQVPhoneNotic& n) { n.OnStatusNotic(code, msg); });
        return;
    }
    int audioResult = 0;
    if (sampleRate == 0 || channels == 0) {
        std::lock_guard lock(recordsMu_);
        audioParam_ = QvAudioParam{1, 48000, 2};
    } else if (audioCodec != 1) {
        HANDSET_LOG(kLogError, "unsupport audio format[%d]!", audioCodec);
        RaiseStatus(QV_AUDIO_FORMAT_NOT_SUPPORTED);
        audioResult = -1;
    } else {
        {
            std::lock_guard lock(recordsMu_);
            audioParam_ = QvAudioParam{1, sampleRate, channels};
        }
        HANDSET_LOG(kLogInfo, "Get audio Format[%d] samplerate[%d] Channel[%d];", 1, sampleRate, channels);
    }

    int videoResult = -1;
    if (width == 0 || height == 0) {
        HANDSET_LOG(kLogWarning, "Get video size[%d*%d]; Do not play!", width, height);
    } else if (width < 0 || height < 0 || width > codec_interface::kMaxVideoSide ||
               height > codec_interface::kMaxVideoSide) {
        // No decoder takes it (and its area would not fit an int).
        HANDSET_LOG(kLogWarning, "Get video size[%d*%d] beyond the decoder's limit; Do not play!", width, height);
    } else if (videoCodec == QV_VIDEO_FORMAT_H264 || videoCodec == QV_VIDEO_FORMAT_H265) {
        {
            std::lock_guard lock(videoMu_);
            if (!videoParam_) videoParam_ = QvVideoParam{};
            videoParam_->format = videoCodec;
            videoParam_->width = static_cast<uint16_t>(width);
            videoParam_->height = static_cast<uint16_t>(height);
            videoParam_->fps = static_cast<uint16_t>(fps);
            videoParam_->bitrate = bitrate;
        }
        // No pointer may stay down on the phone from an earlier connection.
        if (auto corelink = Corelink()) {
            int x = 0, y = 0;
            corelink->SendInTouchReq(3, &x, &y, 1);
        }
        HANDSET_LOG(kLogInfo, "Get video Format[%d] Bitrate[%d] Fps[%d] Size[%d*%d]!", videoCodec, bitrate, fps, width,
                    height);
        videoResult = 0;
    } else {
        HANDSET_LOG(kLogError, "unsupport video format[%d]!", videoCodec);
        RaiseStatus(QV_VIDEO_FORMAT_NOT_SUPPORTED);
    }
    if (videoResult == 0) playing_ = true;

    const int rotation = phoneRotation_.load();
    Notify([&](IQVPhoneNotic& n) {
        n.OnPlayNotic(audioResult, videoResult, sampleRate, channels, width, height, bitrate, fps, rotation);
    });
}

void CQVPhoneControl::OnVideoNotic(int64_t first, int64_t second, const char* data, int length) {
    if (data == nullptr || length <= 0) return;
    const int64_t receivedUs = QvWallClockUs();
    // The phone's stamp is milliseconds on the wall clock; one outside any sane range is no stamp.
    const int64_t captureUs = first > 0 && first < (int64_t{1} << 50) ? first * 1000 : 0;
    int format = 0;
    {
        std::lock_guard lock(videoMu_);
        if (videoParam_) format = videoParam_->format;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const int type = BeginsWithParameterSet(format, bytes, size_t(length)) ? Buff::kVideoKey : Buff::kVideoOther;
    queue_.Push(type, bytes, size_t(length), captureUs, second, receivedUs);
    if (decodePending_.load(std::memory_order_relaxed)) StartPendingDecode();
}

void CQVPhoneControl::OnAudioNotic(const char* data, int length) {
    if (data == nullptr || length <= 0) return;
    auto out = Out();
    if (!out || out->audioOff.load()) return;
    queue_.Push(Buff::kSound, reinterpret_cast<const uint8_t*>(data), size_t(length));
    if (decodePending_.load(std::memory_order_relaxed)) StartPendingDecode();
}

void CQVPhoneControl::OnMsgTransResNotic(int code, const char* service, const char* msg) {
    Notify([&](IQVPhoneNotic& n) { n.OnMsgTransResNotic(code, service, msg); });
}

void CQVPhoneControl::OnMsgTransReqNotic(const char* service, const char* msg) {
    Notify([&](IQVPhoneNotic& n) { n.OnMsgTransReqNotic(service, msg); });
}

void CQVPhoneControl::OnSensorNotic(int type, bool on) {
    Notify([&](IQVPhoneNotic& n) { n.OnSensorNotic(type, on); });
}

void CQVPhoneControl::OnCopyNotic(const char* text) {
    Notify([&](IQVPhoneNotic& n) { n.OnCopyNotic(text); });
}

void CQVPhoneControl::OnCursorNotic(bool show) {
    cursorShown_ = show;
    Notify([&](IQVPhoneNotic& n) { n.OnCursorNotic(show); });
}

void CQVPhoneControl::OnScreenNotic(int rotation, int fps, int bitrate, int width, int height) {
    phoneRotation_ = rotation;
    Notify([&](IQVPhoneNotic& n) { n.OnScreenNotic(width, height, bitrate, fps, rotation); });
}

void CQVPhoneControl::OnAvPlayResNotic(int code, const char* msg) {
    Notify([&](IQVPhoneNotic& n) { n.OnAvPlayResNotic(code, msg); });
}

void CQVPhoneControl::OnAvConfResNotic(int code, const char* msg, int fps, int bitrate, int width, int height) {
    if (code == 0) {
        std::lock_guard lock(videoMu_);
        if (videoParam_) {
            videoParam_->fps = static_cast<uint16_t>(fps);
            videoParam_->bitrate = bitrate;
        }
    }
    Notify([&](IQVPhoneNotic& n) { n.OnAvConfResNotic(code, msg, fps, bitrate, width, height); });
}

void CQVPhoneControl::OnSetRotationResNotic(int code) {
    Notify([&](IQVPhoneNotic& n) { n.OnSetRotationResNotic(code); });
}

void CQVPhoneControl::OnIspListNotic(const corelink::QvIspInfo* list, int count) {
    // The program gets a list of its own; the labels stay the caller's, valid for the call.
    std::vector<QvIspInfo> lines;
    if (list != nullptr && count > 0) lines.assign(list, list + count);
    Notify([&](IQVPhoneNotic& n) { n.OnIspListNotic(lines.data(), static_cast<unsigned>(lines.size())); });
}

void CQVPhoneControl::OnDelayNotic(int delayMs) {
    Notify([&](IQVPhoneNotic& n) { n.OnDelayNotic(delayMs); });
}

}  // namespace handset
