#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pad/input_record.h"

// What the replay worker sleeps with. A stop interrupts a sleep at once and makes the
// following ones return at once until the worker starts again.
class ReplaySleeper {
public:
    virtual ~ReplaySleeper() = default;
    virtual void Sleep(int ms) = 0;
    virtual void Interrupt() = 0;
    virtual void Resume() = 0;
};

// The real clock's sleeper.
std::shared_ptr<ReplaySleeper> MakeReplaySleeper();

// One session's input replay for delayed group control: a thread that waits for a signal,
// takes the records queued so far, waits the start delay and hands each record to the
// session with its recorded gap before it. Records queued while a batch plays stay pending
// and play in the next pass, again after the start delay.
class InputReplayWorker {
public:
    using Deliver = std::function<void(const InputRecord&)>;

    explicit InputReplayWorker(Deliver deliver, std::shared_ptr<ReplaySleeper> sleeper = MakeReplaySleeper());
    ~InputReplayWorker();
    InputReplayWorker(const InputReplayWorker&) = delete;
    InputReplayWorker& operator=(const InputReplayWorker&) = delete;

    // Nothing while running; otherwise starts the one thread.
    void Start();
    // Nothing while stopped; otherwise ends the thread within one sleep step and waits for
    // it, unless called on the worker's own thread (which cannot wait for itself). Records
    // not yet sent stay queued.
    void Stop();
    // Appends records, in order, to the pending queue.
    void Queue(const std::vector<InputRecord>& records);
    // Sets the start delay and wakes the thread.
    void Signal(int delayMs);
    // True while the pending or the working queue holds records.
    bool HasQueued() const;
    // While running, sleeps `ms` in steps of 200 ms; a rest below 200 ms is one step.
    void SleepWhileRunning(int ms);

    bool running() const { return running_.load(); }

private:
    void Run();

    const Deliver deliver_;
    const std::shared_ptr<ReplaySleeper> sleeper_;
    std::atomic<bool> running_{false};
    std::atomic<int> startDelay_{0};

    std::mutex lifeMutex_;  // Start and Stop
    std::thread thread_;

    mutable std::mutex queueMutex_;  // the queues and the event
    std::condition_variable eventSet_;
    bool event_ = false;  // manual reset
    std::vector<InputRecord> pending_;
    std::vector<InputRecord> working_;
};
