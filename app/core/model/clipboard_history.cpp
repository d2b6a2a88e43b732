#include "core/model/clipboard_history.h"

#include <algorithm>

void AppendClipboardEntry(std::vector<ClipboardEntry>& history, std::wstring text) {
    if (text.empty()) return;
    if (history.size() >= kClipboardHistoryCap) {
        auto oldest = std::find_if(history.begin(), history.end(), [](const ClipboardEntry& e) { return !e.pinned; });
        if (oldest != history.end()) history.erase(oldest);
    }
    history.push_back(ClipboardEntry{NextClipboardEntryId(), false, std::move(text)});
}

void SortClipboardHistory(std::vector<ClipboardEntry>& history) {
    std::stable_sort(history.begin(), history.end(), [](const ClipboardEntry& a, const ClipboardEntry& b) {
        if (a.pinned != b.pinned) return !a.pinned;
        return a.id < b.id;
    });
}

void ClearUnpinnedClipboardEntries(std::vector<ClipboardEntry>& history) {
    std::erase_if(history, [](const ClipboardEntry& e) { return !e.pinned; });
}
