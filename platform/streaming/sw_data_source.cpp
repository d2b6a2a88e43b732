#include "streaming/sw_data_source.h"

#include <cstdio>
#include <string>

#include "streaming/sw_engine.h"
#include "streaming/sw_listener.h"

namespace {

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

std::string Fmt(const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

SWDataSource::SWDataSource(int playerId, SWDataSourceListener* listener)
    : core_(std::make_shared<swdetail::SourceCore>(playerId, listener)) {
    swdetail::Engine::Get().AddSource(core_);
}

SWDataSource::~SWDataSource() {
    if (!core_->CloseListener()) swdetail::Engine::Get().CountRuleBreak("a data source deleted");
}

int SWDataSource::setLoginParams(const char* host, int port, int userId, const char* sessionId,
                                 const char* instanceCode, int p2p) {
    {
        std::lock_guard lock(core_->mutex);
        core_->instanceCode = Text(instanceCode);
    }
    swdetail::Engine::Get().Log(core_->playerId, "setLoginParams(" + Text(host) + "," + std::to_string(port) + "," +
                                                     std::to_string(userId) + "," + Text(sessionId) + "," +
                                                     Text(instanceCode) + "," + std::to_string(p2p) + ")");
    return 0;
}

int SWDataSource::setPlayParams(const char* url, int a, int b, int c, int d, int e, int f, int g, int h, int i, int j,
                                int playMode, int k) {
    swdetail::Engine::Get().Log(
        core_->playerId, "setPlayParams(\"" + Text(url) + "\"" +
                             Fmt(",%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", a, b, c, d, e, f, g, h, i, j, playMode, k));
    return 0;
}

int SWDataSource::setVideoLevel(int mode, int reserved1, int width, int height, int reserved2, int kbps, int fps) {
    {
        std::lock_guard lock(core_->mutex);
        core_->level = VideoLevel{mode, width, height, fps, kbps};
        core_->levelSet = true;
    }
    auto& engine = swdetail::Engine::Get();
    engine.Log(core_->playerId,
               Fmt("setVideoLevel(%d,%d,%d,%d,%d,%d,%d)", mode, reserved1, width, height, reserved2, kbps, fps));
    if (!engine.scripted()) {
        engine.PostToListener(
            [core = core_] { core->Notify([](SWDataSourceListener& l) { l.onVideoLevelChanged(); }); });
        engine.WakeRender();
    }
    return 0;
}

int SWDataSource::setBusinessType(int type) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("setBusinessType(%d)", type));
    return 0;
}

int SWDataSource::setReconnectable(bool on) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("setReconnectable(%d)", on ? 1 : 0));
    return 0;
}

int SWDataSource::setAutoControlVideoQuality(int on) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("setAutoControlVideoQuality(%d)", on));
    return 0;
}

int SWDataSource::setKeyboardParams(int what, int value) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("setKeyboardParams(%d,%d)", what, value));
    return 0;
}

int SWDataSource::sendTouchEvent(int action, int count, int* xs, int* ys, float* pressures) {
    if (count < 1 || count > 10 || xs == nullptr || ys == nullptr) return -1;
    {
        std::lock_guard lock(core_->mutex);
        core_->hasTouch = action != 1;
        core_->lastTouchX = xs[0];
        core_->lastTouchY = ys[0];
    }
    std::string line = Fmt("sendTouchEvent(%d,%d", action, count);
    for (int n = 0; n < count; ++n) {
        line += Fmt(",%d,%d,%g", xs[n], ys[n], pressures == nullptr ? 0.0 : static_cast<double>(pressures[n]));
    }
    swdetail::Engine::Get().Log(core_->playerId, line + ")");
    return 0;
}

int SWDataSource::sendKeyEvent(int action, int code) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("sendKeyEvent(%d,%d)", action, code));
    return 0;
}

int SWDataSource::sendInputString(const char* text, int length) {
    if (text == nullptr || length < 0) return -1;
    swdetail::Engine::Get().Log(core_->playerId,
                                "sendInputString(" + std::string(text, static_cast<std::size_t>(length)) + ")");
    return 0;
}

int SWDataSource::copyToRemote(const char* text, int length, bool notify) {
    if (text == nullptr || length < 0) return -1;
    swdetail::Engine::Get().Log(core_->playerId, "copyToRemote(" + std::string(text, static_cast<std::size_t>(length)) +
                                                     "," + std::to_string(notify ? 1 : 0) + ")");
    return 0;
}

int SWDataSource::screenCast(int mode) {
    {
        std::lock_guard lock(core_->mutex);
        core_->screenCast = mode;
    }
    swdetail::Engine::Get().Log(core_->playerId, Fmt("screenCast(%d)", mode));
    swdetail::Engine::Get().WakeRender();
    return 0;
}

int SWDataSource::sendInputAccelerometer(float x, float y, float z) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("sendInputAccelerometer(%g,%g,%g)", x, y, z));
    return 0;
}

int SWDataSource::sendInputGyro(float x, float y, float z) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("sendInputGyro(%g,%g,%g)", x, y, z));
    return 0;
}

int SWDataSource::sendInputGravity(float x, float y, float z) {
    swdetail::Engine::Get().Log(core_->playerId, Fmt("sendInputGravity(%g,%g,%g)", x, y, z));
    return 0;
}

int SWDataSource::getScreenRotation() {
    std::lock_guard lock(core_->mutex);
    return core_->scriptedRotation;
}

int SWDataSource::getVideoLevelResult(VideoLevel* level) {
    if (level == nullptr) return -1;
    const bool scripted = swdetail::Engine::Get().scripted();
    std::lock_guard lock(core_->mutex);
    if (scripted) {
        if (core_->scriptedLevelResult == 0) *level = core_->scriptedLevel;
        return core_->scriptedLevelResult;
    }
    if (!core_->levelSet) return -1;
    *level = core_->level;
    return 0;
}

int SWDataSource::stop() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopped = true;
    }
    swdetail::Engine::Get().Log(core_->playerId, "stop()");
    if (!core_->CloseListener()) swdetail::Engine::Get().CountRuleBreak("a data source stopped");
    return 0;
}
