#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/shop_records.h"
#include "shop/purchase_state.h"

// The body of POST "/app/order/create". A group-buying request (orderSource 5) orders its
// own count at the plain sale price and names its round and inviter when they are set;
// any other order takes the page's quantity and `total`. "renewIds" only when there are
// ids; "totalAmount" is text with two decimals.
Json::Value BuildOrderBody(const PackageInfo& package, const std::vector<std::int64_t>& renewIds,
                           const OrderRequest* request, int pageCount, double pageTotal, int payType);

// What the client keeps of an order-creation reply.
struct PaymentInfo {
    std::string orderNo;
    std::string codeUrl;
    std::string payUrl;
    int payType = 0;
};
PaymentInfo ParsePayment(const Json::Value& reply);

// The state of one order as the order-information reply gives it.
struct OrderState {
    std::string orderNo;
    std::string orderStatus;
    double totalAmount = 0;
    std::string packageName;
    int buyCount = 0;
    std::string createTime;
};
OrderState ParseOrderState(const Json::Value& reply);

// The rows of an order-list reply ("data"."rows"), in answer order.
std::vector<OrderRecord> ParseOrderList(const Json::Value& reply);

// "%.02f".
std::string FormatAmount(double amount);
