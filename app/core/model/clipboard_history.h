#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/model/clipboard_entry.h"

// The clipboard history the main window collects and the paste boards show, kept in
// UserData::clipboardHistory. Used on the UI thread only.

// At this many entries the oldest unpinned one makes room for the next.
inline constexpr std::size_t kClipboardHistoryCap = 200;

// Appends a new entry with the next id for a non-empty text; an empty text adds nothing.
// When the history already holds kClipboardHistoryCap entries or more, the first unpinned
// entry in sequence order goes first (none when every entry is pinned).
void AppendClipboardEntry(std::vector<ClipboardEntry>& history, std::wstring text);

// Sorts in place: unpinned entries by ascending id, then pinned ones by ascending id.
void SortClipboardHistory(std::vector<ClipboardEntry>& history);

// Deletes every unpinned entry, keeping the order of the pinned ones.
void ClearUnpinnedClipboardEntries(std::vector<ClipboardEntry>& history);
