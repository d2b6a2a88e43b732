#include "tallybox/tallybox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace tallybox {

namespace {

struct InstanceRecord {
    std::string instanceNo;
    std::string sessionId;
    int flag = 0;
    std::string protocol;
};

// The process-wide part: the delivery function and the collector in use. Never
// destroyed: sessions may still report from their threads while statics are torn down.
struct ProcessState {
    std::mutex mu;
    ITallybox::Delivery delivery;
    std::shared_ptr<ITallybox> collector;
};

ProcessState& State();

class Collector final : public ITallybox {
public:
    int RegisterSdkType(const char* type) override {
        if (type == nullptr) return -1;
        std::lock_guard l(mu_);
        sdk_type_ = type;
        return 0;
    }

    int DeleteInstanceInfo(int id) override {
        std::lock_guard l(mu_);
        return instances_.erase(id) == 1 ? 0 : -1;
    }

    int InsertInstanceInfo(int& id, const char* instanceNo, const char* sessionId, int flag,
                           const char* protocol) override {
        if (instanceNo == nullptr || sessionId == nullptr || protocol == nullptr) return -1;
        std::lock_guard l(mu_);
        id = next_id_++;
        instances_[id] = {instanceNo, sessionId, flag, protocol};
        return 0;
    }

    int UpdateInstanceSessionId(int id, const char* sessionId) override {
        if (sessionId == nullptr) return -1;
        std::lock_guard l(mu_);
        auto it = instances_.find(id);
        if (it == instances_.end()) return -1;
        it->second.sessionId = sessionId;
        return 0;
    }

    int ReportInstanceInfo(std::shared_ptr<const CollectInfo> info) override {
        if (!info) return -1;
        Delivery delivery;
        {
            std::lock_guard l(State().mu);
            delivery = State().delivery;
        }
        std::string type;
        {
            std::lock_guard l(mu_);
            type = sdk_type_;
        }
        if (!delivery) return -1;
        delivery(*info, type);
        return 0;
    }

private:
    std::mutex mu_;
    int next_id_ = 1;
    std::map<int, InstanceRecord> instances_;
    std::string sdk_type_;
};

// Writes all of text; only async-signal-safe calls.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

ProcessState& State() {
    static auto* state = [] {
        auto* s = new ProcessState;
        s->collector = std::make_shared<Collector>();
        return s;
    }();
    return *state;
}

}  // namespace

std::shared_ptr<ITallybox> ITallybox::GetCollectInstance(bool renew) {
    auto& s = State();
    std::lock_guard l(s.mu);
    if (renew) s.collector = std::make_shared<Collector>();
    return s.collector;
}

void ITallybox::SetCollectInstanceForTesting(std::shared_ptr<ITallybox> collector) {
    auto& s = State();
    std::lock_guard l(s.mu);
    s.collector = std::move(collector);
}

bool ITallybox::SetDelivery(Delivery delivery) {
    auto& s = State();
    std::lock_guard l(s.mu);
    if (s.delivery || !delivery) return false;
    s.delivery = std::move(delivery);
    return true;
}

void ITallybox::CoreHappen(const char* dumpPath) {
    if (dumpPath == nullptr) return;
    char path[4096];
    static const char kSuffix[] = ".core";
    size_t length = ::strlen(dumpPath);
    if (length + sizeof kSuffix > sizeof path) return;
    ::memcpy(path, dumpPath, length);
    ::memcpy(path + length, kSuffix, sizeof kSuffix);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static const char kHead[] = "core happen: ";
    WriteAll(fd, kHead, sizeof kHead - 1);
    WriteAll(fd, dumpPath, length);
    WriteAll(fd, "\n", 1);
    ::close(fd);
}

}  // namespace tallybox
