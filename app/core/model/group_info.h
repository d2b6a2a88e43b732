#pragma once

#include <cstdint>
#include <string>

// One group of phones: a device group of the service's group list, or a package of the
// activation-code page (then id is the package's sku id and groupName its name). Kept
// as a shared pointer, one record per id, reused across refreshes; the flags carry a
// group row's state across rebuilds of its tree.
struct GroupInfo {
  std::int64_t id = 0;
  std::string groupName;
  std::string vipCode;            // activation packages only
  std::string deviceVersionCode;  // activation packages only
  bool expanded = false;          // the row is unfolded
  bool selected = false;          // the row is selected, so its phones are shown
  bool ticked = false;            // the whole group was ticked
  bool transferExpanded = false;  // the row is unfolded in the transfer picker
};
