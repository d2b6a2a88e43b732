#include "data_control.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "library_settings.h"
#include "skysdk/log.h"
#include "stat_client.h"

namespace corelink {

namespace {

using skysdk::LifeState;

// Collect types of the statistics reports.
enum CollectType : int {
    kCollectSdkError = 0,
    kCollectStartPlay = 1,
    kCollectFirstFrame = 2,
    kCollectReconnect = 3,
    kCollectEndPlay = 4,
    kCollectApiError = 5,
    kCollectConnectError = 6,
};

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool Present(const char* text) { return text != nullptr && *text != '\0'; }

// A host name or address from the service: it must not be able to change what the
// address means beyond its host part.
bool UsableDomain(const std::string& domain) {
    if (domain.empty()) return false;
    for (unsigned char c : domain) {
        if (c <= ' ' || c == 0x7F || c == '/' || c == '?' || c == '#' || c == '@') return false;
    }
    return true;
}

bool ValidVideo(const QvVideoParam& v) {
    return v.width >= 100 && v.width <= 4096 && v.height >= 100 && v.height <= 4096 && v.fps <= 60;
}

bool ValidSystem(const QvDataSystemParam& s) {
    auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    return within(s.wsConnectTimeoutMs, 1000, 30000) && within(s.httpConnectTimeoutMs, 1000, 30000) &&
           within(s.httpTimeoutMs, 1000, 60000) && (!s.reconnect || within(s.reconnectIntervalMs, 1000, 60000));
}

// Each factory logs the library's version on its first call in the process.
template <class Interface>
std::shared_ptr<Interface> MakeSession(std::once_flag& once) {
    std::call_once(once, [] { SKYSDK_LOG("[CORELINK]", skysdk::kLogInfo, "corelink version [%s]", kLibraryVersion); });
    auto session = std::make_shared<CQVDataControl>();
    Interface* face = session.get();
    // The lower libraries hold the session while it runs; the caller's last reference
    // ends the session so that they let it go.
    return std::shared_ptr<Interface>(face, [session](Interface*) mutable {
        session->UnInit();
        session.reset();
    });
}

}  // namespace

std::shared_ptr<ICorelink> ICorelink::Create() {
    static std::once_flag once;
    return MakeSession<ICorelink>(once);
}

std::shared_ptr<IQVInternalCorelink> IQVInternalCorelink::CreateInternalCorelink() {
    static std::once_flag once;
    return MakeSession<IQVInternalCorelink>(once);
}

CQVDataControl::CQVDataControl() = default;
CQVDataControl::~CQVDataControl() = default;

// ---- life cycle ---------------------------------------------------------------------

int CQVDataControl::Init(const char* userId, const char* accessKey, const char* accessSecretKey,
                         const char* instanceNo, int reserved, std::shared_ptr<ICorelinkNotic> notic,
                         const QvVideoParam* video, const QvDataSystemParam* system, int inputMode,
                         const char* apiUrl) {
    const std::string api = Present(apiUrl) ? apiUrl : ApiBaseUrl();
    if (!Present(userId) || !Present(accessKey) || !Present(accessSecretKey) || !Present(instanceNo) || !notic ||
        video == nullptr || api.empty()) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "Init param is missing");
        return -1;
    }
    skysdk::InitScope scope(state_);
    if (!scope.entered()) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "Init in state [%d]", static_cast<int>(state_.Get()));
        return -1;
    }
    if (!ValidVideo(*video)) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "video param is illegal");
        return -1;
    }
    if (video->format != QV_VIDEO_FORMAT_H264 && video->format != QV_VIDEO_FORMAT_H265) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError,
                   "video format only support QV_VIDEO_FORMAT_H264/QV_VIDEO_FORMAT_H265");
        return -1;
    }
    const QvDataSystemParam sys = system != nullptr ? *system : QvDataSystemParam{};
    if (!ValidSystem(sys)) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "system param is illegal");
        return -1;
    }
    {
        std::lock_guard l(video_mu_);
        video_ = std::make_shared<QvVideoParam>(*video);
    }
    system_ = std::make_shared<QvDataSystemParam>(sys);
    api_url_ = api;
    user_id_ = userId;
    access_key_ = accessKey;
    access_secret_key_ = accessSecretKey;
    instance_no_ = instanceNo;
    reserved_ = reserved;

    std::shared_ptr<gatepost::IGatepost> gp;
    std::shared_ptr<wirelane::IWSManagerInterface> manager;
    {
        std::lock_guard l(ptr_mu_);
        if (!gatepost_) gatepost_ = MakeGatepost();
        if (!manager_) manager_ = MakeManager();
        gp = gatepost_;
        manager = manager_;
    }
    auto self = shared_from_this();
    if (!gp || gp->Init(api_url_.c_str(), user_id_.c_str(), access_key_.c_str(), access_secret_key_.c_str(),
                        kLibraryVersion, std::static_pointer_cast<gatepost::IGatepostNotic>(self),
                        sys.httpConnectTimeoutMs, sys.httpTimeoutMs, true) != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "gatepost Init failed");
        if (gp) gp->UnInit();
        return -1;
    }
    if (!manager || manager->Start(10) != 0) {
        // A manager whose start failed refuses everything after: the next Init makes a new one.
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "ws manager Start failed");
        gp->UnInit();
        std::lock_guard l(ptr_mu_);
        manager_.reset();
        return -1;
    }
    input_mode_ = inputMode;
    {
        std::lock_guard l(ptr_mu_);
        notic_ = std::move(notic);
    }
    {
        auto record = std::make_shared<tallybox::CollectInfo>();
        record->reservedFlag = reserved == 0 ? 1 : 0;
        record->instanceNo = instance_no_;
        record->protocol = "websocket";
        record->sdkVersion = kLibraryVersion;
        record->libVersion = kLibraryVersion;
        record->appName = ApplicationName();
        std::lock_guard l(stat_mu_);
        stat_ = std::move(record);
    }
    StartStatClient(api_url_, user_id_, access_key_, access_secret_key_);
    scope.Commit();
    return 0;
}

int CQVDataControl::UnInit() {
    if (!state_.Move(LifeState::kReady, LifeState::kStopping)) return -1;
    WithRecord([](tallybox::CollectInfo& r) { r.endTime = NowMs(); });
    first_picture_ = false;
    ReportStat(true, kCollectEndPlay, 0, "", "");

    std::shared_ptr<ICorelinkNotic> notic;
    std::shared_ptr<gatepost::IGatepost> gp;
    std::shared_ptr<wirelane::IWSManagerInterface> manager;
    std::shared_ptr<wirelane::IWirelane> channel;
    {
        std::lock_guard l(ptr_mu_);
        notic.swap(notic_);
        gp.swap(gatepost_);
        manager.swap(manager_);
        channel.swap(channel_);
    }
    if (channel && manager) manager->DelWirelane(channel);
    channel.reset();
    if (manager) manager->Stop();
    if (gp) gp->UnInit();
    started_ = false;
    {
        std::lock_guard l(session_mu_);
        session_id_.clear();
        answer_.reset();
        current_isp_ = QV_ISP_DEFAULT;
    }

    int id;
    {
        std::lock_guard l(stat_mu_);
        id = collect_id_;
        collect_id_ = 0;
    }
    if (id > 0) {
        auto collector = tallybox::ITallybox::GetCollectInstance(false);
        if (!collector || collector->DeleteInstanceInfo(id) == -1)
            SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "DeleteInstanceInfo failed");
    }
    state_.Set(LifeState::kIdle);
    return 0;
}

// ---- helpers ------------------------------------------------------------------------

std::shared_ptr<ICorelinkNotic> CQVDataControl::Upward() {
    if (!Ready()) return nullptr;
    std::lock_guard l(ptr_mu_);
    return notic_;
}

std::shared_ptr<wirelane::IWirelane> CQVDataControl::Channel() {
    std::lock_guard l(ptr_mu_);
    return channel_;
}

std::shared_ptr<wirelane::IWirelane> CQVDataControl::ConnectedChannel() {
    std::lock_guard l(ptr_mu_);
    if (!channel_) connected_early_ = true;
    return channel_;
}

std::shared_ptr<wirelane::IWirelane> CQVDataControl::SendChannel() {
    if (!Ready() || !started_) return nullptr;
    return Channel();
}

void CQVDataControl::CloseChannel() {
    std::shared_ptr<wirelane::IWirelane> channel;
    std::shared_ptr<wirelane::IWSManagerInterface> manager;
    {
        std::lock_guard l(ptr_mu_);
        channel.swap(channel_);
        manager = manager_;
        connected_early_ = false;
    }
    if (channel && manager) manager->DelWirelane(channel);
}

void CQVDataControl::RaiseStatus(int code, const char* msg) {
    if (auto notic = Upward()) notic->OnStatusNotic(code, msg ? msg : "");
}

namespace {

// Whether a request of a session got an answer tells the statistics client whether the
// service is there.
void TellStatClient(int result) {
    if (result == 0)
        StatServiceAnswered();
    else
        StatServiceUnreachable();
}

}  // namespace

void CQVDataControl::RequestFailed(int code, const char* text1) {
    RaiseStatus(code, StatusText(code));
    ReportStat(false, kCollectSdkError, code, text1, "");
}

template <class Fn>
void CQVDataControl::WithRecord(Fn&& fn) {
    std::lock_guard l(stat_mu_);
    if (stat_) fn(*stat_);
}

int CQVDataControl::OpenChannel(const std::string& domain, int port, bool* connectedEarly) {
    std::shared_ptr<wirelane::IWirelane> channel;
    std::shared_ptr<wirelane::IWSManagerInterface> manager;
    {
        std::lock_guard l(ptr_mu_);
        if (channel_) return 0;
        manager = manager_;
    }
    if (manager && UsableDomain(domain) && port >= 1 && port <= 65535) {
        const std::string url =
            std::string(system_->secure ? "wss://" : "ws://") + domain + ":" + std::to_string(port);
        wirelane::WSSessionInfo session{};
        {
            std::lock_guard l(session_mu_);
            CopyText(session.sessionId, session_id_);
        }
        CopyText(session.instanceNo, instance_no_);
        CopyText(session.sdkVersion, kLibraryVersion);
        session.clientType = 3;
        session.reserved = reserved_;
        session.connectType = 2;
        session.time = 0;
        wirelane::WSVideoParam video{};
        {
            std::lock_guard l(video_mu_);
            video.format = video_->format;
            video.width = video_->width;
            video.height = video_->height;
            video.fps = video_->fps;
            video.bitrate = video_->bitrate;
        }
        const wirelane::WSAudioParam audio{1, 48000, 2};
        const wirelane::WSSystemParam sys{system_->reconnect, system_->wsConnectTimeoutMs,
                                          system_->reconnectIntervalMs, system_->secure};
        channel = manager->AddWirelane(user_id_.c_str(), url.c_str(), &session, &video, &audio, &sys,
                                       std::static_pointer_cast<wirelane::IWirelaneNotic>(shared_from_this()),
                                       nullptr);
    }
    if (!channel) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]Init WS failed;Error code [%d]", instance_no_.c_str(),
                   QV_WS_INIT_FAILED);
        return -1;
    }
    bool keep;
    bool connected;
    {
        std::lock_guard l(ptr_mu_);
        // UnInit may have run meanwhile: then the new channel must not outlive it.
        keep = Ready() && !channel_;
        if (keep) channel_ = channel;
        connected = keep && std::exchange(connected_early_, false);
    }
    if (!keep) manager->DelWirelane(channel);
    if (connected) {
        channel->SendInputModeReq(input_mode_);
        if (connectedEarly) *connectedEarly = true;
    }
    return keep ? 0 : -1;
}

void CQVDataControl::TellCollector(const std::string& sessionId) {
    auto collector = tallybox::ITallybox::GetCollectInstance(false);
    if (!collector) return;
    int id;
    int flag;
    {
        std::lock_guard l(stat_mu_);
        id = collect_id_;
        flag = stat_ ? stat_->reservedFlag : 0;
    }
    if (id > 0) {
        if (collector->UpdateInstanceSessionId(id, sessionId.c_str()) == -1)
            SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "UpdataInstanceSessionId failed");
        return;
    }
    int newId = 0;
    if (collector->InsertInstanceInfo(newId, instance_no_.c_str(), sessionId.c_str(), flag, "websocket") == -1) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "InsertInstanceInfo failed");
        return;
    }
    std::lock_guard l(stat_mu_);
    collect_id_ = newId;
}

// ---- statistics ---------------------------------------------------------------------

int CQVDataControl::ReportStat(bool ok, int collectType, int errorCode, const char* text1, const char* text2) {
    std::shared_ptr<tallybox::CollectInfo> copy;
    {
        std::lock_guard l(stat_mu_);
        if (!stat_) return -1;
        copy = std::make_shared<tallybox::CollectInfo>(*stat_);
    }
    copy->result = ok ? 1 : 0;
    copy->collectType = collectType;
    copy->errorCode = errorCode == 0 ? "" : std::to_string(errorCode);
    copy->text1 = text1 ? text1 : "";
    copy->text2 = text2 ? text2 : "";
    copy->reportTime = NowMs();
    auto collector = tallybox::ITallybox::GetCollectInstance(false);
    if (!collector) return -1;
    return collector->ReportInstanceInfo(std::move(copy));
}

int CQVDataControl::SetSdkVersion(const char* version) {
    if (version == nullptr) return -1;
    std::lock_guard l(stat_mu_);
    if (!stat_) stat_ = std::make_shared<tallybox::CollectInfo>();
    stat_->sdkVersion = version;
    return 0;
}

// ---- phone connection, lines, refresh -------------------------------------------------

int CQVDataControl::GetPhoneConnect() {
    if (!Ready()) return -1;
    std::shared_ptr<gatepost::IGatepost> gp;
    {
        std::lock_guard l(ptr_mu_);
        gp = gatepost_;
    }
    if (!gp || started_.exchange(true)) return -1;
    if (gp->GetPhoneConnect(instance_no_.c_str(), "", "", nullptr) != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "GetPhoneConnect failed");
        started_ = false;
        return -1;
    }
    return 0;
}

void CQVDataControl::OnPhoneConnectRsp(int result, int httpCode, std::shared_ptr<gatepost::PhoneConnectRsp> rsp,
                                       const char*, void*) {
    if (!Ready()) return;
    const std::string text1 = rsp ? rsp->requestPath : "";
    const char* instance = instance_no_.c_str();
    // An answer with code 0 that could not be read in full carries no session: it
    // failed like a request that got no answer.
    const bool unreadable =
        rsp && rsp->code == 0 && (rsp->sessionId.empty() || rsp->streamInfo.webSocketDomain.empty());
    // The statistics of a failure to reach the service wait until it answers again.
    TellStatClient(result);
    if (result != 0 || !rsp || (httpCode == 200 && unreadable)) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]GetPhoneConnect failed; Error code [%d]", instance,
                   QV_HTTP_PHONE_CONNECT_FAILED);
        RequestFailed(QV_HTTP_PHONE_CONNECT_FAILED, text1.c_str());
        return;
    }
    if (httpCode != 200) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]GetPhoneConnect get http code [%d]; Error code[%d]", instance,
                   httpCode, QV_HTTP_PHONE_CONNECT_NOT_200);
        RequestFailed(QV_HTTP_PHONE_CONNECT_NOT_200, text1.c_str());
        return;
    }
    if (rsp->code != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]GetPhoneConnect get http code [%d][%s]", instance, rsp->code,
                   rsp->msg.c_str());
        CloseChannel();
        ReportStat(false, kCollectApiError, rsp->code, text1.c_str(), "");
        RaiseStatus(rsp->code, rsp->msg.c_str());
        return;
    }
    {
        // Stored before the channel opens: once it connects, the caller may change lines.
        std::lock_guard l(session_mu_);
        session_id_ = rsp->sessionId;
        answer_ = *rsp;
    }
    int opened;
    bool connectedEarly = false;
    {
        std::lock_guard l(channel_mu_);
        opened = OpenChannel(rsp->streamInfo.webSocketDomain, rsp->streamInfo.webSocketPort, &connectedEarly);
    }
    if (opened != 0) RequestFailed(QV_WS_INIT_FAILED, "");
    if (connectedEarly) RaiseStatus(QV_SUCCESS, StatusText(QV_SUCCESS));
    WithRecord([&](tallybox::CollectInfo& r) {
        r.sessionId = rsp->sessionId;
        r.wsDomain = rsp->streamInfo.webSocketDomain;
        r.wsPort = std::to_string(rsp->streamInfo.webSocketPort);
    });
    TellCollector(rsp->sessionId);

    std::vector<QvIspInfo> lines;
    lines.reserve(rsp->subStreamInfoList.size());
    for (const auto& line : rsp->subStreamInfoList) lines.push_back({line.ispCode, line.label.c_str()});
    if (auto notic = Upward()) notic->OnIspListNotic(lines.data(), static_cast<int>(lines.size()));
}

int CQVDataControl::ChangeIsp(int ispCode) {
    if (!Ready() || !started_) return -1;
    std::string domain;
    int port = 0;
    {
        std::lock_guard l(session_mu_);
        if (ispCode == current_isp_) return 0;
        if (!answer_) {
            SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "Can not find ispInfo with IspCode[%d]", ispCode);
            return -1;
        }
        if (ispCode == QV_ISP_DEFAULT) {
            domain = answer_->streamInfo.webSocketDomain;
            port = answer_->streamInfo.webSocketPort;
            current_isp_ = ispCode;
            SKYSDK_LOG("[CORELINK]", skysdk::kLogInfo, "Change Isp [%d][DEFAULT]", ispCode);
        } else {
            bool found = false;
            for (const auto& line : answer_->subStreamInfoList) {
                if (line.ispCode != ispCode) continue;
                domain = line.webSocketDomain;
                port = line.webSocketPort;
                current_isp_ = ispCode;
                found = true;
                SKYSDK_LOG("[CORELINK]", skysdk::kLogInfo, "Change Isp [%d][%s]", ispCode, line.label.c_str());
            }
            if (!found) {
                SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "Can not find ispInfo with IspCode[%d]", ispCode);
                return -1;
            }
        }
    }
    int opened;
    bool connectedEarly = false;
    {
        std::lock_guard l(channel_mu_);
        CloseChannel();
        opened = OpenChannel(domain, port, &connectedEarly);
    }
    if (opened != 0) RequestFailed(QV_WS_INIT_FAILED, "");
    if (connectedEarly) RaiseStatus(QV_SUCCESS, StatusText(QV_SUCCESS));
    return opened;
}

void CQVDataControl::OnRefreshSessionRsp(int result, int httpCode, std::shared_ptr<gatepost::RefreshSessionRsp> rsp,
                                         const char*, void*) {
    if (!Ready()) return;
    const std::string text1 = rsp ? rsp->requestPath : "";
    const char* instance = instance_no_.c_str();
    const bool unreadable = rsp && rsp->code == 0 && rsp->sessionId.empty();
    TellStatClient(result);
    // A session that cannot be refreshed cannot authenticate again: its channel would
    // only keep reconnecting, so every failure closes it.
    if (result != 0 || !rsp || (httpCode == 200 && unreadable)) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]OnRefreshSessionRsp failed; Error code [%d]", instance,
                   QV_HTTP_REFRESH_SESSION_FAILED);
        CloseChannel();
        RequestFailed(QV_HTTP_REFRESH_SESSION_FAILED, text1.c_str());
        return;
    }
    if (httpCode != 200) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]OnRefreshSessionRsp get http code [%d]; Error code [%d]",
                   instance, httpCode, QV_HTTP_REFRESH_SESSION_NOT_200);
        CloseChannel();
        RequestFailed(QV_HTTP_REFRESH_SESSION_NOT_200, text1.c_str());
        return;
    }
    if (rsp->code != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]OnRefreshSessionRsp get http code [%d][%s]", instance,
                   rsp->code, rsp->msg.c_str());
        CloseChannel();
        ReportStat(false, kCollectApiError, rsp->code, text1.c_str(), "");
        RaiseStatus(rsp->code, rsp->msg.c_str());
        return;
    }
    {
        std::lock_guard l(session_mu_);
        session_id_ = rsp->sessionId;
    }
    if (auto channel = Channel()) channel->UpdateSessionId(rsp->sessionId.c_str());
    WithRecord([&](tallybox::CollectInfo& r) { r.sessionId = rsp->sessionId; });
    TellCollector(rsp->sessionId);
}

// ---- channel events -----------------------------------------------------------------

void CQVDataControl::OnConnectStatus(int status, void*) {
    if (!Ready()) return;
    const char* instance = instance_no_.c_str();
    switch (status) {
        case 0:
            WithRecord([](tallybox::CollectInfo& r) {
                r.disconnectedTime = NowMs();
                r.connected = 0;
            });
            first_picture_ = false;
            SKYSDK_LOG("[CORELINK]", skysdk::kLogTrace, "[%s] Connect disconnected;Error code [%d]", instance,
                       QV_WS_DISCONNECT);
            ReportStat(false, kCollectConnectError, QV_WS_DISCONNECT, "", "");
            RaiseStatus(QV_WS_DISCONNECT, StatusText(QV_WS_DISCONNECT));
            break;
        case 1:
            WithRecord([](tallybox::CollectInfo& r) {
                ++r.reconnectCount;
                r.connectingTime = NowMs();
            });
            SKYSDK_LOG("[CORELINK]", skysdk::kLogTrace, "[%s] Connect connecting;Error code [%d]", instance,
                       QV_WS_CONNECTING);
            ReportStat(false, kCollectReconnect, QV_WS_CONNECTING, "", "");
            RaiseStatus(QV_WS_CONNECTING, StatusText(QV_WS_CONNECTING));
            break;
        case 2:
            WithRecord([](tallybox::CollectInfo& r) {
                r.connectedTime = NowMs();
                r.connected = 1;
            });
            {
                auto channel = ConnectedChannel();
                if (channel) channel->SendInputModeReq(input_mode_);
                SKYSDK_LOG("[CORELINK]", skysdk::kLogTrace, "[%s] Connect connected;Error code [%d]", instance,
                           QV_SUCCESS);
                ReportStat(true, kCollectReconnect, QV_SUCCESS, "", "");
                if (channel) RaiseStatus(QV_SUCCESS, StatusText(QV_SUCCESS));
                break;
            }
        default:
            break;
    }
}

void CQVDataControl::OnPlayRes(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height,
                               int aCodec, int samplerate, int channel, void*) {
    if (!Ready()) return;
    WithRecord([](tallybox::CollectInfo& r) { r.playTime = NowMs(); });
    ReportStat(true, kCollectStartPlay, 0, "", "");
    if (auto notic = Upward())
        notic->OnPlayResNotic(code, msg, vCodec, bitrate, fps, width, height, aCodec, samplerate, channel);
}

void CQVDataControl::OnMsgTransRes(int code, const char* service, const char* msg, void*) {
    if (auto notic = Upward()) notic->OnMsgTransResNotic(code, service, msg);
}

void CQVDataControl::OnMsgTransReq(const char* service, const char* msg, void*) {
    if (auto notic = Upward()) notic->OnMsgTransReqNotic(service, msg);
    // The phone waits for an answer whatever the caller made of the request.
    if (auto channel = Channel(); channel && Ready()) channel->SendMsgTransRes(service, 0);
}

void CQVDataControl::OnOutSensor(int type, bool status, void*) {
    if (auto notic = Upward()) notic->OnSensorNotic(type, status);
}

void CQVDataControl::OnOutCopy(const char* data, void*) {
    if (auto notic = Upward()) notic->OnCopyNotic(data);
}

void CQVDataControl::OnOutScreen(int rotation, int fps, int bitrate, int width, int height, void*) {
    if (auto notic = Upward()) notic->OnScreenNotic(rotation, fps, bitrate, width, height);
}

void CQVDataControl::OnAvPlayRes(int code, const char* msg, void*) {
    if (auto notic = Upward()) notic->OnAvPlayResNotic(code, msg);
}

void CQVDataControl::OnAvConfRes(int code, const char* msg, int fps, int bitrate, int width, int height, void*) {
    if (!Ready()) return;
    if (code == 0) {
        // The phone now streams this: the next channel asks for it.
        std::lock_guard l(video_mu_);
        video_->fps = static_cast<uint16_t>(fps);
        video_->bitrate = bitrate;
        video_->width = static_cast<uint16_t>(width);
        video_->height = static_cast<uint16_t>(height);
    }
    if (auto notic = Upward()) notic->OnAvConfResNotic(code, msg, fps, bitrate, width, height);
}

void CQVDataControl::OnOutMic(bool status, int samples, void*) {
    if (auto notic = Upward()) notic->OnMicNotic(status, samples);
}

void CQVDataControl::OnOutCamera(int type, bool status, int width, int height, void*) {
    if (auto notic = Upward()) notic->OnCameraNotic(type, status, width, height);
}

void CQVDataControl::OnDelay(int delayMs, void*) {
    if (auto notic = Upward()) notic->OnDelayNotic(delayMs);
}

void CQVDataControl::OnError(int code, const char* msg, void*) {
    if (!Ready()) return;
    if (code == QV_SESSION_EXPIRED) {
        // The channel keeps reconnecting; the refreshed id is used by its next attempt.
        std::shared_ptr<gatepost::IGatepost> gp;
        {
            std::lock_guard l(ptr_mu_);
            gp = gatepost_;
        }
        std::string sessionId;
        {
            std::lock_guard l(session_mu_);
            sessionId = session_id_;
        }
        if (gp && gp->RefreshSession(sessionId.c_str(), "", nullptr) != 0)
            SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s]RefreshSession failed", instance_no_.c_str());
        return;
    }
    ReportStat(false, kCollectApiError, code, "", "");
    auto notic = Upward();
    if (!notic) return;
    if (code == QV_SERVER_ERROR) {
        notic->OnServerErrorNotic(code, msg ? msg : "");
        return;
    }
    SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "[%s] Get error code [%d]", instance_no_.c_str(), code);
    notic->OnStatusNotic(code, msg ? msg : "");
}

void CQVDataControl::OnVideoData(int64_t first, int64_t second, const char* data, int length, void*) {
    if (!Ready()) return;
    if (!first_picture_) {
        bool counted = false;
        {
            std::lock_guard l(stat_mu_);
            if (!first_picture_ && stat_) {
                first_picture_ = true;
                stat_->firstFrameTime = NowMs();
                counted = true;
            }
        }
        if (counted) ReportStat(true, kCollectFirstFrame, 0, "", "");
    }
    if (auto notic = Upward()) notic->OnVideoNotic(first, second, data, length);
}

void CQVDataControl::OnAudioData(const char* data, int length, void*) {
    if (auto notic = Upward()) notic->OnAudioNotic(data, length);
}

void CQVDataControl::OnCursor(bool show, void*) {
    if (auto notic = Upward()) notic->OnCursorNotic(show);
}

void CQVDataControl::OnSetRotationRes(int code, void*) {
    if (auto notic = Upward()) notic->OnSetRotationResNotic(code);
}

}  // namespace corelink
