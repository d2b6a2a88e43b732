#include "streaming/sw_player.h"

#include "streaming/sw_data_source.h"
#include "streaming/sw_display.h"
#include "streaming/sw_engine.h"
#include "streaming/sw_listener.h"

SWPlayer::SWPlayer() : core_(std::make_shared<swdetail::PlayerCore>(swdetail::Engine::Get().NewPlayerId())) {
    swdetail::Engine::Get().AddPlayer(core_);
}

SWPlayer::~SWPlayer() {
    stop();
    swdetail::Engine::Get().RemovePlayer(core_.get());
}

int SWPlayer::getId() const { return core_->id; }

int SWPlayer::setDisplay(VideoDisplayWinBase* display) { return changeDisplay(display); }

int SWPlayer::changeDisplay(VideoDisplayWinBase* display) {
    if (!core_->SwapDisplay(display)) swdetail::Engine::Get().CountRuleBreak("a display changed");
    return 0;
}

int SWPlayer::setDataSource(std::shared_ptr<SWDataSource> source) {
    std::lock_guard lock(sourceMutex_);
    source_ = std::move(source);
    return 0;
}

std::shared_ptr<SWDataSource> SWPlayer::getDataSource() const {
    std::lock_guard lock(sourceMutex_);
    return source_;
}

int SWPlayer::start() {
    const std::shared_ptr<SWDataSource> source = getDataSource();
    if (!source) return -1;
    auto& engine = swdetail::Engine::Get();
    VideoDisplayWinBase* display = nullptr;
    {
        std::lock_guard lock(core_->mutex);
        core_->source = source;
        core_->started = true;
        core_->nextFrameMs = 0;
        core_->nextStatisticsMs = 0;
        display = core_->display;
    }
    if (display != nullptr) display->bindSource(source);
    engine.CountStart();
    engine.Log(core_->id, "start()");
    if (!engine.scripted()) {
        engine.PostToListener([core = source->core()] {
            core->Notify([](SWDataSourceListener& l) { l.onConnected(); });
            core->Notify([](SWDataSourceListener& l) { l.onPlayStarted(); });
        });
        engine.EnsureRenderThread();
        engine.WakeRender();
    }
    return 0;
}

int SWPlayer::stop() {
    std::shared_ptr<SWDataSource> source;
    VideoDisplayWinBase* display = nullptr;
    bool wasStarted = false;
    {
        std::lock_guard lock(core_->mutex);
        wasStarted = core_->started;
        core_->started = false;
        source = std::move(core_->source);
        display = core_->display;
    }
    auto& engine = swdetail::Engine::Get();
    // Wait for a picture being written into the display to finish, then take the display
    // away from the render thread for good; a later start or display change opens it again.
    const bool cleanDisplay = core_->SwapDisplay(display);
    if (!wasStarted) return 0;
    engine.Log(core_->id, "player.stop()");
    if (display != nullptr && source) display->unbindSource(source.get());
    const bool cleanListener = !source || source->core()->CloseListener();
    if (!cleanDisplay || !cleanListener) engine.CountRuleBreak("a player stopped");
    return 0;
}
