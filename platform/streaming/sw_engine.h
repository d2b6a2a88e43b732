#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "streaming/sw_types.h"

class SWDataSource;
class SWDataSourceListener;
class VideoDisplayWinBase;

// The stand-in library's inner workings: what its public classes and its test controller
// share. Nothing here is part of the library's interface.
namespace swdetail {

// The picture the stand-in's phones show, as an emulated phone's screen: a still wallpaper, a
// status bar with the time, the clock large with the phone's name under it, a dock of apps.
// `secondsOfDay` is the local time of day; the picture changes only when it does.
void PaintPhoneScreen(uint32_t* pixels, int width, int height, const std::string& name, int secondsOfDay);
// "HH:MM:SS" of a time of day.
std::string ClockText(int secondsOfDay);

// Lets callbacks through until closed; closing waits for the callbacks in flight, so once
// Close returns nothing passes any more. A close from inside one of its own callbacks
// cannot wait for itself: it waits for the others only and says so by its result.
class CallbackGate {
public:
    // Runs `call` unless closed; true when it ran. No lock is held during the call.
    bool Run(const std::function<void()>& call);
    // False when the calling thread was inside one of this gate's callbacks as it shut it.
    bool Close();
    void Open();

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = true;
    std::vector<std::thread::id> inside_;  // one entry per callback in flight
};

// One data source: its listener behind a gate, what the client told it, and its call log.
class SourceCore {
public:
    SourceCore(int playerId, SWDataSourceListener* listener) : playerId(playerId), listener_(listener) {}

    const int playerId;

    // Calls the listener unless the source has stopped.
    bool Notify(const std::function<void(SWDataSourceListener&)>& call);
    // Stops the listener's callbacks; false when called from inside one.
    bool CloseListener() { return gate_.Close(); }

    std::mutex mutex;  // guards the fields below
    std::string instanceCode;
    int screenCast = 0;
    VideoLevel level;
    bool levelSet = false;
    int scriptedRotation = 0;
    int scriptedLevelResult = -1;
    VideoLevel scriptedLevel;
    bool hasTouch = false;
    int lastTouchX = 0;
    int lastTouchY = 0;
    bool stopped = false;

private:
    SWDataSourceListener* const listener_;
    CallbackGate gate_;
};

// One player: the display it shows on behind a gate, and its source.
class PlayerCore {
public:
    explicit PlayerCore(int id) : id(id) {}
    const int id;

    // Runs `call` with the current display unless rendering to it has been closed.
    bool WithDisplay(const std::function<void(VideoDisplayWinBase&)>& call);
    // Closes the display's gate (nothing reaches it once this returns), swaps it, reopens.
    bool SwapDisplay(VideoDisplayWinBase* display);
    bool CloseDisplay() { return gate_.Close(); }

    std::mutex mutex;  // guards the fields below
    VideoDisplayWinBase* display = nullptr;
    std::shared_ptr<SWDataSource> source;
    bool started = false;
    int64_t nextFrameMs = 0;
    uint32_t frameCount = 0;
    int64_t nextStatisticsMs = 0;

private:
    CallbackGate gate_;
};

// The process-wide library: mode, registries, call logs, counters and its two threads.
class Engine {
public:
    static Engine& Get();

    bool scripted();
    void SetScripted(bool scripted);
    void Reset();

    int NewPlayerId();
    void AddPlayer(const std::shared_ptr<PlayerCore>& player);
    void RemovePlayer(const PlayerCore* player);
    void AddSource(const std::shared_ptr<SourceCore>& source);

    void Log(int playerId, std::string line);
    std::vector<std::string> LogOf(int playerId);
    int PlayerIdOf(const std::string& instanceCode);
    std::shared_ptr<SourceCore> SourceOf(int playerId);
    std::shared_ptr<PlayerCore> PlayerOf(int playerId);

    void CountRuleBreak(const char* what);
    int ruleBreaks();
    int playersAlive();
    int sourcesCreated();
    int starts();
    void CountStart();

    // Runs `task` on the listener thread (started on first use).
    void PostToListener(std::function<void()> task);
    // Runs `task` on the listener thread and waits for it; a call from that thread runs it
    // at once.
    void RunOnListener(const std::function<void()>& task);
    // Starts the render thread when it is not running (automatic mode only).
    void EnsureRenderThread();
    // Something changed what is due (a start, a cast or level change): the render thread
    // looks again at once instead of sleeping until its last deadline.
    void WakeRender();

    // The clock behind get_time_now_ms; a set time (test) replaces the steady clock.
    int64_t NowMs();
    void SetNowMs(int64_t ms, bool fixed);

private:
    Engine() = default;
    void ListenerLoop();
    void RenderLoop();
    // Renders what is due; answers when the player is due next (INT64_MAX: nothing).
    int64_t RenderPlayer(PlayerCore& player, int64_t now);

    std::mutex mutex_;
    bool scripted_ = false;
    int nextPlayerId_ = 1;
    std::vector<std::weak_ptr<PlayerCore>> players_;
    std::map<int, std::weak_ptr<SourceCore>> sources_;  // by player id: the latest
    std::map<int, std::vector<std::string>> logs_;
    int ruleBreaks_ = 0;
    int playersAlive_ = 0;
    int sourcesCreated_ = 0;
    int starts_ = 0;
    bool fixedClock_ = false;
    int64_t fixedNowMs_ = 0;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::vector<std::function<void()>> queue_;
    std::thread::id listenerThreadId_;
    bool listenerRunning_ = false;
    bool renderRunning_ = false;

    std::mutex renderMutex_;
    std::condition_variable renderWake_;
    bool renderKick_ = false;
};

}  // namespace swdetail
