#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "corelink/corelink.h"
#include "gatepost/gatepost.h"
#include "skysdk/state_word.h"
#include "tallybox/tallybox.h"
#include "wirelane/ws_manager.h"

namespace corelink {

// One phone session: the phone-connect request through gatepost, the control channel
// through wirelane, events up to the notic, input down to the channel.
//
// Locks, none held while calling into a lower library or upward except the channel
// mutex, which only the callers' threads take (ChangeIsp and the answer that opens
// the first channel), never a websocket callback:
//   ptr_mu_      the notic, gatepost, manager and channel pointers (copied out)
//   session_mu_  the session id, the stored answer and the current line
//   video_mu_    the stored video parameters
//   stat_mu_     the statistics record and the collector's instance id
class CQVDataControl final : public IQVInternalCorelink,
                             public IQVDataDummyReqInterface,
                             public gatepost::IGatepostNotic,
                             public wirelane::IWirelaneNotic,
                             public std::enable_shared_from_this<CQVDataControl> {
public:
    CQVDataControl();
    ~CQVDataControl() override;

    // ICorelink
    int Init(const char* userId, const char* accessKey, const char* accessSecretKey, const char* instanceNo,
             int reserved, std::shared_ptr<ICorelinkNotic> notic, const QvVideoParam* video,
             const QvDataSystemParam* system, int inputMode, const char* apiUrl) override;
    int UnInit() override;
    int GetPhoneConnect() override;
    int SendInTouchReq(int action, int* xs, int* ys, int count) override;
    int SendInKeyReq(bool down, uint8_t key) override;
    int SendInLocationReq(float value1, float value2, float value3, float value4, float value5, float value6,
                          float value7, float value8) override;
    int SendInSensorReq(int type, float x, float y, float z) override;
    int SendMsgTransReq(const char* service, const char* msg) override;
    int SendCopyStringReq(const char* text) override;
    int SendInputStringReq(const char* text) override;
    int SendPlayControlReq(bool video, bool audio) override;
    int SendSetVideoParamReq(int fps, int bitrate, int width, int height) override;
    int SendInMicParamReq(int format, int samplerate, int channel) override;
    int SendInMicDataReq(const char* data, size_t length) override;
    int SendInCameraParamReq(int format, int value1, int value2, const char* config, int configLength) override;
    int SendInCameraDataReq(const char* data, size_t length) override;
    int SendSetRotationReq(int value1, int value2) override;
    int SendInputModeReq(int mode) override;
    int ChangeIsp(int ispCode) override;

    // IQVInternalCorelink, IQVDataDummyReqInterface
    int ReportStat(bool ok, int collectType, int errorCode, const char* text1, const char* text2) override;
    int SetSdkVersion(const char* version) override;
    int SendDummyReq() override;

    // IGatepostNotic
    void OnPhoneConnectRsp(int result, int httpCode, std::shared_ptr<gatepost::PhoneConnectRsp> rsp,
                           const char* extra, void* user) override;
    void OnRefreshSessionRsp(int result, int httpCode, std::shared_ptr<gatepost::RefreshSessionRsp> rsp,
                             const char* extra, void* user) override;

    // IWirelaneNotic
    void OnConnectStatus(int status, void* userData) override;
    void OnPlayRes(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height, int aCodec,
                   int samplerate, int channel, void* userData) override;
    void OnMsgTransRes(int code, const char* service, const char* msg, void* userData) override;
    void OnMsgTransReq(const char* service, const char* msg, void* userData) override;
    void OnOutSensor(int type, bool status, void* userData) override;
    void OnOutCopy(const char* data, void* userData) override;
    void OnOutScreen(int rotation, int fps, int bitrate, int width, int height, void* userData) override;
    void OnAvPlayRes(int code, const char* msg, void* userData) override;
    void OnAvConfRes(int code, const char* msg, int fps, int bitrate, int width, int height, void* userData) override;
    void OnOutMic(bool status, int samples, void* userData) override;
    void OnOutCamera(int type, bool status, int width, int height, void* userData) override;
    void OnDelay(int delayMs, void* userData) override;
    void OnError(int code, const char* msg, void* userData) override;
    void OnVideoData(int64_t first, int64_t second, const char* data, int length, void* userData) override;
    void OnAudioData(const char* data, int length, void* userData) override;
    void OnCursor(bool show, void* userData) override;
    void OnSetRotationRes(int code, void* userData) override;

private:
    bool Ready() const { return state_.Is(skysdk::LifeState::kReady); }
    // The notic while the session is ready, else none: nothing goes up outside it.
    std::shared_ptr<ICorelinkNotic> Upward();
    std::shared_ptr<wirelane::IWirelane> Channel();
    // The channel that just connected; none when it is still being stored (see
    // connected_early_).
    std::shared_ptr<wirelane::IWirelane> ConnectedChannel();
    // The channel for a sender: none unless ready, started and open.
    std::shared_ptr<wirelane::IWirelane> SendChannel();
    // Takes the channel away and closes it.
    void CloseChannel();
    // Opens the channel on a stream unless one is open (the caller holds channel_mu_ and
    // raises 60701001 once it is released when this fails). *connectedEarly tells the caller
    // that the channel connected before it was stored: the connected status is then the
    // caller's to raise, once channel_mu_ is released.
    int OpenChannel(const std::string& domain, int port, bool* connectedEarly);
    void RaiseStatus(int code, const char* msg);
    // A failed request: log line, status upward, statistics report of collect type 0.
    void RequestFailed(int code, const char* text1);
    void TellCollector(const std::string& sessionId);
    // Applies fn to the statistics record under its mutex.
    template <class Fn>
    void WithRecord(Fn&& fn);

    // Parameters, set by Init while no other call runs.
    std::shared_ptr<QvVideoParam> video_;
    std::shared_ptr<QvDataSystemParam> system_;
    std::string api_url_;
    std::string user_id_;
    std::string access_key_;
    std::string access_secret_key_;
    std::string session_id_;
    std::string instance_no_;
    int reserved_ = 0;
    std::atomic<int> input_mode_{1};

    std::mutex session_mu_;
    std::optional<gatepost::PhoneConnectRsp> answer_;
    int current_isp_ = QV_ISP_DEFAULT;

    std::mutex video_mu_;

    std::mutex stat_mu_;
    std::shared_ptr<tallybox::CollectInfo> stat_;
    int collect_id_ = 0;

    std::mutex ptr_mu_;
    std::shared_ptr<ICorelinkNotic> notic_;
    std::shared_ptr<gatepost::IGatepost> gatepost_;
    std::shared_ptr<wirelane::IWSManagerInterface> manager_;
    std::shared_ptr<wirelane::IWirelane> channel_;
    // A new channel can connect before AddWirelane has returned it: its input mode and the
    // connected status then go out as soon as it is stored, so that no caller is told it may
    // send while there is nothing to send through.
    bool connected_early_ = false;

    std::mutex channel_mu_;

    skysdk::StateWord state_;
    std::atomic<bool> started_{false};
    std::atomic<bool> first_picture_{false};
};

}  // namespace corelink
