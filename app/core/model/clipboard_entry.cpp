#include "core/model/clipboard_entry.h"

#include <atomic>

std::int64_t NextClipboardEntryId() {
  static std::atomic<std::int64_t> counter{0};
  return counter.fetch_add(1) + 1;
}
