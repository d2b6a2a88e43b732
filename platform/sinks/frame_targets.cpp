#include "sinks/frame_targets.h"

#include <map>
#include <mutex>

namespace framesink {
namespace {

struct Registry {
    std::mutex mu;
    std::map<const void*, std::weak_ptr<IFrameTarget>> targets;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every sink, also at process exit
    return *registry;
}

}  // namespace

void RegisterFrameTarget(const void* window, const std::shared_ptr<IFrameTarget>& target) {
    Registry& r = TheRegistry();
    std::lock_guard l(r.mu);
    if (target) r.targets[window] = target;
    else r.targets.erase(window);
}

std::shared_ptr<IFrameTarget> FindFrameTarget(const void* window) {
    Registry& r = TheRegistry();
    std::lock_guard l(r.mu);
    const auto it = r.targets.find(window);
    if (it == r.targets.end()) return nullptr;
    auto target = it->second.lock();
    if (!target) r.targets.erase(it);
    return target;
}

}  // namespace framesink
