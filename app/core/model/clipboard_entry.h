#pragma once

#include <cstdint>
#include <string>

// One entry of the clipboard history.
struct ClipboardEntry {
  std::int64_t id = 0;  // from NextClipboardEntryId: unique, growing with age
  bool pinned = false;  // a pinned entry is never dropped by the history's cap
  std::wstring text;    // never empty
};

// The next id of the process-wide counter; the first is 1. Safe from any thread.
std::int64_t NextClipboardEntryId();
