#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/pad_info.h"

// The sort modes of the phone list, as the sort menu names them.
enum PadSortMode : int {
    kSortDefault = 0,       // "默认": the service's sort text, higher first
    kSortDeviceName = 1,    // "设备名称"
    kSortNumber = 2,        // "数字序号": every digit of the name as one number
    kSortPrefixNumber = 3,  // "首段数字": the first run of digits, signed
    kSortRemainTime = 4,    // "剩余时长"
    kSortStatus = 5,        // "设备状态"
};

// True when `a` goes before `b` in `mode`; an unknown mode sorts as the default one. Texts
// compare byte-wise as UTF-8.
bool ComparePads(int mode, const PadInfo& a, const PadInfo& b);

// Sorts `codes` by ComparePads of their records, keeping equal ones in their order. The
// default mode is no strict ordering, so this is a merge sort that only ever asks the
// comparator and needs no consistency from it: it ends and keeps every code whatever the
// answers. A code without a record sorts as an empty record.
void SortPadCodes(int mode, std::vector<std::string>& codes,
                  const std::unordered_map<std::string, std::shared_ptr<PadInfo>>& pads);
