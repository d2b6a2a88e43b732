#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

// Collects the SDK log lines written while it lives, from any thread.
class LogCapture {
public:
    LogCapture() {
        base::IBaseLogInterface::GetLogInstance()->SetSink([this](int level, int, const std::string& text) {
            std::lock_guard lock(mu_);
            lines_.push_back({level, text});
        });
    }
    ~LogCapture() { base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        int level;
        std::string text;
    };

    std::vector<Line> Lines() const {
        std::lock_guard lock(mu_);
        return lines_;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& line : Lines()) texts.push_back(line.text);
        return texts;
    }
    bool Contains(const std::string& fragment) const {
        for (const auto& line : Lines())
            if (line.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        std::lock_guard lock(mu_);
        lines_.clear();
    }

private:
    mutable std::mutex mu_;
    std::vector<Line> lines_;
};
