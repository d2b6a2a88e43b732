#include "shop/order.h"

#include <cstdio>

namespace {

const Json::Value& Member(const Json::Value& v, const char* key) {
    static const Json::Value kNull;
    return v.isObject() ? v[key] : kNull;
}

std::string Text(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isString() ? m.asString() : std::string();
}

int Int(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isInt() ? m.asInt() : 0;
}

double Double(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isNumeric() && !m.isBool() ? m.asDouble() : 0;
}

}  // namespace

std::string FormatAmount(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", amount);
    return text;
}

Json::Value BuildOrderBody(const PackageInfo& package, const std::vector<std::int64_t>& renewIds,
                           const OrderRequest* request, int pageCount, double pageTotal, int payType) {
    Json::Value body(Json::objectValue);
    double total = pageTotal;
    if (request && request->orderSource == kOrderSourceGroupBuying) {
        if (request->groupId != 0) body["groupId"] = Json::Int64(request->groupId);
        if (request->inviterUserId != 0) body["inviterUserId"] = Json::Int64(request->inviterUserId);
        body["orderSource"] = kOrderSourceGroupBuying;
        body["count"] = request->count;
        total = request->count * package.salePrice;
    } else {
        body["count"] = request && request->count > 0 ? request->count : pageCount;
    }
    body["packageId"] = package.id;
    body["totalAmount"] = FormatAmount(total);
    body["payType"] = payType;
    if (!renewIds.empty()) {
        Json::Value ids(Json::arrayValue);
        for (std::int64_t id : renewIds) ids.append(Json::Int64(id));
        body["renewIds"] = ids;
    }
    return body;
}

PaymentInfo ParsePayment(const Json::Value& reply) {
    const Json::Value& data = Member(reply, "data");
    PaymentInfo info;
    info.orderNo = Text(data, "orderNo");
    info.codeUrl = Text(data, "codeUrl");
    info.payUrl = Text(data, "payUrl");
    info.payType = Int(data, "payType");
    return info;
}

OrderState ParseOrderState(const Json::Value& reply) {
    const Json::Value& data = Member(reply, "data");
    OrderState state;
    state.orderNo = Text(data, "orderNo");
    state.orderStatus = Text(data, "orderStatus");
    state.totalAmount = Double(data, "totalAmount");
    state.packageName = Text(data, "packageName");
    state.buyCount = Int(data, "buyCount");
    state.createTime = Text(data, "createTime");
    return state;
}

std::vector<OrderRecord> ParseOrderList(const Json::Value& reply) {
    std::vector<OrderRecord> orders;
    const Json::Value& rows = Member(Member(reply, "data"), "rows");
    if (!rows.isArray()) return orders;
    for (const Json::Value& r : rows) {
        OrderRecord order;
        order.orderNo = Text(r, "orderNo");
        order.packageName = Text(r, "packageName");
        order.orderStatus = Text(r, "orderStatus");
        order.orderTypeDesc = Text(r, "orderTypeDesc");
        order.buyCount = Int(r, "buyCount");
        order.totalAmount = Double(r, "totalAmount");
        order.createTime = Text(r, "createTime");
        orders.push_back(std::move(order));
    }
    return orders;
}
