#include "ws_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

#include "ws_clock.h"
#include "ws_frame.h"
#include "ws_log.h"

namespace wirelane {
namespace {

std::atomic<void (*)()> g_playAnswerGate{nullptr};

const uint32_t g_sendHeadLen = sockline::IWebsocketHandleInterface::GetSendDataBuffHeadLen();

// Copies a record text of at most 255 characters; the source need not be terminated.
void CopyText(char (&dst)[256], const char* src) {
    size_t n = strnlen(src, sizeof(dst) - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

template <size_t N>
std::string RecordText(const char (&src)[N]) {
    return std::string(src, strnlen(src, N));
}

// The delay heartbeat's first firing: an interval after the play answer, rounded up to the
// grid the read turns of paused channels fall on (multiples of their period on the steady
// clock), so each heartbeat rides a wake-up of the network thread that happens anyway rather
// than one of its own at the phase its play answer came.
int64_t FirstHeartbeatDelayMs(int64_t intervalMs, int64_t gridMs) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const int64_t due = now + intervalMs;
    return (due + gridMs - 1) / gridMs * gridMs - now;
}

bool InRange(int64_t v, uint32_t lo, uint32_t hi) {
    // Compared as unsigned numbers: a negative value is out of range.
    auto u = static_cast<uint32_t>(v);
    return u >= lo && u <= hi;
}

}  // namespace

uint32_t SendHeadLen() { return g_sendHeadLen; }

CWSControl::CWSControl(std::shared_ptr<sockline::ISockline> service) : service_(std::move(service)) {
    if (!service_) SKYSDK_LOG(kLogTag, 60, "ws control structure get null sockline");
}

CWSControl::~CWSControl() { UnInit(); }

CWSControl::Snapshot CWSControl::Snap() {
    std::lock_guard l(mu_);
    return Snapshot{notic_, userData_, sessionId_, user_};
}

std::shared_ptr<sockline::ISockline> CWSControl::Service() {
    std::lock_guard l(mu_);
    return service_;
}

// ---------------------------------------------------------------- life cycle

int CWSControl::WSConnect(const char* user, const char* url, const WSSessionInfo* session,
                          const WSVideoParam* video, const WSAudioParam* audio,
                          const WSSystemParam* system, std::shared_ptr<IWirelaneNotic> notic,
                          void* userData) {
    int expected = kStateIdle;
    if (!state_.compare_exchange_strong(expected, kStateConnecting)) return -1;
    if (CheckParam(user, url, session, video, audio, system, notic) != 0) {
        SKYSDK_LOG(kLogTag, 60, "check param failed");
        state_ = kStateIdle;
        return -1;
    }
    std::string target;
    {
        std::lock_guard l(mu_);
        userData_ = userData;
        target = url_;
    }
    reconnect_ = system->reconnect != 0;
    state_ = kStateStarted;
    if (ConnectWebsocket(target) == 0) {
        SKYSDK_LOG(kLogTag, 20, "Begin WSConnect succ!");
        return 0;
    }
    // No reconnect timer here: the caller drops a connection whose first connect failed,
    // and a timer would keep it alive and reconnecting without ever authenticating.
    SKYSDK_LOG(kLogTag, 60, "Begin WSConnect failed; ");
    reconnect_ = false;
    {
        std::lock_guard l(mu_);
        notic_.reset();
        userData_ = nullptr;
    }
    state_ = kStateIdle;
    return -1;
}

int CWSControl::CheckParam(const char* user, const char* url, const WSSessionInfo* session,
                           const WSVideoParam* video, const WSAudioParam* audio,
                           const WSSystemParam* system,
                           const std::shared_ptr<IWirelaneNotic>& notic) {
    if (!user || !url || !notic || !session || !video || !audio || !system) return -1;
    auto service = Service();
    if (!service) {
        SKYSDK_LOG(kLogTag, 60, "no websocket service");
        return -1;
    }
    if (session->sessionId[0] == '\0' || session->instanceNo[0] == '\0') {
        SKYSDK_LOG(kLogTag, 60, "instanceNo or sessionId is empty");
        return -1;
    }
    if (!InRange(video->width, 100, 4096) || !InRange(video->height, 100, 4096) ||
        video->fps > 60) {
        SKYSDK_LOG(kLogTag, 60, "video param is illegal");
        return -1;
    }
    if (!InRange(audio->sampleRate, 8000, 384000) || !InRange(audio->channels, 1, 16)) {
        SKYSDK_LOG(kLogTag, 60, "audio param is illegal");
        return -1;
    }
    if (!InRange(system->wsConnectTimeoutMs, 1000, 30000) ||
        !InRange(system->reconnectIntervalMs, 1000, 60000)) {
        SKYSDK_LOG(kLogTag, 60, "ws system param is illegal");
        return -1;
    }
    auto handle = sockline::IWebsocketHandleInterface::Create();
    // The play request asks for pictures: someone watches them until a play control pauses
    // them, so they are not held back in the network threads' batches.
    handle->SetPrompt(true);
    std::lock_guard l(mu_);
    session_ = WSSessionInfo{};
    CopyText(session_.sessionId, session->sessionId);
    CopyText(session_.instanceNo, session->instanceNo);
    CopyText(session_.sdkVersion, session->sdkVersion);
    session_.clientType = session->clientType;
    session_.reserved = session->reserved;
    CopyText(session_.extInfo, session->extInfo);
    session_.connectType = session->connectType;
    session_.time = session->time;
    video_ = WSVideoParam{};
    video_.format = video->format;
    video_.width = video->width;
    video_.height = video->height;
    video_.fps = video->fps;
    video_.bitrate = video->bitrate;
    CopyText(video_.extra1, video->extra1);
    CopyText(video_.extra2, video->extra2);
    audio_ = *audio;
    system_ = *system;
    hasRecords_ = true;
    handle_ = std::move(handle);
    sessionId_ = std::make_shared<const std::string>(RecordText(session_.sessionId));
    user_ = user;
    url_ = url;
    notic_ = notic;
    return 0;
}

int CWSControl::ConnectWebsocket(const std::string& url) {
    open_ = false;
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
    std::shared_ptr<sockline::ISockline> service;
    int timeoutMs;
    {
        std::lock_guard l(mu_);
        handle = handle_;
        service = service_;
        timeoutMs = system_.wsConnectTimeoutMs;
    }
    if (!handle || !service ||
        handle->Init(url.c_str(), weak_from_this(), timeoutMs, 0) != 0) {
        SKYSDK_LOG(kLogTag, 60, "init ws handle failed");
        return -1;
    }
    if (service->AddWebsocket(handle) != 0) {
        SKYSDK_LOG(kLogTag, 60, "AddWebsocket failed");
        return -1;
    }
    return 0;
}

void CWSControl::UnInit() {
    int expected = kStateStarted;
    if (!state_.compare_exchange_strong(expected, kStateStopping)) return;
    reconnect_ = false;
    std::shared_ptr<sockline::ISockline> service;
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
    std::shared_ptr<sockline::ITimerHandleInterface> reconnectTimer, delayTimer;
    {
        std::lock_guard l(mu_);
        service = std::move(service_);
        handle = handle_;
        reconnectTimer = std::move(reconnectTimer_);
        delayTimer = std::move(delayTimer_);
        notic_.reset();
        userData_ = nullptr;
    }
    if (service) {
        if (handle) service->DelWebsocket(handle);
        if (reconnectTimer) service->DelTimer(reconnectTimer);
        if (delayTimer) service->DelTimer(delayTimer);
    }
    state_ = kStateIdle;
    SKYSDK_LOG(kLogTag, 0, "ws control UnInit");
}

void CWSControl::UpdateSessionId(const char* sessionId) {
    if (!sessionId) return;
    std::lock_guard l(mu_);
    if (!hasRecords_) return;
    CopyText(session_.sessionId, sessionId);
    sessionId_ = std::make_shared<const std::string>(RecordText(session_.sessionId));
}

// ---------------------------------------------------------------- sockline events

void CWSControl::OnWSStatus(const std::shared_ptr<sockline::IWebsocketHandleInterface>&, int event,
                            int) {
    if (event == sockline::kEventOpen) {
        open_ = true;
        SendAuthReq();
        return;
    }
    if (event != sockline::kEventClosed) return;
    open_ = false;
    Snapshot s = Snap();
    if (s.notic) s.notic->OnConnectStatus(0, s.userData);
    std::shared_ptr<sockline::ITimerHandleInterface> delayTimer;
    std::shared_ptr<sockline::ISockline> service;
    {
        std::lock_guard l(mu_);
        delayTimer = std::move(delayTimer_);
        service = service_;
    }
    if (delayTimer && service) service->DelTimer(delayTimer);
    if (reconnect_ && state_ == kStateStarted) StartReconnect();
}

void CWSControl::OnTimer(const std::shared_ptr<sockline::ITimerHandleInterface>& timer) {
    bool isReconnect, isDelay;
    {
        std::lock_guard l(mu_);
        isReconnect = timer && timer == reconnectTimer_;
        isDelay = timer && timer == delayTimer_;
    }
    if (isReconnect) ReConnect();
    if (isDelay) Heartbeat();
}

void CWSControl::OnWSRecv(const std::shared_ptr<sockline::IWebsocketHandleInterface>&,
                          const char* data, size_t length, int frameType) {
    if (frameType != sockline::kFrameBinary) {
        int shown = static_cast<int>(std::min<size_t>(length, 1024));
        SKYSDK_LOG(kLogTag, 40, "OnWSRecv Text :%.*s", shown, data);
        return;
    }
    FrameView frame;
    switch (ParseFrame(data, length, &frame)) {
        case FrameParse::kTooShort:
            return;
        case FrameParse::kLengthMismatch:
            SKYSDK_LOG(kLogTag, 60, "Get incomplete package header len[%u] package len[%zu]", frame.length,
                   length - kFrameHeadLen);
            return;
        case FrameParse::kOk:
            Dispatch(frame.type, frame.payload, frame.length);
            return;
    }
}

// ---------------------------------------------------------------- reconnect

void CWSControl::StartReconnect() {
    std::shared_ptr<sockline::ISockline> service;
    std::shared_ptr<sockline::ITimerHandleInterface> timer;
    int64_t interval;
    {
        std::lock_guard l(mu_);
        service = service_;
        timer = reconnectTimer_;
        interval = system_.reconnectIntervalMs;
    }
    if (service) {
        if (timer) {
            timer->Again();
        } else {
            timer = sockline::ITimerHandleInterface::Create(shared_from_this(), interval, 0, nullptr);
            if (timer && service->AddTimer(timer) == 0) {
                // UnInit may have run since the service was read: it found no timer to remove,
                // so this one goes now, or it would keep the connection alive forever.
                bool kept = false;
                {
                    std::lock_guard l(mu_);
                    if (service_ && state_ == kStateStarted) {
                        reconnectTimer_ = timer;
                        kept = true;
                    }
                }
                if (!kept) service->DelTimer(timer);
            } else {
                SKYSDK_LOG(kLogTag, 80, "[%s]Add timer failed", "wirelane::CWSControl::StartReconnect");
            }
        }
    }
    SKYSDK_LOG(kLogTag, 20, "Start reconnect websocket timer");
}

void CWSControl::ReConnect() {
    std::shared_ptr<sockline::ISockline> service;
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
    std::shared_ptr<sockline::ITimerHandleInterface> timer;
    {
        std::lock_guard l(mu_);
        service = service_;
        handle = handle_;
        timer = reconnectTimer_;
    }
    if (!service || !handle) return;
    SKYSDK_LOG(kLogTag, 20, "Begin connect websocket");
    if (service->AddWebsocket(handle) != 0) {
        SKYSDK_LOG(kLogTag, 60, "reConnect failed");
        if (timer) timer->Again();
        return;
    }
    if (state_ != kStateStarted) {
        // UnInit ran meanwhile and already removed the handle: this connect must not outlive it.
        service->DelWebsocket(handle);
        return;
    }
    Snapshot s = Snap();
    if (s.notic) s.notic->OnConnectStatus(1, s.userData);
}

void CWSControl::Disconnect() {
    std::shared_ptr<sockline::ISockline> service;
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
    {
        std::lock_guard l(mu_);
        service = service_;
        handle = handle_;
    }
    if (service && handle && service->DelWebsocket(handle) != 0) {
        SKYSDK_LOG(kLogTag, 60, "[%s]DelWebsocket failed", "wirelane::CWSControl::Disconnect");
    }
}

// ---------------------------------------------------------------- handshake and heartbeat

int CWSControl::SendAuthReq() {
    if (!ReadyToSend("wirelane::CWSControl::SendAuthReq")) return -1;
    Fbb fbb(kBuilderInitialSize);
    {
        std::lock_guard l(mu_);
        session_.time = NowMs();
        BuildAuthReq(fbb, session_, sessionId_->c_str());
    }
    return SendData(MakeSendBuffer(SendHeadLen(), static_cast<uint32_t>(WSMessageType::auth_req),
                                   fbb.GetBufferPointer(), fbb.GetSize()),
                    true);
}

int CWSControl::SendPlayReq() {
    return SendTable("wirelane::CWSControl::SendPlayReq", WSMessageType::play_req,
                     [this](Fbb& fbb, const char* sid, int64_t now) {
                         WSVideoParam video;
                         WSAudioParam audio;
                         {
                             std::lock_guard l(mu_);
                             video = video_;
                             audio = audio_;
                         }
                         BuildPlayReq(fbb, video, audio, sid, now);
                     });
}

void CWSControl::DealAuthRes(const AuthResRec& r, const Snapshot& s) {
    if (r.code != 0) {
        SKYSDK_LOG(kLogTag, 60, "auth failed, code[%d], msg[%s]", r.code, r.msg.c_str());
        if (s.notic) s.notic->OnError(r.code, r.msg.c_str(), s.userData);
        reconnect_ = false;
        Disconnect();
        return;
    }
    if (SendPlayReq() != 0) SKYSDK_LOG(kLogTag, 60, "send play req failed");
}

void CWSControl::DealPlayRes(const PlayResRec& r, const Snapshot& s) {
    if (r.code != 0) {
        SKYSDK_LOG(kLogTag, 60, "play failed, code[%d], msg[%s]", r.code, r.msg.c_str());
        if (s.notic) s.notic->OnError(r.code, r.msg.c_str(), s.userData);
        reconnect_ = false;
        Disconnect();
        return;
    }
    if (webrtcMode_) {
        if (SendOfferReq() == 0) return;
        SKYSDK_LOG(kLogTag, 60, "send offer req failed");
        if (s.notic)
            s.notic->OnPlayRes(r.code, r.msg.c_str(), r.vCodec, r.bitrate, r.fps, r.w, r.h, r.aCodec, r.samplerate,
                               r.channel, s.userData);
        return;
    }
    lastEcho_ = NowMs();
    std::shared_ptr<sockline::ISockline> service;
    bool hasTimer;
    {
        std::lock_guard l(mu_);
        service = service_;
        hasTimer = delayTimer_ != nullptr;
    }
    if (auto gate = g_playAnswerGate.load()) gate();
    if (!hasTimer && service) {
        auto timer = sockline::ITimerHandleInterface::Create(
            shared_from_this(), FirstHeartbeatDelayMs(kDelayIntervalMs, kPausedReadPeriodMs), kDelayIntervalMs,
            nullptr);
        if (timer && service->AddTimer(timer) == 0) {
            // UnInit may have run since the service was read: it found no timer to remove, so
            // this one goes now, or it would hold the connection and fire for good.
            bool kept = false;
            {
                std::lock_guard l(mu_);
                if (service_ && state_ == kStateStarted) {
                    delayTimer_ = timer;
                    kept = true;
                }
            }
            if (!kept) service->DelTimer(timer);
        } else {
            SKYSDK_LOG(kLogTag, 80, "[%s]Add Delay timer failed", "wirelane::CWSControl::DealPlayRes");
        }
    }
    if (s.notic) {
        s.notic->OnConnectStatus(2, s.userData);
        s.notic->OnPlayRes(r.code, r.msg.c_str(), r.vCodec, r.bitrate, r.fps, r.w, r.h, r.aCodec,
                           r.samplerate, r.channel, s.userData);
    }
}

int CWSControl::SendOfferReq() {
    return SendTable("wirelane::CWSControl::SendOfferReq", WSMessageType::offer_req,
                     [](Fbb& fbb, const char* sid, int64_t now) { BuildOfferReq(fbb, sid, now); });
}

void CWSControl::Heartbeat() {
    int64_t age = NowMs() - lastEcho_.load();
    if (age <= kMaxEchoAgeMs) {
        SendDelayReq();
        return;
    }
    SKYSDK_LOG(kLogTag, 60, "delay for[%lld] greater than [%d]; reconnect ws", static_cast<long long>(age),
           static_cast<int>(kMaxEchoAgeMs));
    Disconnect();
}

void CWSControl::SendDelayReq() {
    SendTable("wirelane::CWSControl::SendDelayReq", WSMessageType::delay_req,
              [](Fbb& fbb, const char* sid, int64_t now) { BuildDelayReq(fbb, now, sid, now); });
}

void CWSControl::SendDelayReport(int64_t sendTime) {
    int64_t now = NowMs();
    // An echo without a send time, or with one from the future, proves the channel is
    // alive but says nothing about the delay.
    if (sendTime <= 0 || sendTime > now) return;
    int64_t half = (now - sendTime) / 2;
    int32_t delay = static_cast<int32_t>(std::min<int64_t>(half, std::numeric_limits<int32_t>::max()));
    Snapshot s = Snap();
    if (!s.sessionId) return;
    Fbb fbb(kBuilderInitialSize);
    BuildDelayReport(fbb, delay, s.sessionId->c_str(), now);
    SendData(MakeSendBuffer(SendHeadLen(), static_cast<uint32_t>(WSMessageType::delay_report),
                            fbb.GetBufferPointer(), fbb.GetSize()),
             true);
    if (s.notic) s.notic->OnDelay(delay, s.userData);
}

void CWSControl::EchoCame() {
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
    {
        std::lock_guard l(mu_);
        handle = handle_;
    }
    if (handle) handle->Answered();
}

void CWSControl::OnRecvError(int code, const std::string& msg, const Snapshot& s) {
    bool refresh = code == kCodeSessionRefresh;
    SKYSDK_LOG(kLogTag, 60, "Recv Error [%d][%s] %s", code, msg.c_str(),
           refresh ? "Disconnect And Reconnect ws" : "Disconnect ws");
    if (s.notic) s.notic->OnError(code, msg.c_str(), s.userData);
    if (!refresh) reconnect_ = false;
    Disconnect();
}

// ---------------------------------------------------------------- senders

bool CWSControl::ReadyToSend(const char* op) {
    bool ready = state_ == kStateStarted && open_;
    if (ready) {
        std::lock_guard l(mu_);
        ready = hasRecords_;
    }
    if (!ready) SKYSDK_LOG(kLogTag, 60, "%s failed: websocket is not ready", op);
    return ready;
}

template <class Build>
int CWSControl::SendTable(const char* op, WSMessageType type, Build&& build) {
    if (!ReadyToSend(op)) return -1;
    std::shared_ptr<const std::string> sid;
    {
        std::lock_guard l(mu_);
        sid = sessionId_;
    }
    Fbb fbb(kBuilderInitialSize);
    build(fbb, sid->c_str(), NowMs());
    return SendData(MakeSendBuffer(SendHeadLen(), static_cast<uint32_t>(type), fbb.GetBufferPointer(),
                                   fbb.GetSize()),
                    true);
}

int CWSControl::SendRaw(const char* op, WSMessageType type, const char* data, size_t length) {
    if ((!data && length) || length > std::numeric_limits<uint32_t>::max()) return -1;
    if (!ReadyToSend(op)) return -1;
    return SendData(MakeSendBuffer(SendHeadLen(), static_cast<uint32_t>(type), data, length), true);
}

int CWSControl::SendData(std::shared_ptr<std::vector<char>> buffer, bool withHead) {
    if (!buffer) return -1;
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
    {
        std::lock_guard l(mu_);
        handle = handle_;
    }
    if (!handle) return 0;
    size_t size = buffer->size();
    if (handle->Send(std::move(buffer), sockline::kFrameBinary, withHead) != 0) {
        SKYSDK_LOG(kLogTag, 60, "send data failed[%zu]", size);
        return -1;
    }
    return 0;
}

int CWSControl::SendInKeyReq(bool down, uint8_t key) {
    if (!ReadyToSend("wirelane::CWSControl::SendInKeyReq")) return -1;
    SKYSDK_LOG(kLogTag, 0 | base::kLogInputLine, "input key req[%d][%d]", key, down);
    return SendTable("wirelane::CWSControl::SendInKeyReq", WSMessageType::in_keyboard_req,
                     [&](Fbb& fbb, const char*, int64_t) {
                         BuildInKeyboardReq(fbb, static_cast<int8_t>(key), down);
                     });
}

int CWSControl::SendInTouchReq(int action, int* xs, int* ys, int count) {
    const char* op = "wirelane::CWSControl::SendInTouchReq";
    if (!ReadyToSend(op)) return -1;
    count = std::min(count, kMaxTouchPoints);
    if (count > 0) {
        if (!xs || !ys) return -1;
        if (action == 2) {
            int64_t now = NowMs();
            if (now - lastMove_.load() < kTouchMoveIntervalMs) return 0;
            lastMove_ = now;
        }
    } else if (action == 0 || action == 2) {
        return -1;
    }
    return SendTable(op, WSMessageType::in_touch_req, [&](Fbb& fbb, const char*, int64_t) {
        BuildInTouchReq(fbb, static_cast<int8_t>(action), xs, ys, count);
    });
}

int CWSControl::SendInLocationReq(float v1, float v2, float v3, float v4, float v5, float v6,
                                  float v7, float v8) {
    const float values[8] = {v1, v2, v3, v4, v5, v6, v7, v8};
    return SendTable("wirelane::CWSControl::SendInLocationReq", WSMessageType::in_location_req,
                     [&](Fbb& fbb, const char*, int64_t) { BuildInLocationReq(fbb, values); });
}

int CWSControl::SendInSensorReq(int type, float x, float y, float z) {
    return SendTable("wirelane::CWSControl::SendInSensorReq", WSMessageType::in_sensor_req,
                     [&](Fbb& fbb, const char*, int64_t) { BuildInSensorReq(fbb, type, x, y, z); });
}

int CWSControl::SendMsgTransReq(const char* service, const char* msg) {
    if (!service || !msg) return -1;
    return SendTable("wirelane::CWSControl::SendMsgTransReq", WSMessageType::msgtrans_req,
                     [&](Fbb& fbb, const char* sid, int64_t now) {
                         BuildMsgTransReq(fbb, msg, service, sid, now);
                     });
}

int CWSControl::SendCopyStringReq(const char* text) {
    if (!text) return -1;
    if (strnlen(text, kMaxInputText + 1) > kMaxInputText) {
        SKYSDK_LOG(kLogTag, 60, "copy string is too long");
        return -1;
    }
    return SendTable("wirelane::CWSControl::SendCopyStringReq", WSMessageType::in_copy_req,
                     [&](Fbb& fbb, const char*, int64_t) { BuildInTextReq(fbb, text); });
}

int CWSControl::SendInputStringReq(const char* text) {
    const char* op = "wirelane::CWSControl::SendInputStringReq";
    if (!text) return -1;
    size_t len = strnlen(text, kMaxInputText + 1);
    if (len > kMaxInputText) {
        SKYSDK_LOG(kLogTag, 60, "input string is too long");
        return -1;
    }
    if (!ReadyToSend(op)) return -1;
    // Typed text may be a password: the log gets its size only.
    SKYSDK_LOG(kLogTag, 0 | base::kLogInputLine, "input string req[%zu bytes]", len);
    return SendTable(op, WSMessageType::in_string_req,
                     [&](Fbb& fbb, const char*, int64_t) { BuildInTextReq(fbb, text); });
}

int CWSControl::SendMsgTransRes(const char* service, int code) {
    if (!service) return -1;
    return SendTable("wirelane::CWSControl::SendMsgTransRes", WSMessageType::msgtrans_res,
                     [&](Fbb& fbb, const char* sid, int64_t now) {
                         BuildMsgTransRes(fbb, code, service, sid, now);
                     });
}

int CWSControl::SendPlayControlReq(bool video, bool audio) {
    {
        std::lock_guard l(playMu_);
        if (video == lastVideo_ && audio == lastAudio_) return 0;
    }
    int rc = SendTable("wirelane::CWSControl::SendPlayControlReq", WSMessageType::play_control_req,
                       [&](Fbb& fbb, const char* sid, int64_t now) {
                           BuildPlayControlReq(fbb, audio, video, sid, now);
                       });
    if (rc == 0) {
        std::shared_ptr<sockline::IWebsocketHandleInterface> handle;
        {
            std::lock_guard l(mu_);
            handle = handle_;
        }
        {
            std::lock_guard l(playMu_);
            lastVideo_ = video;
            lastAudio_ = audio;
        }
        // Without pictures nothing the phone sends is urgent (its sound is not played while
        // paused): the channel is read in batches of a period. With pictures it is read the
        // moment they arrive, never held by the network thread's gathering of trickles.
        if (handle) {
            handle->SetReadPeriod(video ? 0 : kPausedReadPeriodMs);
            handle->SetPrompt(video);
        }
    }
    return rc;
}

int CWSControl::SendSetVideoParamReq(int fps, int bitrate, int width, int height) {
    const char* op = "wirelane::CWSControl::SendSetVideoParamReq";
    if (!ReadyToSend(op)) return -1;
    SKYSDK_LOG(kLogTag, 20, "SetVideoParam fps[%d] Bitrate[%d] size[%d*%d]", fps, bitrate, width, height);
    return SendTable(op, WSMessageType::set_video_param_req,
                     [&](Fbb& fbb, const char* sid, int64_t now) {
                         BuildSetVideoParamReq(fbb, fps, bitrate, width, height, sid, now);
                     });
}

int CWSControl::SendInMicParamReq(int codec, int samplerate, int channel) {
    return SendTable("wirelane::CWSControl::SendInMicParamReq", WSMessageType::in_mic_head_req,
                     [&](Fbb& fbb, const char*, int64_t) {
                         BuildInMicHeadReq(fbb, codec, samplerate, channel);
                     });
}

int CWSControl::SendInMicDataReq(const char* data, size_t length) {
    return SendRaw("wirelane::CWSControl::SendInMicDataReq", WSMessageType::in_mic_data, data, length);
}

int CWSControl::SendInCameraParamReq(int codec, int value1, int value2, const char* config,
                                     int configLength) {
    if (configLength < 0 || (!config && configLength > 0)) return -1;
    return SendTable("wirelane::CWSControl::SendInCameraParamReq", WSMessageType::in_camera_head_req,
                     [&](Fbb& fbb, const char*, int64_t) {
                         BuildInCameraHeadReq(fbb, codec, value1, value2, config,
                                              static_cast<size_t>(configLength));
                     });
}

int CWSControl::SendInCameraDataReq(const char* data, size_t length) {
    return SendRaw("wirelane::CWSControl::SendInCameraDataReq", WSMessageType::in_camera_data, data,
                   length);
}

int CWSControl::SendSetRotationReq(int value1, int value2) {
    return SendTable("wirelane::CWSControl::SendSetRotationReq", WSMessageType::set_rotation_req,
                     [&](Fbb& fbb, const char*, int64_t now) {
                         BuildSetRotationReq(fbb, value1, value2, now);
                     });
}

int CWSControl::SendInputModeReq(int mode) {
    return SendTable("wirelane::CWSControl::SendInputModeReq", WSMessageType::input_mode_req,
                     [&](Fbb& fbb, const char* sid, int64_t now) {
                         BuildInputModeReq(fbb, mode, sid, now);
                     });
}

int CWSControl::SendDummyReq() {
    static const char kDummy = '1';
    return SendRaw("wirelane::CWSControl::SendDummyReq", WSMessageType::dummy, &kDummy, 1);
}

int CWSControl::SendWRAnswerReq(const char* answer) {
    if (!answer) return -1;
    return SendTable("wirelane::CWSControl::SendWRAnswerReq", WSMessageType::answer_req,
                     [&](Fbb& fbb, const char* sid, int64_t now) {
                         BuildAnswerReq(fbb, answer, sid, now);
                     });
}

int CWSControl::SendWRCandidateReq(int mlineindex, const char* mid, const char* candidate) {
    if (!mid || !candidate) return -1;
    return SendTable("wirelane::CWSControl::SendWRCandidateReq", WSMessageType::candidate_req,
                     [&](Fbb& fbb, const char* sid, int64_t now) {
                         BuildCandidateReq(fbb, candidate, mid, mlineindex, sid, now);
                     });
}

void SetPlayAnswerGateForTesting(void (*gate)()) { g_playAnswerGate = gate; }

}  // namespace wirelane
