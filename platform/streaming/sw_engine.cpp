#include "streaming/sw_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "streaming/sw_data_source.h"
#include "streaming/sw_display.h"
#include "streaming/sw_listener.h"

namespace swdetail {

namespace {

// The render thread sleeps until the next picture or statistic is due, but never longer
// than this (a new player wakes it at once), nor shorter than the minimum.
constexpr int64_t kRenderMaxSleepMs = 1000;
constexpr int64_t kRenderMinSleepMs = 1;
// While a test holds the clock, deadlines mean nothing: look this often.
constexpr int64_t kRenderFixedClockTickMs = 5;
// The picture size when neither the display nor the level gives one.
constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 1280;

// A 5 x 7 pixel font for the phone's name and clock: rows top to bottom, the leftmost pixel
// the highest of five bits. Letters are upper case; anything else shows as a hollow box.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};
constexpr uint8_t kUnknownGlyph[7] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};
constexpr int kGlyphCell = 6;  // five pixels and a gap

const uint8_t* GlyphOf(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return g.rows;
    }
    return kUnknownGlyph;
}

void FillRect(uint32_t* pixels, int width, int height, int x0, int y0, int x1, int y1, uint32_t argb) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
        uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) row[x] = argb;
    }
}

// Text centred on the picture's width at `top`, as large as fits (at most `maxScale`).
void DrawCentred(uint32_t* pixels, int width, int height, const std::string& text, int top, int maxScale,
                 uint32_t argb) {
    if (text.empty()) return;
    const int cells = static_cast<int>(text.size());
    const int scale = std::max(1, std::min(maxScale, (width - 8) / (cells * kGlyphCell)));
    int x = (width - (cells * kGlyphCell - 1) * scale) / 2;
    for (char c : text) {
        const uint8_t* rows = GlyphOf(c);
        for (int r = 0; r < 7; ++r) {
            for (int b = 0; b < 5; ++b) {
                if (rows[r] & (0x10 >> b)) {
                    FillRect(pixels, width, height, x + b * scale, top + r * scale, x + (b + 1) * scale,
                             top + (r + 1) * scale, argb);
                }
            }
        }
        x += kGlyphCell * scale;
    }
}

}  // namespace

std::string ClockText(int secondsOfDay) {
    const int s = ((secondsOfDay % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return text;
}

void PaintPhoneScreen(uint32_t* pixels, int width, int height, const std::string& name, int secondsOfDay) {
    // A still wallpaper, dark blue at the top to violet at the bottom.
    for (int y = 0; y < height; ++y) {
        const uint32_t t = static_cast<uint32_t>(y * 255 / std::max(1, height - 1));
        const uint32_t r = 0x1A + (0x5A - 0x1A) * t / 255, g = 0x2A + (0x2E - 0x2A) * t / 255,
                       b = 0x5C + (0x8C - 0x5C) * t / 255;
        FillRect(pixels, width, height, 0, y, width, y + 1, 0xFF000000u | (r << 16) | (g << 8) | b);
    }
    // The status bar: the time at its left, a battery at its right.
    const int bar = std::max(8, height / 28);
    FillRect(pixels, width, height, 0, 0, width, bar, 0xFF10182Eu);
    const std::string clock = ClockText(secondsOfDay);
    const int small = std::max(1, (bar - 2) / 7);
    {
        int x = std::max(2, bar / 2);
        for (char c : clock.substr(0, 5)) {
            const uint8_t* rows = GlyphOf(c);
            for (int r = 0; r < 7; ++r) {
                for (int b = 0; b < 5; ++b) {
                    if (rows[r] & (0x10 >> b)) {
                        FillRect(pixels, width, height, x + b * small, (bar - 7 * small) / 2 + r * small,
                                 x + (b + 1) * small, (bar - 7 * small) / 2 + (r + 1) * small, 0xFFE8ECF4u);
                    }
                }
            }
            x += kGlyphCell * small;
        }
    }
    const int battery = bar * 2;
    FillRect(pixels, width, height, width - battery - bar / 2, bar / 4, width - bar / 2, bar - bar / 4, 0xFFE8ECF4u);
    FillRect(pixels, width, height, width - battery - bar / 2 + 1, bar / 4 + 1, width - bar / 2 - battery / 3,
             bar - bar / 4 - 1, 0xFF4CD964u);
    // The clock large, the phone's name under it.
    const int clockScale = std::max(1, width / 64);
    const int clockTop = height / 5;
    DrawCentred(pixels, width, height, clock, clockTop, clockScale, 0xFFFFFFFFu);
    DrawCentred(pixels, width, height, name, clockTop + 7 * clockScale + std::max(4, height / 24),
                std::max(1, clockScale / 2), 0xFFB8C4E0u);
    // A dock of four apps near the bottom.
    const int cell = width / 4, icon = cell * 3 / 5, dockTop = height - cell;
    const uint32_t colours[4] = {0xFF34C759u, 0xFF0A84FFu, 0xFFFF9F0Au, 0xFFFF375Fu};
    for (int i = 0; i < 4; ++i) {
        const int x = i * cell + (cell - icon) / 2;
        FillRect(pixels, width, height, x, dockTop, x + icon, dockTop + icon, colours[i]);
    }
}

namespace {

// The phone's screen at this moment of the day; the last touch is a white square.
void PaintSynthetic(uint32_t* pixels, int width, int height, const std::string& name, bool hasTouch, int touchX,
                    int touchY) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    PaintPhoneScreen(pixels, width, height, name, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    if (!hasTouch) return;
    for (int y = std::max(0, touchY - 4); y <= std::min(height - 1, touchY + 4); ++y) {
        for (int x = std::max(0, touchX - 4); x <= std::min(width - 1, touchX + 4); ++x) {
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                0xFFFFFFFFu;
        }
    }
}

}  // namespace

bool CallbackGate::Run(const std::function<void()>& call) {
    {
        std::lock_guard lock(mutex_);
        if (!open_) return false;
        inside_.push_back(std::this_thread::get_id());
    }
    call();
    std::lock_guard lock(mutex_);
    inside_.erase(std::find(inside_.begin(), inside_.end(), std::this_thread::get_id()));
    idle_.notify_all();
    return true;
}

bool CallbackGate::Close() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    const bool wasOpen = std::exchange(open_, false);
    const auto own = [&] { return std::count(inside_.begin(), inside_.end(), self); };
    // Only the close that shut the gate reports; later ones repeat it.
    const bool fromInside = wasOpen && own() > 0;
    idle_.wait(lock, [&] { return static_cast<std::ptrdiff_t>(inside_.size()) == own(); });
    return !fromInside;
}

void CallbackGate::Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
}

bool SourceCore::Notify(const std::function<void(SWDataSourceListener&)>& call) {
    return gate_.Run([&] { call(*listener_); });
}

bool PlayerCore::WithDisplay(const std::function<void(VideoDisplayWinBase&)>& call) {
    return gate_.Run([&] {
        VideoDisplayWinBase* target = nullptr;
        {
            std::lock_guard lock(mutex);
            // Checked inside the gate: a stop that closed it after this point has waited for us.
            if (started) target = display;
        }
        if (target != nullptr) call(*target);
    });
}

bool PlayerCore::SwapDisplay(VideoDisplayWinBase* next) {
    const bool clean = gate_.Close();
    std::shared_ptr<SWDataSource> bound;
    VideoDisplayWinBase* previous = nullptr;
    bool running = false;
    {
        std::lock_guard lock(mutex);
        previous = display;
        display = next;
        bound = source;
        running = started;
    }
    if (running && bound) {
        if (previous != nullptr) previous->unbindSource(bound.get());
        if (next != nullptr) next->bindSource(bound);
    }
    gate_.Open();
    return clean;
}

Engine& Engine::Get() {
    static Engine* const engine = new Engine();  // its threads may run until the process ends
    return *engine;
}

bool Engine::scripted() {
    std::lock_guard lock(mutex_);
    return scripted_;
}

void Engine::SetScripted(bool scripted) {
    std::lock_guard lock(mutex_);
    scripted_ = scripted;
    logs_.clear();
    sources_.clear();
    ruleBreaks_ = 0;
    sourcesCreated_ = 0;
    starts_ = 0;
}

int Engine::NewPlayerId() {
    std::lock_guard lock(mutex_);
    return nextPlayerId_++;
}

void Engine::AddPlayer(const std::shared_ptr<PlayerCore>& player) {
    std::lock_guard lock(mutex_);
    players_.push_back(player);
    ++playersAlive_;
}

void Engine::RemovePlayer(const PlayerCore* player) {
    std::lock_guard lock(mutex_);
    std::erase_if(players_, [&](const std::weak_ptr<PlayerCore>& p) {
        const auto locked = p.lock();
        return !locked || locked.get() == player;
    });
    --playersAlive_;
}

void Engine::AddSource(const std::shared_ptr<SourceCore>& source) {
    std::lock_guard lock(mutex_);
    sources_[source->playerId] = source;
    ++sourcesCreated_;
}

void Engine::Log(int playerId, std::string line) {
    std::lock_guard lock(mutex_);
    if (scripted_) logs_[playerId].push_back(std::move(line));
}

std::vector<std::string> Engine::LogOf(int playerId) {
    std::lock_guard lock(mutex_);
    const auto it = logs_.find(playerId);
    return it == logs_.end() ? std::vector<std::string>() : it->second;
}

int Engine::PlayerIdOf(const std::string& instanceCode) {
    std::vector<std::shared_ptr<SourceCore>> sources;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, weak] : sources_) {
            if (auto source = weak.lock()) sources.push_back(std::move(source));
        }
    }
    int found = 0;
    for (const auto& source : sources) {
        std::lock_guard lock(source->mutex);
        if (source->instanceCode == instanceCode) found = std::max(found, source->playerId);
    }
    return found;
}

std::shared_ptr<SourceCore> Engine::SourceOf(int playerId) {
    std::lock_guard lock(mutex_);
    const auto it = sources_.find(playerId);
    return it == sources_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<PlayerCore> Engine::PlayerOf(int playerId) {
    std::lock_guard lock(mutex_);
    for (const auto& weak : players_) {
        auto player = weak.lock();
        if (player && player->id == playerId) return player;
    }
    return nullptr;
}

void Engine::CountRuleBreak(const char* what) {
    std::fprintf(stderr, "streaming: %s on its own callback thread; not waiting for itself\n", what);
    std::lock_guard lock(mutex_);
    ++ruleBreaks_;
}

int Engine::ruleBreaks() {
    std::lock_guard lock(mutex_);
    return ruleBreaks_;
}

int Engine::playersAlive() {
    std::lock_guard lock(mutex_);
    return playersAlive_;
}

int Engine::sourcesCreated() {
    std::lock_guard lock(mutex_);
    return sourcesCreated_;
}

int Engine::starts() {
    std::lock_guard lock(mutex_);
    return starts_;
}

void Engine::CountStart() {
    std::lock_guard lock(mutex_);
    ++starts_;
}

void Engine::PostToListener(std::function<void()> task) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(task));
    if (!listenerRunning_) {
        listenerRunning_ = true;
        std::thread([this] { ListenerLoop(); }).detach();
    }
    queueReady_.notify_one();
}

void Engine::RunOnListener(const std::function<void()>& task) {
    {
        std::lock_guard lock(queueMutex_);
        if (listenerRunning_ && std::this_thread::get_id() == listenerThreadId_) {
            task();
            return;
        }
    }
    std::mutex doneMutex;
    std::condition_variable doneReady;
    bool done = false;
    PostToListener([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneReady.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneReady.wait(lock, [&] { return done; });
}

void Engine::ListenerLoop() {
    {
        std::lock_guard lock(queueMutex_);
        listenerThreadId_ = std::this_thread::get_id();
    }
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [&] { return !queue_.empty(); });
            batch.swap(queue_);
        }
        for (auto& task : batch) task();
    }
}

void Engine::EnsureRenderThread() {
    std::lock_guard lock(queueMutex_);
    if (renderRunning_) return;
    renderRunning_ = true;
    std::thread([this] { RenderLoop(); }).detach();
}

void Engine::WakeRender() {
    std::lock_guard lock(renderMutex_);
    renderKick_ = true;
    renderWake_.notify_one();
}

void Engine::RenderLoop() {
    int64_t sleepMs = kRenderMinSleepMs;
    for (;;) {
        {
            std::unique_lock lock(renderMutex_);
            renderWake_.wait_for(lock, std::chrono::milliseconds(sleepMs), [&] { return renderKick_; });
            renderKick_ = false;
        }
        std::vector<std::shared_ptr<PlayerCore>> players;
        bool fixedClock = false;
        {
            std::lock_guard lock(mutex_);
            fixedClock = fixedClock_;
            if (!scripted_) {
                for (const auto& weak : players_) {
                    if (auto player = weak.lock()) players.push_back(std::move(player));
                }
            }
        }
        const int64_t now = NowMs();
        int64_t nextDue = INT64_MAX;
        for (const auto& player : players) nextDue = std::min(nextDue, RenderPlayer(*player, now));
        if (fixedClock) {
            sleepMs = kRenderFixedClockTickMs;
        } else {
            const int64_t wait = nextDue == INT64_MAX ? kRenderMaxSleepMs : nextDue - NowMs();
            sleepMs = std::clamp(wait, kRenderMinSleepMs, kRenderMaxSleepMs);
        }
    }
}

int64_t Engine::RenderPlayer(PlayerCore& player, int64_t now) {
    std::shared_ptr<SourceCore> source;
    {
        std::lock_guard lock(player.mutex);
        if (!player.started || !player.source) return INT64_MAX;
        source = player.source->core();
    }
    int cast = 0;
    VideoLevel level;
    bool hasTouch = false;
    int touchX = 0;
    int touchY = 0;
    std::string name;
    {
        std::lock_guard lock(source->mutex);
        if (source->stopped) return INT64_MAX;
        name = source->instanceCode;
        cast = source->screenCast;
        level = source->level;
        hasTouch = source->hasTouch;
        touchX = source->lastTouchX;
        touchY = source->lastTouchY;
    }
    const bool casting = cast == 1 || cast == 3;
    bool pictureDue = false;
    bool statisticsDue = false;
    int64_t nextDue = INT64_MAX;
    {
        std::lock_guard lock(player.mutex);
        if (casting && now >= player.nextFrameMs) {
            pictureDue = true;
            ++player.frameCount;
            player.nextFrameMs = now + 1000 / std::max(1, level.fps > 0 ? level.fps : 30);
        }
        if (now >= player.nextStatisticsMs) {
            statisticsDue = player.nextStatisticsMs != 0;
            player.nextStatisticsMs = now + 1000;
        }
        nextDue = casting ? std::min(player.nextFrameMs, player.nextStatisticsMs) : player.nextStatisticsMs;
    }
    if (statisticsDue) {
        const int delay = 20 + static_cast<int>(now % 17);
        PostToListener([source, delay] {
            const std::string json = "{\"delayTime\":" + std::to_string(delay) + "}";
            source->Notify([&](SWDataSourceListener& l) { l.onStatisticsJson(json.c_str()); });
        });
    }
    if (!pictureDue) return nextDue;
    player.WithDisplay([&](VideoDisplayWinBase& display) {
        int width = 0;
        int height = 0;
        display.dstFormat(&width, &height);
        const int remoteWidth = level.width > 0 ? level.width : kDefaultWidth;
        const int remoteHeight = level.height > 0 ? level.height : kDefaultHeight;
        if (width < 1 || height < 1) {
            width = remoteWidth;
            height = remoteHeight;
        }
        // The touch is in remote pixels; the picture may be of another size.
        const int markX = static_cast<int>(static_cast<int64_t>(touchX) * width / remoteWidth);
        const int markY = static_cast<int>(static_cast<int64_t>(touchY) * height / remoteHeight);
        if (display.writeFrame(width, height, [&](uint32_t* pixels) {
                PaintSynthetic(pixels, width, height, name, hasTouch, markX, markY);
            })) {
            display.onRenderer();
        }
    });
    return nextDue;
}

int64_t Engine::NowMs() {
    {
        std::lock_guard lock(mutex_);
        if (fixedClock_) return fixedNowMs_;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Engine::SetNowMs(int64_t ms, bool fixed) {
    std::lock_guard lock(mutex_);
    fixedClock_ = fixed;
    fixedNowMs_ = ms;
}

}  // namespace swdetail

int64_t get_time_now_ms() { return swdetail::Engine::Get().NowMs(); }
