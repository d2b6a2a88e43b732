#include "os/clipboard.h"

#include <vector>

namespace os {

int Clipboard::AddChangeListener(ChangeListener listener) {
    std::lock_guard lock(listeners_mutex_);
    const int id = next_listener_id_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Clipboard::RemoveChangeListener(int id) {
    std::lock_guard lock(listeners_mutex_);
    listeners_.erase(id);
}

void Clipboard::NotifyChanged() {
    // Held while the listeners run, so that a removal on another thread waits for them.
    std::lock_guard lock(listeners_mutex_);
    std::vector<int> ids;
    for (const auto& [id, listener] : listeners_) ids.push_back(id);
    for (int id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;  // removed by an earlier listener
        ChangeListener listener = it->second;  // a copy: the listener may remove itself
        listener();
    }
}

DesktopError RecordingClipboard::SetText(const std::string& utf8) {
    {
        std::lock_guard lock(mutex_);
        if (!available_) return DesktopError::kUnavailable;
        ++set_count_;
    }
    Replace(true, utf8);
    return DesktopError::kNone;
}

DesktopError RecordingClipboard::GetText(std::string* utf8, std::chrono::milliseconds /*timeout*/) {
    utf8->clear();
    std::lock_guard lock(mutex_);
    if (!available_) return DesktopError::kUnavailable;
    if (has_text_) *utf8 = text_;
    return DesktopError::kNone;
}

void RecordingClipboard::CopyFromOtherProgram(const std::string& utf8) { Replace(true, utf8); }

void RecordingClipboard::CopyNonTextFromOtherProgram() { Replace(false, std::string()); }

void RecordingClipboard::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void RecordingClipboard::Replace(bool has_text, const std::string& utf8) {
    {
        std::lock_guard lock(mutex_);
        text_ = utf8;
        has_text_ = has_text;
    }
    NotifyChanged();
}

std::string RecordingClipboard::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

bool RecordingClipboard::holds_text() const {
    std::lock_guard lock(mutex_);
    return has_text_;
}

int RecordingClipboard::set_count() const {
    std::lock_guard lock(mutex_);
    return set_count_;
}

}  // namespace os
