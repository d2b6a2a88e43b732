#pragma once

#include <cstdint>
#include <vector>

#include "core/model/shop_records.h"

// An order another window asks the main window to create (message 3063): the main window
// shows the purchase page and creates the order. Built on the sender's stack and valid only
// during the synchronous send: nothing of it is kept.
struct OrderRequest {
    int orderSource = 0;             // 5 a group-buying order, else 0
    int count = 0;                   // units bought; read only for orderSource 5
    std::int64_t groupId = 0;        // sent when not 0
    std::int64_t inviterUserId = 0;  // sent when not 0
    int purchaseKind = 0;            // the kind the page opens in first: 0 new, 1 and 2 renewal, 3 novice, 4 custom
    const PackageInfo* package = nullptr;
    const std::vector<std::int64_t>* renewIds = nullptr;
};
