#pragma once

#include <cstdint>
#include <vector>

#include "core/shop_records.h"

// What a window hands the main window with WM_MAIN_CREATE_ORDER (3063): the main window
// shows the purchase page and creates the order. The pointers belong to the sender and are
// valid only during the synchronous send.
struct OrderRequest {
    int orderSource = 0;  // 5 group buying, else 0
    int count = 1;
    std::int64_t groupId = 0;        // the group-buying round
    std::int64_t inviterUserId = 0;  // the user who invited to the round
    int purchaseKind = 0;            // PurchaseKind: 0 new, 1 and 2 renewal, 3 novice, 4 custom
    const PackageInfo* package = nullptr;
    const std::vector<std::int64_t>* renewIds = nullptr;
};
