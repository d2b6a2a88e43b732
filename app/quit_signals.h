#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "os/quit_signal_pipe.h"

// Ends the program cleanly when it is asked to from outside (SIGINT, SIGTERM): a watcher
// thread learns of the signal from os::QuitSignalPipe and calls `quit` (which asks the UI
// loop to end). Until the object is
// destroyed, `quit` is called again every 100 ms after a signal, so a request that came
// before the UI loop existed is not lost.
class QuitOnSignals {
public:
    explicit QuitOnSignals(std::function<void()> quit);
    // Restores the default handling of both signals and ends the watcher.
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // Whether a signal has arrived.
    bool Signalled() const { return signalled_.load(); }

private:
    void Watch();

    std::function<void()> quit_;
    os::QuitSignalPipe pipe_;
    std::atomic<bool> signalled_{false};
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};
