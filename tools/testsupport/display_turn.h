#pragma once

// Tests that share a display ($DISPLAY, several test programs at once) take turns on it: each
// shows windows that take the keyboard, moves the pointer and clicks on the whole screen. The
// turn is an exclusive flock on a file named after the display in the system temp folder, the
// same file the toolkit's real-window tests lock, so every test program that drives one display
// waits for the others.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace desktop_test {

class DisplayTurn {
public:
    DisplayTurn() = default;
    ~DisplayTurn() {
        if (fd_ >= 0) close(fd_);  // gives the turn back
    }
    DisplayTurn(const DisplayTurn&) = delete;
    DisplayTurn& operator=(const DisplayTurn&) = delete;

    // Waits (two minutes at most) for the display; false when it did not come.
    bool Take(const std::string& display) {
        const auto path = std::filesystem::temp_directory_path() / ("skylet-display" + display + ".lock");
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return false;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    int fd_ = -1;
};

}  // namespace desktop_test
