#include "stat_client.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "gatepost/gatepost.h"
#include "library_settings.h"
#include "skysdk/log.h"

namespace corelink {

namespace {

// Reports made before the statistics key pair arrived; the oldest go first when full.
constexpr size_t kMaxPending = 64;

// How long a client that hands over to another account's may take to deliver what it holds.
constexpr auto kHandOverLimit = std::chrono::seconds(3);

struct ClientSlot {
    std::mutex mu;
    std::shared_ptr<StatClient> client;
    bool tried = false;             // a client was started since the last stop
    bool started = false;           // any client was started in this process
    std::string userId, accessKey;  // the account the last client was started for
    std::string statUrl;            // and the statistics service's address it reported to
    // Held through a whole start or stop, so that a hand-over is not run twice at once.
    std::mutex changeMu;
};

ClientSlot& Slot() {
    static auto* slot = new ClientSlot;
    return *slot;
}

}  // namespace

StatClient::StatClient(std::shared_ptr<gatepost::IGatepost> client, std::function<bool()> hasKeyPair)
    : client_(std::move(client)), hasKeyPair_(std::move(hasKeyPair)) {
    if (!hasKeyPair_) hasKeyPair_ = [] { return gatepost::IGatepost::HasStatMessageSecurityToken(); };
}

int StatClient::Start(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                      const std::string& secret) {
    int result = client_->Init(apiUrl.c_str(), userId.c_str(), accessKey.c_str(), secret.c_str(), kLibraryVersion,
                               shared_from_this(), 5000, 5000, true);
    if (result != 0) return result;
    std::lock_guard l(mu_);
    // Known already (a start after a stop keeps it): nothing is asked and no answer comes.
    asking_ = !hasKeyPair_() && client_->GetStatMessageSecurityToken("", nullptr) == 0;
    return 0;
}

void StatClient::Stop() { client_->UnInit(); }

void StatClient::Deliver(gatepost::MessageCollect message) {
    std::lock_guard l(mu_);
    Numbered numbered{nextNumber_++, std::move(message)};
    if (!pending_.empty()) {
        Keep(std::move(numbered));
        AskKeyPair();
        return;
    }
    Queue(std::move(numbered));
    SendQueued();
}

void StatClient::Queue(Numbered message) {
    if (queued_.size() >= kMaxQueued) {
        // While the service is down every drop is of the same kind: the first one is told,
        // the count once it is back.
        if (!unreachable_ || droppedWhileDown_ == 0)
            SKYSDK_LOG("[CORELINK]", skysdk::kLogWarning, "stat report dropped: collect type [%d]",
                       static_cast<int>(queued_.front().message.collectType));
        if (unreachable_) ++droppedWhileDown_;
        queued_.pop_front();
    }
    // A message that comes back after no answer goes before the later ones.
    auto at = std::upper_bound(queued_.begin(), queued_.end(), message.number,
                               [](std::uintptr_t number, const Numbered& m) { return number < m.number; });
    queued_.insert(at, std::move(message));
}

void StatClient::SendQueued() {
    if (!unreachable_ && droppedWhileDown_ > 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogWarning, "stat reports dropped while the service did not answer: %zu",
                   droppedWhileDown_);
        droppedWhileDown_ = 0;
    }
    while (!unreachable_ && static_cast<int>(out_.size()) < kInFlight && !queued_.empty() && pending_.empty()) {
        Numbered next = std::move(queued_.front());
        queued_.pop_front();
        if (client_->StatMessageCollect(next.message, "", reinterpret_cast<void*>(next.number)) == 0) {
            out_.emplace(next.number, std::move(next.message));
            continue;
        }
        if (!hasKeyPair_()) {
            // The request client asked for the pair itself (or an ask is out already).
            asking_ = true;
            Keep(std::move(next));
            continue;
        }
        SKYSDK_LOG("[CORELINK]", skysdk::kLogWarning, "stat report refused: collect type [%d]",
                   static_cast<int>(next.message.collectType));
    }
}

void StatClient::AskKeyPair() {
    if (asking_ || unreachable_ || pending_.empty() || hasKeyPair_()) return;
    asking_ = client_->GetStatMessageSecurityToken("", nullptr) == 0;
}

bool StatClient::Drain(std::chrono::milliseconds limit) {
    std::unique_lock l(mu_);
    return settled_.wait_for(l, limit, [this] { return out_.empty() && pending_.empty() && queued_.empty(); });
}

void StatClient::ServiceUnreachable() {
    std::lock_guard l(mu_);
    unreachable_ = true;
}

void StatClient::ServiceAnswered() {
    std::lock_guard l(mu_);
    if (!unreachable_) return;
    unreachable_ = false;
    AskKeyPair();
    SendQueued();
}

void StatClient::OnMessageCollectRsp(int result, int, std::shared_ptr<gatepost::MessageCollectRsp>, const char*,
                                     void* user) {
    std::lock_guard l(mu_);
    auto it = out_.find(reinterpret_cast<std::uintptr_t>(user));
    if (it != out_.end()) {
        Numbered message{it->first, std::move(it->second)};
        out_.erase(it);
        if (result != 0) {
            // No answer: the service is down or unreachable; the message waits with the
            // others until it answers.
            unreachable_ = true;
            Queue(std::move(message));
        }
    }
    if (result == 0) unreachable_ = false;
    SendQueued();
    settled_.notify_all();
}

void StatClient::OnSecurityTokenRsp(int result, int httpCode, std::shared_ptr<gatepost::SecurityTokenRsp> rsp,
                                    const char*, void*) {
    std::lock_guard l(mu_);
    asking_ = false;
    if (result != 0) unreachable_ = true;
    if (result != 0 || httpCode != 200 || !rsp || rsp->code != 0 || !hasKeyPair_()) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "stat key pair not received [%d][%d]", result, httpCode);
        return;
    }
    unreachable_ = false;
    // What waited for the key pair takes its place by the order of delivery: before what came
    // while it was sent.
    std::deque<Numbered> waiting;
    waiting.swap(pending_);
    for (Numbered& m : waiting) Queue(std::move(m));
    SendQueued();
    settled_.notify_all();
}

void StatClient::Keep(Numbered message) {
    if (pending_.size() >= kMaxPending) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogWarning, "stat report dropped: collect type [%d]",
                   static_cast<int>(pending_.front().message.collectType));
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
    std::lock_guard change(slot.changeMu);
    std::shared_ptr<StatClient> previous;
    bool otherAccount = false;
    const std::string setting = StatBaseUrl();
    const std::string statUrl = setting.empty() ? apiUrl : setting;
    {
        std::lock_guard l(slot.mu);
        // The key pair is the statistics service's for the account: another service's
        // would sign for what this one never handed out.
        const bool sameAccount = slot.userId == userId && slot.accessKey == accessKey && slot.statUrl == statUrl;
        if (slot.tried && sameAccount) return;
        // A start after a stop for the account and service before keeps the key pair it got.
        otherAccount = slot.started && !sameAccount;
        previous = slot.client;
    }
    if (previous) {
        // Another account: the running client stays the delivery while it hands in what it
        // holds, then goes with its account's keys, and so does the statistics key pair it got.
        if (!previous->Drain(kHandOverLimit))
            SKYSDK_LOG("[CORELINK]", skysdk::kLogWarning, "stat reports of the previous account not all delivered");
        {
            std::lock_guard l(slot.mu);
            slot.client.reset();
        }
        previous->Stop();
        previous.reset();
    }
    if (otherAccount) gatepost::IGatepost::ForgetStatMessageSecurityToken();
    std::lock_guard l(slot.mu);
    slot.tried = true;
    slot.started = true;
    slot.userId = userId;
    slot.accessKey = accessKey;
    slot.statUrl = statUrl;
    gatepost::IGatepost::SetStatBaseUrl(statUrl.c_str());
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
    auto& slot = Slot();
    std::lock_guard change(slot.changeMu);
    {
        std::lock_guard l(slot.mu);
        client = std::move(slot.client);
        slot.tried = false;
    }
    if (client) client->Stop();
}

namespace {

std::shared_ptr<StatClient> RunningClient() {
    auto& slot = Slot();
    std::lock_guard l(slot.mu);
    return slot.client;
}

}  // namespace

void StatServiceUnreachable() {
    if (auto client = RunningClient()) client->ServiceUnreachable();
}

void StatServiceAnswered() {
    if (auto client = RunningClient()) client->ServiceAnswered();
}

void ResetStatClientForTesting() {
    StopStatClient();
    auto& slot = Slot();
    {
        std::lock_guard change(slot.changeMu);
        std::lock_guard l(slot.mu);
        slot.started = false;
        slot.userId.clear();
        slot.accessKey.clear();
        slot.statUrl.clear();
    }
    gatepost::IGatepost::ForgetStatMessageSecurityToken();
}

}  // namespace corelink
