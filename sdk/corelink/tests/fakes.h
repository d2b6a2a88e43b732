#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corelink/corelink.h"
#include "gatepost/gatepost.h"
#include "tallybox/tallybox.h"
#include "testsupport/journal.h"
#include "wirelane/ws_manager.h"

// Stand-ins for the lower libraries and the collector. Each writes what it is asked to
// do into one shared journal, so a test can check the order across them; callbacks
// into the session come on threads of their own, as the real libraries' do.
namespace corelink_test {

using Journal = testsupport::Journal;

// Runs fn on a thread of its own and waits for it.
inline void OnOwnThread(const std::function<void()>& fn) { std::thread(fn).join(); }

class FakeLane final : public wirelane::IWirelane {
public:
    FakeLane(Journal& journal, std::string url) : journal_(journal), url_(std::move(url)) {}
    const std::string& url() const { return url_; }

    void UpdateSessionId(const char* sessionId) override { Log("UpdateSessionId " + std::string(sessionId)); }
    int SendInKeyReq(bool down, uint8_t key) override {
        return Log("SendInKeyReq " + std::to_string(down) + " " + std::to_string(key));
    }
    int SendInTouchReq(int action, int* xs, int* ys, int count) override {
        std::string line = "SendInTouchReq " + std::to_string(action);
        for (int i = 0; i < count; ++i) line += " " + std::to_string(xs[i]) + "," + std::to_string(ys[i]);
        return Log(line);
    }
    int SendInLocationReq(float v1, float, float, float, float, float, float, float v8) override {
        return Log("SendInLocationReq " + std::to_string(int(v1)) + " " + std::to_string(int(v8)));
    }
    int SendInSensorReq(int type, float, float, float) override { return Log("SendInSensorReq " + std::to_string(type)); }
    int SendMsgTransReq(const char* service, const char* msg) override {
        return Log("SendMsgTransReq " + std::string(service) + " " + msg);
    }
    int SendCopyStringReq(const char* text) override { return Log("SendCopyStringReq " + std::string(text)); }
    int SendInputStringReq(const char* text) override { return Log("SendInputStringReq " + std::string(text)); }
    int SendMsgTransRes(const char* service, int code) override {
        return Log("SendMsgTransRes " + std::string(service) + " " + std::to_string(code));
    }
    int SendPlayControlReq(bool video, bool audio) override {
        return Log("SendPlayControlReq " + std::to_string(video) + " " + std::to_string(audio));
    }
    int SendSetVideoParamReq(int fps, int bitrate, int width, int height) override {
        return Log("SendSetVideoParamReq " + std::to_string(fps) + " " + std::to_string(bitrate) + " " +
                   std::to_string(width) + " " + std::to_string(height));
    }
    int SendInMicParamReq(int codec, int rate, int channels) override {
        return Log("SendInMicParamReq " + std::to_string(codec) + " " + std::to_string(rate) + " " +
                   std::to_string(channels));
    }
    int SendInMicDataReq(const char*, size_t length) override { return Log("SendInMicDataReq " + std::to_string(length)); }
    int SendInCameraParamReq(int codec, int, int, const char*, int) override {
        return Log("SendInCameraParamReq " + std::to_string(codec));
    }
    int SendInCameraDataReq(const char*, size_t length) override {
        return Log("SendInCameraDataReq " + std::to_string(length));
    }
    int SendSetRotationReq(int v1, int v2) override {
        return Log("SendSetRotationReq " + std::to_string(v1) + " " + std::to_string(v2));
    }
    int SendInputModeReq(int mode) override { return Log("SendInputModeReq " + std::to_string(mode)); }
    int SendDummyReq() override { return Log("SendDummyReq"); }
    int SendData(std::shared_ptr<std::vector<char>>, bool) override { return Log("SendData"); }
    int SendWRAnswerReq(const char*) override { return Log("SendWRAnswerReq"); }
    int SendWRCandidateReq(int, const char*, const char*) override { return Log("SendWRCandidateReq"); }

private:
    int Log(const std::string& line) {
        journal_.Add("lane " + line);
        return 0;
    }
    Journal& journal_;
    std::string url_;
};

class FakeManager final : public wirelane::IWSManagerInterface {
public:
    explicit FakeManager(Journal& journal) : journal_(journal) {}

    int startResult = 0;
    bool refuseAdd = false;
    // The channel plays before AddWirelane has returned it.
    bool connectDuringAdd = false;

    int Start(unsigned count) override {
        journal_.Add("manager Start " + std::to_string(count));
        return startResult;
    }
    std::shared_ptr<wirelane::IWirelane> AddWirelane(const char* user, const char* url,
                                                     const wirelane::WSSessionInfo* session,
                                                     const wirelane::WSVideoParam* video,
                                                     const wirelane::WSAudioParam* audio,
                                                     const wirelane::WSSystemParam* system,
                                                     std::shared_ptr<wirelane::IWirelaneNotic> notic,
                                                     void*) override {
        journal_.Add("manager AddWirelane " + std::string(url));
        if (refuseAdd) return nullptr;
        std::lock_guard l(mu_);
        lastUser = user;
        lastSession = *session;
        lastVideo = *video;
        lastAudio = *audio;
        lastSystem = *system;
        notic_ = std::move(notic);
        lane_ = std::make_shared<FakeLane>(journal_, url);
        if (connectDuringAdd) OnOwnThread([this] { notic_->OnConnectStatus(2, nullptr); });
        return lane_;
    }
    void DelWirelane(std::shared_ptr<wirelane::IWirelane> lane) override {
        auto* fake = static_cast<FakeLane*>(lane.get());
        journal_.Add("manager DelWirelane " + fake->url());
        std::lock_guard l(mu_);
        if (lane == lane_) notic_.reset();
    }
    size_t GetWirelaneCount() override { return 0; }
    void Stop() override {
        journal_.Add("manager Stop");
        std::lock_guard l(mu_);
        notic_.reset();
    }

    // The channel's events, as the websocket thread delivers them; nothing once the
    // channel was deleted or the manager stopped.
    void Fire(const std::function<void(wirelane::IWirelaneNotic&)>& event) {
        std::shared_ptr<wirelane::IWirelaneNotic> notic;
        {
            std::lock_guard l(mu_);
            notic = notic_;
        }
        if (notic) OnOwnThread([&] { event(*notic); });
    }
    // Delivers even after the channel was closed: what a late event would do.
    std::shared_ptr<wirelane::IWirelaneNotic> KeptNotic() {
        std::lock_guard l(mu_);
        return notic_;
    }

    std::string lastUser;
    wirelane::WSSessionInfo lastSession{};
    wirelane::WSVideoParam lastVideo{};
    wirelane::WSAudioParam lastAudio{};
    wirelane::WSSystemParam lastSystem{};

private:
    Journal& journal_;
    std::mutex mu_;
    std::shared_ptr<wirelane::IWirelaneNotic> notic_;
    std::shared_ptr<FakeLane> lane_;
};

class FakeGatepost final : public gatepost::IGatepost {
public:
    explicit FakeGatepost(Journal& journal) : journal_(journal) {}

    int initResult = 0;
    std::string initApiUrl;
    int initConnectTimeout = 0;
    int initTimeout = 0;

    int Init(const char* apiUrl, const char* userId, const char*, const char*, const char* sdkVersion,
             std::shared_ptr<gatepost::IGatepostNotic> notic, int connectMs, int timeoutMs, bool) override {
        journal_.Add("gatepost Init " + std::string(userId) + " " + sdkVersion);
        initApiUrl = apiUrl;
        initConnectTimeout = connectMs;
        initTimeout = timeoutMs;
        if (initResult == 0) {
            std::lock_guard l(mu_);
            notic_ = std::move(notic);
        }
        return initResult;
    }
    void UnInit() override {
        journal_.Add("gatepost UnInit");
        std::lock_guard l(mu_);
        notic_.reset();
    }
    void SetAccessKey(const char*, const char*) override {}
    int GetPhoneConnect(const char* instanceNo, const char* level, const char* extra, void* user) override {
        journal_.Add("gatepost GetPhoneConnect " + std::string(instanceNo) + " [" + level + "][" + extra + "]" +
                     (user ? " user" : ""));
        return 0;
    }
    int RefreshSession(const char* sessionId, const char* extra, void*) override {
        journal_.Add("gatepost RefreshSession " + std::string(sessionId) + " [" + extra + "]");
        return 0;
    }
    // What StatMessageCollect answers: -1 while the statistics key pair is missing.
    std::atomic<int> statResult{-1};

    int GetStatMessageSecurityToken(const char*, void*) override {
        journal_.Add("gatepost GetStatMessageSecurityToken");
        return 0;
    }
    int StatMessageCollect(const gatepost::MessageCollect& m, const char*, void* user) override {
        if (statResult == 0) {
            journal_.Add("gatepost StatMessageCollect " + std::to_string(m.collectTime));
            std::lock_guard l(mu_);
            statUsers_.push_back(user);
        }
        return statResult;
    }
    // The user value of the oldest message sent and not yet answered (taken), to answer it with.
    void* TakeStatUser() {
        std::lock_guard l(mu_);
        if (statUsers_.empty()) return nullptr;
        void* user = statUsers_.front();
        statUsers_.pop_front();
        return user;
    }
    int PhoneGroupControlConnect(const char* const*, unsigned int, const char*, void*) override { return -1; }
    int Screenshot(const gatepost::ScreenshotReq&, const std::vector<std::string>&, const char*, void*) override {
        return -1;
    }
    int HttpGet(const char*, const char*, void*) override { return -1; }
    int GetLogReportConfig(const char*, const char*, void*) override { return -1; }
    int UploadFile(const char*, int, const std::list<std::string>&, int64_t, const char*, void*) override { return -1; }

    // An answer on the client's HTTP thread; nothing after UnInit.
    void Answer(const std::function<void(gatepost::IGatepostNotic&)>& answer) {
        std::shared_ptr<gatepost::IGatepostNotic> notic;
        {
            std::lock_guard l(mu_);
            notic = notic_;
        }
        if (notic) OnOwnThread([&] { answer(*notic); });
    }

private:
    Journal& journal_;
    std::mutex mu_;
    std::shared_ptr<gatepost::IGatepostNotic> notic_;
    std::deque<void*> statUsers_;
};

class RecordingCollector final : public tallybox::ITallybox {
public:
    explicit RecordingCollector(Journal& journal) : journal_(journal) {}

    int insertResult = 0;
    int updateResult = 0;
    int deleteResult = 0;

    int RegisterSdkType(const char* type) override {
        journal_.Add("collector RegisterSdkType " + std::string(type));
        return 0;
    }
    int DeleteInstanceInfo(int id) override {
        journal_.Add("collector Delete " + std::to_string(id));
        return deleteResult;
    }
    int InsertInstanceInfo(int& id, const char* instanceNo, const char* sessionId, int flag,
                           const char* protocol) override {
        id = 7;
        journal_.Add("collector Insert " + std::string(instanceNo) + " " + sessionId + " " + std::to_string(flag) +
                     " " + protocol);
        return insertResult;
    }
    int UpdateInstanceSessionId(int id, const char* sessionId) override {
        journal_.Add("collector Update " + std::to_string(id) + " " + sessionId);
        return updateResult;
    }
    int ReportInstanceInfo(std::shared_ptr<const tallybox::CollectInfo> info) override {
        journal_.Add("collector Report " + std::to_string(info->collectType) + " " + std::to_string(info->result) +
                     " [" + info->errorCode + "]");
        std::lock_guard l(mu_);
        reports.push_back(std::move(info));
        return 0;
    }

    std::vector<std::shared_ptr<const tallybox::CollectInfo>> Reports() {
        std::lock_guard l(mu_);
        return reports;
    }

private:
    Journal& journal_;
    std::mutex mu_;
    std::vector<std::shared_ptr<const tallybox::CollectInfo>> reports;
};

// Writes every call it gets into the journal as "up <call> <values>".
class RecordingNotic : public corelink::ICorelinkNotic {
public:
    explicit RecordingNotic(Journal& journal) : journal_(journal) {}

    // Runs inside the next OnStatusNotic, once.
    std::function<void()> onStatus;

    void OnStatusNotic(int code, const char* msg) override {
        journal_.Add("up Status " + std::to_string(code) + " " + msg);
        if (auto fn = std::exchange(onStatus, nullptr)) fn();
    }
    void OnServerErrorNotic(int code, const char* msg) override {
        journal_.Add("up ServerError " + std::to_string(code) + " " + msg);
    }
    void OnPlayResNotic(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height, int aCodec,
                        int rate, int channels) override {
        journal_.Add("up PlayRes " + std::to_string(code) + " " + msg + " " + Join({vCodec, bitrate, fps, width, height,
                                                                                     aCodec, rate, channels}));
    }
    void OnVideoNotic(int64_t first, int64_t second, const char*, int length) override {
        journal_.Add("up Video " + Join({int(first), int(second), length}));
    }
    void OnAudioNotic(const char*, int length) override { journal_.Add("up Audio " + std::to_string(length)); }
    void OnMsgTransResNotic(int code, const char* service, const char* msg) override {
        journal_.Add("up MsgTransRes " + std::to_string(code) + " " + service + " " + msg);
    }
    void OnMsgTransReqNotic(const char* service, const char* msg) override {
        journal_.Add("up MsgTransReq " + std::string(service) + " " + msg);
    }
    void OnSensorNotic(int type, bool on) override { journal_.Add("up Sensor " + Join({type, on})); }
    void OnCopyNotic(const char* text) override { journal_.Add("up Copy " + std::string(text)); }
    void OnCursorNotic(bool show) override { journal_.Add("up Cursor " + Join({show})); }
    void OnScreenNotic(int rotation, int fps, int bitrate, int width, int height) override {
        journal_.Add("up Screen " + Join({rotation, fps, bitrate, width, height}));
    }
    void OnAvPlayResNotic(int code, const char* msg) override {
        journal_.Add("up AvPlayRes " + std::to_string(code) + " " + msg);
    }
    void OnAvConfResNotic(int code, const char* msg, int fps, int bitrate, int width, int height) override {
        journal_.Add("up AvConfRes " + std::to_string(code) + " " + msg + " " + Join({fps, bitrate, width, height}));
    }
    void OnMicNotic(bool on, int samples) override { journal_.Add("up Mic " + Join({on, samples})); }
    void OnCameraNotic(int type, bool on, int width, int height) override {
        journal_.Add("up Camera " + Join({type, on, width, height}));
    }
    void OnSetRotationResNotic(int code) override { journal_.Add("up SetRotationRes " + std::to_string(code)); }
    void OnIspListNotic(const corelink::QvIspInfo* list, int count) override {
        std::string line = "up IspList " + std::to_string(count);
        for (int i = 0; i < count; ++i) line += " " + std::to_string(list[i].ispCode) + ":" + list[i].label;
        journal_.Add(line);
    }
    void OnDelayNotic(int delayMs) override { journal_.Add("up Delay " + std::to_string(delayMs)); }

private:
    static std::string Join(std::initializer_list<int> values) {
        std::string out;
        for (int v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }
    Journal& journal_;
};

}  // namespace corelink_test
