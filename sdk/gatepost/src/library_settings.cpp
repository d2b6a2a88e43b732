#include "library_settings.h"

#include <atomic>
#include <mutex>

#include "base/trust_store.h"

namespace gatepost {

namespace {

struct ProcessState {
    std::mutex mu;
    StatKeyPair stat_keys;
    bool stat_keys_set = false;
    std::string stat_base_url;
    std::string ca_path = base::SystemCaBundle();
};

// Never destroyed: client objects may still run on their transport threads while
// static objects are torn down at exit.
ProcessState& State() {
    static auto* state = new ProcessState;
    return *state;
}

}  // namespace

std::string UnpadStatSecret(const std::string& padded) {
    if (padded.size() >= 8) return padded.substr(3, padded.size() - 8);
    if (padded.size() >= 3) return padded.substr(3);
    return {};
}

StatKeyPair StatKeys() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    return s.stat_keys;
}

bool OfferStatKeys(const std::string& accessKey, const std::string& paddedSecret) {
    StatKeyPair offer{accessKey, UnpadStatSecret(paddedSecret)};
    // An offer without a usable secret would leave statistics unsigned for the rest
    // of the process, so it does not use up the one-time offer.
    if (!offer.Complete()) return false;
    auto& s = State();
    std::lock_guard lock(s.mu);
    if (s.stat_keys_set) return false;
    s.stat_keys = std::move(offer);
    s.stat_keys_set = true;
    return true;
}

std::string StatBaseUrl() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    return s.stat_base_url;
}

void SetStatBaseUrlSetting(const std::string& url) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    s.stat_base_url = url;
}

std::string CaPath() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    return s.ca_path;
}

void SetCaPathSetting(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    s.ca_path = path.empty() ? base::SystemCaBundle() : path;
}

void ResetStatKeysForTesting() { ForgetStatKeys(); }

void ForgetStatKeys() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    s.stat_keys = {};
    s.stat_keys_set = false;
}

namespace {
std::atomic<void (*)()> g_queueGate{nullptr};
}  // namespace

void SetQueueGateForTesting(void (*gate)()) { g_queueGate = gate; }

void RunQueueGateForTesting() {
    if (auto gate = g_queueGate.load()) gate();
}

}  // namespace gatepost
