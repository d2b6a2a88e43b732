#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// One ordered record of what the fakes of a test were asked to do, written from any
// thread, so a test can check the order across them and wait for a line to come.
class Journal {
public:
    void Add(std::string line) {
        {
            std::lock_guard l(mu_);
            lines_.push_back(std::move(line));
        }
        cv_.notify_all();
    }
    // Waits until count lines start with prefix; false on time-out.
    bool Wait(const std::string& prefix, size_t count = 1,
              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, timeout, [&] { return CountLocked(prefix) >= count; });
    }
    size_t Count(const std::string& prefix) const {
        std::lock_guard l(mu_);
        return CountLocked(prefix);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard l(mu_);
        return lines_;
    }
    // The lines that start with prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::lock_guard l(mu_);
        std::vector<std::string> out;
        for (const auto& line : lines_)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    void Clear() {
        std::lock_guard l(mu_);
        lines_.clear();
    }

private:
    size_t CountLocked(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& line : lines_) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

}  // namespace testsupport
