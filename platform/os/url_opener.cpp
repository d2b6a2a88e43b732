#include "os/url_opener.h"

#include <thread>

#include "os/desktop_launcher.h"

namespace os {

bool IsWebUrl(std::string_view url) {
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    auto starts_with_nocase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    size_t host = 0;
    if (starts_with_nocase("http://")) {
        host = 7;
    } else if (starts_with_nocase("https://")) {
        host = 8;
    } else {
        return false;
    }
    return host < url.size() && url[host] != '/' && url[host] != '?' && url[host] != '#';
}

namespace {

class LauncherUrlOpener : public UrlOpener {
public:
    LauncherUrlOpener(std::string display, std::string launcher) : launcher_(std::move(display), std::move(launcher)) {}

    DesktopError Open(const std::string& url) override {
        if (!IsWebUrl(url)) return DesktopError::kInvalidArgument;
        return launcher_.Launch(url);
    }

    void OpenThen(const std::string& url, Verdict done) override {
        if (!IsWebUrl(url)) {
            done(DesktopError::kInvalidArgument);
            return;
        }
        // The launcher's verdict can take its whole bound; its own thread waits for it. The
        // thread holds only copies, so it may outlive the opener and run on while the
        // process ends.
        std::thread([launcher = launcher_, url, done = std::move(done)] { done(launcher.Launch(url)); }).detach();
    }

private:
    DesktopLauncher launcher_;
};

}  // namespace

std::unique_ptr<UrlOpener> CreateDesktopUrlOpener(const std::string& display, const std::string& launcher) {
    return std::make_unique<LauncherUrlOpener>(display, launcher);
}

DesktopError RecordingUrlOpener::Open(const std::string& url) {
    if (!IsWebUrl(url)) return DesktopError::kInvalidArgument;
    std::lock_guard lock(mutex_);
    if (!available_) return DesktopError::kUnavailable;
    opened_.push_back(url);
    return DesktopError::kNone;
}

void RecordingUrlOpener::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

std::vector<std::string> RecordingUrlOpener::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace os
