#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pad/input_record.h"
#include "pad/pad_messages.h"

// Group control's delayed mode on the leading phone window: the touches and keys given to
// it are kept with the gap before each, and a burst is handed to every target session's
// replay worker once the input has rested for a second, each target starting it after its
// own random delay. UI thread only.
class SyncRecorder {
public:
    // The quiet time after the last recorded input before a burst is handed over.
    static constexpr int64_t kHandOverQuietMs = 1000;
    // The period of the window's hand-over timer and its id.
    static constexpr unsigned kTimerPeriodMs = 100;
    static constexpr int kTimerId = 2025;
    // The longest start delay setting taken, in seconds; its product in ms stays an int.
    static constexpr int kMaxDelaySeconds = 3600;

    // Appends `record` with its delay set: 0 for the first of a queue, else the
    // milliseconds since the previous record.
    void Record(InputRecord record, int64_t nowMs);
    // True when a queue waits and the input has rested for kHandOverQuietMs.
    bool Due(int64_t nowMs) const;
    // Every target starts its worker, gets a copy of the queue and its start delay; the
    // queue is emptied whether or not there was a target (the last tick stays).
    void HandOver(const SessionList& targets, int delaySeconds);
    bool Empty() const { return queue_.empty(); }
    const std::vector<InputRecord>& Queue() const { return queue_; }

    // A start delay in [0, delaySeconds * 1000) ms, uniform, from the process's random
    // engine (seeded at start-up); 0 for a setting of 0 or below, the setting capped at
    // kMaxDelaySeconds.
    static int DrawStartDelay(int delaySeconds);

private:
    std::vector<InputRecord> queue_;
    std::optional<int64_t> lastTickMs_;
};
