#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "streaming/sw_types.h"

class SWDataSourceListener;

// Drives the stand-in library from tests. In scripted mode the library starts no thread of
// its own (unless a callback is raised on it), raises no event by itself and logs every
// call a data source or player receives; the test raises the events and reads the logs.
// The default, automatic mode plays synthetic pictures and raises the usual events.
class SWTestController {
public:
    // Which thread a raised callback runs on.
    enum class Thread { kCaller, kLibrary };

    static SWTestController& Get();

    // Switches mode and forgets logs, counters and scripted answers. Sessions should be
    // gone when it is called.
    void SetScripted(bool scripted);

    // The ordered calls received by the source of a player (by id, or by the instance code
    // given in its login), e.g. "setBusinessType(0)". Empty when there is none.
    std::vector<std::string> CallLog(int playerId) const;
    std::vector<std::string> CallLog(const std::string& instanceCode) const;
    // Forgets the logs and the counters, keeping the mode.
    void ClearLogs();
    // The latest player whose source logged in with `instanceCode`; 0 when none.
    int PlayerIdOf(const std::string& instanceCode) const;

    // Scripted answers of a player's source.
    void SetScreenRotation(int playerId, int rotation);
    void SetVideoLevelResult(int playerId, int result, VideoLevel level);

    // Calls the listener of the player's source as the library would; false when the
    // source is gone or stopped. On the library thread the call waits until it has run.
    bool Raise(int playerId, const std::function<void(SWDataSourceListener&)>& callback,
               Thread thread = Thread::kLibrary);

    // Writes a `width` x `height` picture of `argb` into the player's display and calls
    // its onRenderer on the calling thread; false without a display.
    bool DeliverPicture(int playerId, int width, int height, uint32_t argb);

    // Players alive, data sources created, player starts, and rule breaks (a stop or a
    // deletion on its own callback's thread).
    int PlayersAlive() const;
    int SourcesCreated() const;
    int Starts() const;
    int RuleBreaks() const;

    // Fixes get_time_now_ms at `ms` (until released); Release goes back to the real clock.
    void SetTimeMs(int64_t ms);
    void ReleaseTime();

private:
    SWTestController() = default;
};
