#include "streaming/sw_test_controller.h"

#include "streaming/sw_display.h"
#include "streaming/sw_engine.h"

SWTestController& SWTestController::Get() {
    static SWTestController controller;
    return controller;
}

void SWTestController::SetScripted(bool scripted) { swdetail::Engine::Get().SetScripted(scripted); }

std::vector<std::string> SWTestController::CallLog(int playerId) const {
    return swdetail::Engine::Get().LogOf(playerId);
}

std::vector<std::string> SWTestController::CallLog(const std::string& instanceCode) const {
    return CallLog(PlayerIdOf(instanceCode));
}

void SWTestController::ClearLogs() {
    auto& engine = swdetail::Engine::Get();
    const bool scripted = engine.scripted();
    engine.SetScripted(scripted);
}

int SWTestController::PlayerIdOf(const std::string& instanceCode) const {
    return swdetail::Engine::Get().PlayerIdOf(instanceCode);
}

void SWTestController::SetScreenRotation(int playerId, int rotation) {
    if (auto source = swdetail::Engine::Get().SourceOf(playerId)) {
        std::lock_guard lock(source->mutex);
        source->scriptedRotation = rotation;
    }
}

void SWTestController::SetVideoLevelResult(int playerId, int result, VideoLevel level) {
    if (auto source = swdetail::Engine::Get().SourceOf(playerId)) {
        std::lock_guard lock(source->mutex);
        source->scriptedLevelResult = result;
        source->scriptedLevel = level;
    }
}

bool SWTestController::Raise(int playerId, const std::function<void(SWDataSourceListener&)>& callback, Thread thread) {
    auto& engine = swdetail::Engine::Get();
    const auto source = engine.SourceOf(playerId);
    if (!source) return false;
    if (thread == Thread::kCaller) return source->Notify(callback);
    bool ran = false;
    engine.RunOnListener([&] { ran = source->Notify(callback); });
    return ran;
}

bool SWTestController::DeliverPicture(int playerId, int width, int height, uint32_t argb) {
    const auto player = swdetail::Engine::Get().PlayerOf(playerId);
    if (!player) return false;
    bool delivered = false;
    player->WithDisplay([&](VideoDisplayWinBase& display) {
        delivered = display.writeFrame(width, height, [&](uint32_t* pixels) {
            std::fill(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
        });
        if (delivered) display.onRenderer();
    });
    return delivered;
}

int SWTestController::PlayersAlive() const { return swdetail::Engine::Get().playersAlive(); }
int SWTestController::SourcesCreated() const { return swdetail::Engine::Get().sourcesCreated(); }
int SWTestController::Starts() const { return swdetail::Engine::Get().starts(); }
int SWTestController::RuleBreaks() const { return swdetail::Engine::Get().ruleBreaks(); }

void SWTestController::SetTimeMs(int64_t ms) { swdetail::Engine::Get().SetNowMs(ms, true); }
void SWTestController::ReleaseTime() { swdetail::Engine::Get().SetNowMs(0, false); }
