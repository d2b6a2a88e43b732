#include "library_settings.h"

#include <mutex>

#include "base/process_info.h"
#include "corelink/corelink.h"

namespace corelink {

namespace {

// Never destroyed: sessions may still run on lower libraries' threads at exit.
struct Settings {
    std::mutex mu;
    std::string api_base_url;
    std::string stat_base_url;
    GatepostFactory gatepost_factory;
    ManagerFactory manager_factory;
};

Settings& State() {
    static auto* settings = new Settings;
    return *settings;
}

}  // namespace

std::string ApiBaseUrl() {
    std::lock_guard l(State().mu);
    return State().api_base_url;
}

std::string StatBaseUrl() {
    std::lock_guard l(State().mu);
    return State().stat_base_url;
}

void ICorelink::SetApiBaseUrl(const char* url) {
    std::lock_guard l(State().mu);
    State().api_base_url = url ? url : "";
}

void ICorelink::SetStatBaseUrl(const char* url) {
    std::lock_guard l(State().mu);
    State().stat_base_url = url ? url : "";
}

void SetGatepostFactoryForTesting(GatepostFactory factory) {
    std::lock_guard l(State().mu);
    State().gatepost_factory = std::move(factory);
}

void SetManagerFactoryForTesting(ManagerFactory factory) {
    std::lock_guard l(State().mu);
    State().manager_factory = std::move(factory);
}

std::shared_ptr<gatepost::IGatepost> MakeGatepost() {
    GatepostFactory factory;
    {
        std::lock_guard l(State().mu);
        factory = State().gatepost_factory;
    }
    return factory ? factory() : gatepost::IGatepost::Create();
}

std::shared_ptr<wirelane::IWSManagerInterface> MakeManager() {
    ManagerFactory factory;
    {
        std::lock_guard l(State().mu);
        factory = State().manager_factory;
    }
    return factory ? factory() : wirelane::IWSManagerInterface::Create();
}

std::string FileNameOf(const std::string& path) {
    auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ApplicationName() { return FileNameOf(base::ExecutablePath()); }

}  // namespace corelink
