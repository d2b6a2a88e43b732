#pragma once

#include <cstdint>
#include <string>

#include "core/model/user_data.h"
#include "ui/core/window_types.h"

// What the batch commands need to know about the ticked phones, collected in one pass
// over the ordered phone list.
struct PadStats {
    std::int64_t firstId = 0;
    ui::HWND anchorWindow = nullptr;
    std::string masterCode;      // the ticked group-control master, while group control is on
    std::string openWindowCode;  // the first other ticked phone whose window is open
    std::string firstCode;       // the first ticked phone that went to neither of the two
    std::wstring faultyName;     // the first ticked faulty phone's name
    int shownCount = 0;
    int tickedCount = 0;
    int shownTickedCount = 0;
    int ownTickedCount = 0;  // ticked and neither authorized to nor by another account

    void Collect();
    void CollectFrom(const UserData& store);
};
