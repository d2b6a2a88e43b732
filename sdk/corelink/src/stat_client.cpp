#include "stat_client.h"

#include <cstdlib>
#include <mutex>

#include "gatepost/gatepost.h"
#include "library_settings.h"
#include "skysdk/log.h"

namespace corelink {

namespace {

// Reports made before the statistics key pair arrived; the oldest go first when full.
constexpr size_t kMaxPending = 64;

struct ClientSlot {
    std::mutex mu;
    std::shared_ptr<StatClient> client;
    bool tried = false;
};

ClientSlot& Slot() {
    static auto* slot = new ClientSlot;
    return *slot;
}

}  // namespace

StatClient::StatClient(std::shared_ptr<gatepost::IGatepost> client) : client_(std::move(client)) {}

int StatClient::Start(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                      const std::string& secret) {
    int result = client_->Init(apiUrl.c_str(), userId.c_str(), accessKey.c_str(), secret.c_str(), kLibraryVersion,
                               shared_from_this(), 5000, 5000, true);
    if (result != 0) return result;
    client_->GetStatMessageSecurityToken("", nullptr);
    return 0;
}

void StatClient::Stop() { client_->UnInit(); }

void StatClient::Deliver(gatepost::MessageCollect message) {
    std::lock_guard l(mu_);
    if (pending_.empty() && client_->StatMessageCollect(message, "", nullptr) == 0) return;
    Keep(std::move(message));
}

void StatClient::OnSecurityTokenRsp(int result, int httpCode, std::shared_ptr<gatepost::SecurityTokenRsp> rsp,
                                    const char*, void*) {
    if (result != 0 || httpCode != 200 || !rsp || rsp->code != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "stat key pair not received [%d][%d]", result, httpCode);
        return;
    }
    std::lock_guard l(mu_);
    std::deque<gatepost::MessageCollect> waiting;
    waiting.swap(pending_);
    for (auto& message : waiting) {
        if (client_->StatMessageCollect(message, "", nullptr) != 0) Keep(std::move(message));
    }
}

void StatClient::Keep(gatepost::MessageCollect message) {
    if (pending_.size() >= kMaxPending) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogWarning, "stat report dropped: collect type [%d]",
                   static_cast<int>(pending_.front().collectType));
        pending_.pop_front();
    }
    pending_.push_back(std::move(message));
}

gatepost::MessageCollect ToMessageCollect(const tallybox::CollectInfo& info, const std::string& sdkType) {
    gatepost::MessageCollect m;
    m.metricType = info.result == 1 ? gatepost::MetricType::STAT_INFO : gatepost::MetricType::ERROR_INFO;
    m.collectType = static_cast<gatepost::CollectType>(info.collectType);
    m.businessType = gatepost::BusinessType::CLOUD_PHONE;
    m.collectTime = info.reportTime;
    m.sessionId = info.sessionId;
    m.instanceNo = info.instanceNo;
    m.protocolType = info.protocol;
    m.controlIp = info.wsDomain;
    m.port = info.wsPort;
    m.errorCode = info.errorCode;
    m.sdkType = sdkType;
    m.sdkVersion1 = info.sdkVersion;
    m.sdkVersion2 = info.libVersion;
    m.startPlayTime = info.playTime;
    m.firstFrameTime = info.firstFrameTime;
    m.endPlayTime = info.endTime;
    m.reconnectCount = info.reconnectCount;
    m.reconnectStartTime = info.connectingTime;
    m.reconnectFailTime = info.disconnectedTime;
    m.reconnectSuccessTime = info.connectedTime;
    m.reconnectResult = info.connected;
    m.requestUrl = info.text1;
    m.responseBody = info.text2;
    m.appName = info.appName;
    return m;
}

void StartStatClient(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                     const std::string& accessSecretKey) {
    auto& slot = Slot();
    std::lock_guard l(slot.mu);
    if (slot.tried) return;
    slot.tried = true;
    std::string base = StatBaseUrl();
    gatepost::IGatepost::SetStatBaseUrl(base.empty() ? apiUrl.c_str() : base.c_str());
    auto client = std::make_shared<StatClient>(gatepost::IGatepost::Create());
    if (client->Start(apiUrl, userId, accessKey, accessSecretKey) != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "stat client start failed");
        client->Stop();
        return;
    }
    slot.client = client;
    // Its thread is joined when the process exits, before the static objects made before it
    // are destroyed (it would otherwise run until the library unloads, after them).
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(StopStatClient); });
    // The collector takes one delivery for the process: it hands each report to whichever
    // client runs then, so a client started after a stop gets them too.
    tallybox::ITallybox::SetDelivery([](const tallybox::CollectInfo& info, const std::string& sdkType) {
        std::shared_ptr<StatClient> current;
        {
            auto& slot = Slot();
            std::lock_guard l(slot.mu);
            current = slot.client;
        }
        if (current) current->Deliver(ToMessageCollect(info, sdkType));
    });
}

void StopStatClient() {
    std::shared_ptr<StatClient> client;
    {
        auto& slot = Slot();
        std::lock_guard l(slot.mu);
        client = std::move(slot.client);
        slot.tried = false;
    }
    if (client) client->Stop();
}

}  // namespace corelink
