#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "sockline/sockline.h"
#include "wirelane/wirelane.h"
#include "ws_messages.h"

namespace wirelane {

// The send-head size of the websocket library, read once when this library loads.
uint32_t SendHeadLen();

// The control channel to one cloud phone: connects, authenticates, asks to play, keeps
// the delay heartbeat, reconnects after a loss, sends input and dispatches what the
// phone sends. Callbacks from sockline all come on its callback thread.
class CWSControl : public sockline::IWebsocketHandleNotic,
                   public sockline::ITimerHandleNotic,
                   public IWirelane,
                   public std::enable_shared_from_this<CWSControl> {
public:
    explicit CWSControl(std::shared_ptr<sockline::ISockline> service);
    ~CWSControl() override;

    // sockline callbacks.
    void OnWSRecv(const std::shared_ptr<sockline::IWebsocketHandleInterface>& handle,
                  const char* data, size_t length, int frameType) override;
    void OnWSStatus(const std::shared_ptr<sockline::IWebsocketHandleInterface>& handle, int event,
                    int value) override;
    void OnTimer(const std::shared_ptr<sockline::ITimerHandleInterface>& timer) override;

    // 0 when the websocket was handed to the service. Once per object.
    virtual int WSConnect(const char* user, const char* url, const WSSessionInfo* session,
                          const WSVideoParam* video, const WSAudioParam* audio,
                          const WSSystemParam* system, std::shared_ptr<IWirelaneNotic> notic,
                          void* userData);
    // Stops for good: no callback reaches the session layer afterwards.
    void UnInit();

    // IWirelane
    void UpdateSessionId(const char* sessionId) override;
    int SendInKeyReq(bool down, uint8_t key) override;
    int SendInTouchReq(int action, int* xs, int* ys, int count) override;
    int SendInLocationReq(float value1, float value2, float value3, float value4, float value5,
                          float value6, float value7, float value8) override;
    int SendInSensorReq(int type, float x, float y, float z) override;
    int SendMsgTransReq(const char* service, const char* msg) override;
    int SendCopyStringReq(const char* text) override;
    int SendInputStringReq(const char* text) override;
    int SendMsgTransRes(const char* service, int code) override;
    int SendPlayControlReq(bool video, bool audio) override;
    int SendSetVideoParamReq(int fps, int bitrate, int width, int height) override;
    int SendInMicParamReq(int codec, int samplerate, int channel) override;
    int SendInMicDataReq(const char* data, size_t length) override;
    int SendInCameraParamReq(int codec, int value1, int value2, const char* config,
                             int configLength) override;
    int SendInCameraDataReq(const char* data, size_t length) override;
    int SendSetRotationReq(int value1, int value2) override;
    int SendInputModeReq(int mode) override;
    int SendDummyReq() override;
    int SendData(std::shared_ptr<std::vector<char>> buffer, bool withHead) override;
    int SendWRAnswerReq(const char* answer) override;
    int SendWRCandidateReq(int mlineindex, const char* mid, const char* candidate) override;

    static constexpr int kStateIdle = 0;
    static constexpr int kStateConnecting = 1;
    static constexpr int kStateStarted = 2;
    static constexpr int kStateStopping = 3;

    // How old the last delay echo may be before the websocket is closed.
    static constexpr int64_t kMaxEchoAgeMs = 10000;
    static constexpr int64_t kDelayIntervalMs = 1000;
    // Service code: the session must be refreshed; reconnect with the new session id.
    static constexpr int kCodeSessionRefresh = 60103013;
    static constexpr size_t kMaxInputText = 1048576;
    static constexpr int kMaxTouchPoints = 8;
    static constexpr int64_t kTouchMoveIntervalMs = 20;
    // How often a channel asked for no pictures is read (sockline's read period).
    static constexpr int kPausedReadPeriodMs = 100;

private:
    // What the dispatcher and the senders need of the shared state, copied under the lock.
    struct Snapshot {
        std::shared_ptr<IWirelaneNotic> notic;
        void* userData = nullptr;
        std::shared_ptr<const std::string> sessionId;
        std::string user;
    };
    Snapshot Snap();
    std::shared_ptr<sockline::ISockline> Service();

    int CheckParam(const char* user, const char* url, const WSSessionInfo* session,
                   const WSVideoParam* video, const WSAudioParam* audio,
                   const WSSystemParam* system, const std::shared_ptr<IWirelaneNotic>& notic);
    int ConnectWebsocket(const std::string& url);
    void ReConnect();
    void StartReconnect();
    void Disconnect();
    int SendAuthReq();
    int SendPlayReq();
    int SendOfferReq();
    void SendDelayReq();
    void SendDelayReport(int64_t sendTime);
    // The delay echo came: the channel needs no quick reading until its next send.
    void EchoCame();
    void DealAuthRes(const AuthResRec& r, const Snapshot& s);
    void DealPlayRes(const PlayResRec& r, const Snapshot& s);
    void OnRecvError(int code, const std::string& msg, const Snapshot& s);
    void Dispatch(uint32_t type, const char* payload, size_t length);
    void Heartbeat();

    bool ReadyToSend(const char* op);
    // Builds one table with build(fbb, sessionId, now) and sends it when ready.
    template <class Build>
    int SendTable(const char* op, WSMessageType type, Build&& build);
    int SendRaw(const char* op, WSMessageType type, const char* data, size_t length);

    std::mutex mu_;  // guards everything below up to the atomics
    std::shared_ptr<sockline::ISockline> service_;
    std::shared_ptr<sockline::IWebsocketHandleInterface> handle_;
    std::shared_ptr<sockline::ITimerHandleInterface> reconnectTimer_;
    std::shared_ptr<sockline::ITimerHandleInterface> delayTimer_;
    std::string user_;
    std::string url_;
    bool hasRecords_ = false;
    WSSessionInfo session_{};
    WSVideoParam video_{};
    WSAudioParam audio_{};
    WSSystemParam system_{};
    std::shared_ptr<const std::string> sessionId_;
    std::shared_ptr<IWirelaneNotic> notic_;
    void* userData_ = nullptr;

    std::mutex playMu_;  // the last play-control pair only; never held while calling out
    bool lastVideo_ = true;
    bool lastAudio_ = true;

    // The WebRTC mode answers a play with an offer; no operation of this library turns it on.
    const bool webrtcMode_ = false;
    std::atomic<int32_t> state_{kStateIdle};
    std::atomic<bool> reconnect_{false};
    std::atomic<bool> open_{false};
    std::atomic<int64_t> lastEcho_{0};
    std::atomic<int64_t> lastMove_{0};
};

// Tests only: runs on the callback thread when a play answer has read the service and before
// it adds its delay timer (null: nothing), to hold the answer there while another thread acts.
void SetPlayAnswerGateForTesting(void (*gate)());

}  // namespace wirelane
