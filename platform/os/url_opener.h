#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os/desktop_types.h"

namespace os {

// True for an address the desktop may open: http:// or https:// (any letter case) followed
// by a host, with no control characters. Everything else (file:, javascript:, a bare path,
// something that looks like an option) is refused before anything is started.
bool IsWebUrl(std::string_view url);

// Opens a web address in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // kInvalidArgument for an address IsWebUrl refuses; kUnavailable when the desktop has
    // no way to open it; kFailed when its launcher gave up. Returns with that verdict, which
    // the desktop's opener may wait for up to its launcher's bound.
    virtual DesktopError Open(const std::string& url) = 0;

    using Verdict = std::function<void(DesktopError)>;
    // Open without waiting for its answer, which goes to `done` once known, on a thread of
    // the opener's: the caller's, before this returns, for an opener that never waits; one
    // of its own for the desktop's, whose launcher may take a while to say.
    virtual void OpenThen(const std::string& url, Verdict done) { done(Open(url)); }
};

// Hands the address, as one argument, to `launcher` (xdg-open by default), started by its
// absolute path without a shell, on the X display `display` ("" for $DISPLAY). Without a
// display or a launcher the answer is kUnavailable.
std::unique_ptr<UrlOpener> CreateDesktopUrlOpener(const std::string& display = "",
                                                  const std::string& launcher = "/usr/bin/xdg-open");

// Records the addresses it is asked to open.
class RecordingUrlOpener : public UrlOpener {
public:
    DesktopError Open(const std::string& url) override;
    void SetAvailable(bool available);
    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    bool available_ = true;
};

}  // namespace os
