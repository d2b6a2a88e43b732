#pragma once

#include <chrono>
#include <optional>

namespace os {

// Catches SIGINT and SIGTERM for as long as it lives. The handler only writes one byte to
// a pipe, which is async-signal-safe; an ordinary thread learns of the signal in Wait.
// Default handling of both signals comes back when the object goes. One per process.
class QuitSignalPipe {
public:
    QuitSignalPipe();
    ~QuitSignalPipe();
    QuitSignalPipe(const QuitSignalPipe&) = delete;
    QuitSignalPipe& operator=(const QuitSignalPipe&) = delete;

    // False when the pipe could not be made: the signals keep their default handling.
    bool ok() const { return pipe_[0] >= 0; }

    // Waits until a signal or a Wake arrives, at most `timeout` (none: no limit). True when
    // a signal has arrived since the last call.
    bool Wait(std::optional<std::chrono::milliseconds> timeout);
    // Ends a Wait from any thread.
    void Wake();

private:
    int pipe_[2] = {-1, -1};
};

}  // namespace os
