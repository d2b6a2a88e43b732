#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "os/desktop_types.h"

namespace os {

// The desktop clipboard, as plain Unicode text. Texts are UTF-8; callers that keep wide
// strings convert with the core text conversions.
class Clipboard {
public:
    using ChangeListener = std::function<void()>;

    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with `utf8`, offered to other programs as Unicode text.
    virtual DesktopError SetText(const std::string& utf8) = 0;

    // How long a read may take in all, unless the caller says otherwise.
    static constexpr std::chrono::milliseconds kReadTimeout{2000};
    // What a read on the UI thread (a paste) may take: a window must not freeze for long.
    static constexpr std::chrono::milliseconds kUiThreadReadTimeout{300};

    // The clipboard's text. A clipboard without text (empty, a picture, files) gives an empty
    // text and kNone; a failure leaves `utf8` empty and says why. The whole read ends within
    // `timeout`, however the program holding the clipboard answers (in one piece, in many,
    // or not at all): kTimedOut then, and what had arrived is dropped.
    virtual DesktopError GetText(std::string* utf8, std::chrono::milliseconds timeout) = 0;
    DesktopError GetText(std::string* utf8) { return GetText(utf8, kReadTimeout); }

    // `listener` runs after every change of the clipboard's content by any program, this one
    // included. It runs on the service's own thread (the caller's for the double): hand the
    // work to the UI thread from there. The id is for RemoveChangeListener.
    int AddChangeListener(ChangeListener listener);
    // After it returns the listener no longer runs (a running call on another thread is
    // waited for); may be called from inside the listener.
    void RemoveChangeListener(int id);

protected:
    void NotifyChanged();

private:
    std::recursive_mutex listeners_mutex_;
    std::map<int, ChangeListener> listeners_;
    int next_listener_id_ = 1;
};

// The clipboard of the X display `display` ("" for $DISPLAY): the CLIPBOARD selection as
// UTF8_STRING, served and watched by a small event thread. Without a display every call
// answers kUnavailable.
std::unique_ptr<Clipboard> CreateDesktopClipboard(const std::string& display = "");

// A clipboard in memory for tests: it records what the program sets, lets the test put
// text (or something that is not text) on it as another program would, and notifies
// listeners synchronously on the caller's thread.
class RecordingClipboard : public Clipboard {
public:
    using Clipboard::GetText;
    DesktopError SetText(const std::string& utf8) override;
    DesktopError GetText(std::string* utf8, std::chrono::milliseconds timeout) override;

    // Another program copies `utf8`.
    void CopyFromOtherProgram(const std::string& utf8);
    // Another program copies something that is not text (a picture, files).
    void CopyNonTextFromOtherProgram();
    // While unavailable every call answers kUnavailable and nothing changes.
    void SetAvailable(bool available);

    std::string text() const;
    bool holds_text() const;
    // How many times the program itself set the clipboard.
    int set_count() const;

private:
    void Replace(bool has_text, const std::string& utf8);

    mutable std::mutex mutex_;
    std::string text_;
    bool has_text_ = false;
    bool available_ = true;
    int set_count_ = 0;
};

}  // namespace os
