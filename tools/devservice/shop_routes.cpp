// The shop routes of the stand-in: catalogue, orders and payment, activation and
// redemption codes.
#include "devservice/shop_routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "devservice/route_helpers.h"

namespace devservice {
namespace {

struct TierRow {
    const char* code;
    const char* name;
    double monthly;
};
constexpr TierRow kTiers[] = {
    {"VIP1", "畅玩型", 29.9},
    {"VIP2", "标准型", 39.9},
    {"VIP3", "高级型", 59.9},
    {"VIP4", "旗舰型", 99.9},
};
constexpr const char* kCustomTier = "CUSTOM_WZRY";

Json::Value Package(int id, int type, const char* name, double origin, double sale, int days, int promotion,
                    const char* promotionName, const char* promotionText, int limit, int min) {
    Json::Value p(Json::objectValue);
    p["id"] = id;
    p["packageType"] = type;
    p["packageName"] = name;
    p["originPrice"] = origin;
    p["salePrice"] = sale;
    p["avgPrice"] = std::round(sale / days * 100) / 100;
    p["buyDay"] = days;
    p["promotionType"] = promotion;
    p["promotionName"] = promotionName;
    p["promotionDescription"] = promotionText;
    p["limitCount"] = limit;
    p["minCount"] = min;
    return p;
}

// The packages of one system version: a month for everyone, a quarter whose first unit is
// cheaper, a renewal-only month sold four at least, a new-purchase week sold three at least, a campaign
// month without the full-reduction discount, and for the first tier one package whose
// minimum is above its limit (never listed).
Json::Value Packages(int base, double monthly, bool unlistable) {
    Json::Value list(Json::arrayValue);
    list.append(Package(base + 1, 0, "月卡", monthly * 1.2, monthly, 30, 0, "", "", 99, 0));
    list.append(
        Package(base + 2, 0, "季卡", monthly * 3, monthly * 2.5, 90, 1, "首单特惠", "首件特价，其余原价", 99, 0));
    list.append(Package(base + 3, 2, "续费月卡", monthly * 1.2, monthly * 0.9, 30, 0, "", "", 99, 4));
    list.append(Package(base + 4, 1, "新购周卡", monthly / 2, monthly / 3, 7, 0, "", "", 10, 3));
    list.append(
        Package(base + 5, 0, "活动月卡", monthly * 1.2, monthly * 0.8, 30, 97, "限时活动", "活动价不参与满减", 99, 0));
    if (unlistable) list.append(Package(base + 6, 0, "批量年卡", monthly * 12, monthly * 10, 365, 0, "", "", 2, 5));
    return list;
}

Json::Value System(const char* code, const char* name, const char* status, Json::Value packages) {
    Json::Value s(Json::objectValue);
    s["deviceVersionCode"] = code;
    s["deviceVersionName"] = name;
    s["saleStatus"] = status;  // the service sends it as text
    s["packageList"] = std::move(packages);
    return s;
}

Json::Value Supplier(const char* supplier, const char* alias, Json::Value systems) {
    Json::Value v(Json::objectValue);
    v["supplier"] = supplier;
    v["alias"] = alias;
    v["systemVersion"] = std::move(systems);
    return v;
}

Json::Value BuildCatalogue() {
    Json::Value tiers(Json::arrayValue);
    for (int t = 0; t < 4; ++t) {
        const TierRow& row = kTiers[t];
        const int base = (t + 1) * 1000;
        Json::Value tier(Json::objectValue);
        tier["vipCode"] = row.code;
        tier["vipName"] = row.name;
        tier["vipDescription"] = std::string(row.name) + " 云端挂机 多开畅玩";
        Json::Value suppliers(Json::arrayValue);
        // An unknown supplier first in the answer: the client lists it after the known ones.
        Json::Value other(Json::arrayValue);
        other.append(System("V12", "安卓12", "0", Packages(base + 900, row.monthly, false)));
        suppliers.append(Supplier("tencent", "腾讯云线路", other));
        Json::Value intelligent(Json::arrayValue);
        intelligent.append(System("V8", "安卓8", "1", Packages(base + 100, row.monthly, false)));
        intelligent.append(System("V10", "安卓10", "0", Packages(base + 110, row.monthly, false)));
        intelligent.append(System("V12", "安卓12", "0", Packages(base + 120, row.monthly, t == 0)));
        intelligent.append(System("V13", "安卓13", "0", Packages(base + 130, row.monthly, false)));
        intelligent.append(System("V14", "安卓14", "0", Json::Value(Json::arrayValue)));  // nothing sold yet
        suppliers.append(Supplier("intelligent", "自研线路", intelligent));
        Json::Value baidu(Json::arrayValue);
        baidu.append(System("V8", "安卓8", "2", Packages(base + 200, row.monthly, false)));  // not offered
        baidu.append(System("V10", "安卓10", "0", Packages(base + 210, row.monthly, false)));
        baidu.append(System("V12", "安卓12", "0", Packages(base + 220, row.monthly, false)));
        suppliers.append(Supplier("baidu", "百度线路", baidu));
        if (t == 1) {
            Json::Value huoshan(Json::arrayValue);
            huoshan.append(System("V12", "安卓12", "1", Packages(base + 300, row.monthly, false)));
            suppliers.append(Supplier("huoshan", "火山线路", huoshan));
        }
        tier["productVersionVos"] = suppliers;
        tiers.append(tier);
    }
    Json::Value custom(Json::objectValue);
    custom["vipCode"] = kCustomTier;
    custom["vipName"] = "王者定制型";
    custom["vipDescription"] = "王者专享 高帧流畅 稳定挂机";
    Json::Value systems(Json::arrayValue);
    systems.append(System("V10", "安卓10", "0", Packages(9000, 49.9, false)));
    Json::Value suppliers(Json::arrayValue);
    suppliers.append(Supplier("intelligent", "自研线路", systems));
    custom["productVersionVos"] = suppliers;
    tiers.append(custom);
    return tiers;
}

Json::Value BuildGames() {
    Json::Value games(Json::arrayValue);
    Json::Value game(Json::objectValue);
    game["vipCode"] = kCustomTier;
    game["vipName"] = "王者定制型";
    game["iconUrl"] = "";
    game["gamePicture"] = "";
    game["gameName"] = "王者荣耀";
    game["labelType"] = 1;
    games.append(game);
    return games;
}

// The price rules the client shows: promotion 1 sells the first unit at the sale price and
// the others at the original price; the full-reduction discount (20 per 70, 10 more for a
// rest of 40 to 69) except for promotion 97.
double Total(const Json::Value& p, int count, std::size_t phones, bool renewal, bool fullReduction) {
    const double sale = p["salePrice"].asDouble();
    const double origin = p["originPrice"].asDouble();
    const int promotion = p["promotionType"].asInt();
    const double units = renewal ? static_cast<double>(count) * static_cast<double>(phones) : count;
    double total = promotion == 1 && units > 1 ? (units - 1) * origin + sale : units * sale;
    if (fullReduction && promotion != 97 && total > 0) {
        const auto v = static_cast<long long>(std::round(total * 100) / 100);
        if (v >= 70) total -= static_cast<double>(v / 70) * 20;
        if (v % 70 >= 40) total -= 10;
    }
    return total;
}

std::string Amount(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", value);
    return text;
}

// The demo codes: new-phone codes create a phone once, renewal codes add 30 days once; the
// others answer their status every time. Anything else does not exist (3).
struct DemoCode {
    const char* code;
    int status;    // the answer while unused
    bool renewal;  // a renewal code (extend); otherwise a new-phone code
};
constexpr DemoCode kCodes[] = {
    {"ACT-NEW-0001", 0, false}, {"ACT-NEW-0002", 0, false}, {"ACT-NEW-0003", 0, false}, {"ACT-REN-0001", 0, true},
    {"ACT-REN-0002", 0, true},  {"ACT-REN-0003", 0, true},  {"ACT-EXPIRED", 1, false},  {"ACT-USED", 2, false},
    {"ACT-ERROR", 4, false},    {"ACT-MISMATCH", 5, false}, {"ACT-ONLY-ONE", 6, false}, {"ACT-SHORTAGE", 7, false},
    {"ACT-TIMEOUT", 10, false},
};
constexpr const char* kRedemptionCodes[] = {"RDM-0001", "RDM-0002", "RDM-0003"};
constexpr std::int64_t kDay = 86400;

}  // namespace

Json::Value ShopService::FindPackage(int id) {
    for (const Json::Value& tier : ShopService::Catalogue()) {
        for (const Json::Value& supplier : tier["productVersionVos"]) {
            for (const Json::Value& system : supplier["systemVersion"]) {
                for (const Json::Value& p : system["packageList"]) {
                    if (p["id"].asInt() != id) continue;
                    Json::Value found = p;
                    found["vipCode"] = tier["vipCode"];
                    found["vipName"] = tier["vipName"];
                    found["supplier"] = supplier["supplier"];
                    found["deviceVersionCode"] = system["deviceVersionCode"];
                    found["deviceVersionName"] = system["deviceVersionName"];
                    found["saleStatus"] = system["saleStatus"];
                    return found;
                }
            }
        }
    }
    return Json::Value();
}

const Json::Value& ShopService::Catalogue() {
    static const Json::Value catalogue = BuildCatalogue();
    return catalogue;
}

const Json::Value& ShopService::CustomGames() {
    static const Json::Value games = BuildGames();
    return games;
}

ShopService::ShopService(AccountService& accounts) : accounts_(accounts) {}

void ShopService::SetFullReduction(bool on) {
    std::lock_guard l(mu_);
    fullReduction_ = on;
}

void ShopService::set_base_url(std::string url) {
    std::lock_guard l(mu_);
    baseUrl_ = std::move(url);
}

std::string ShopService::LastOrderNo() const {
    std::lock_guard l(mu_);
    return orders_.empty() ? std::string() : orders_.back().orderNo;
}

std::optional<ApiAnswer> ShopService::Handle(const std::string& api_path, const std::string& method,
                                             const std::string& token, const std::string& body,
                                             const std::multimap<std::string, std::string>& query) {
    static const char* const kRoutes[] = {
        "/app/vip/v2/customize/package/list",
        "/app/vip/v2/pc/package/versionList",
        "/app/order/create",
        "/app/order/list",
        "/app/activation/use/add",
        "/app/activation/use/extend",
        "/app/activation/applyRedemptionCode",
        "/app/activation/package/list",
    };
    const bool info = api_path.rfind("/app/order/info/", 0) == 0;
    if (!info && std::find(std::begin(kRoutes), std::end(kRoutes), api_path) == std::end(kRoutes)) return std::nullopt;
    auto account = accounts_.AccountOfToken(token);
    if (!account) return Refuse(401, kExpiredText);
    if (api_path == "/app/vip/v2/customize/package/list") {
        ApiAnswer answer;
        answer.data = CustomGames();
        // The game's pictures are the service's own, at this server's address.
        std::lock_guard l(mu_);
        for (Json::Value& game : answer.data) {
            game["iconUrl"] = baseUrl_ + "/static/game_wzry_vip.png";
            game["gamePicture"] = baseUrl_ + "/static/game_wzry.png";
        }
        return answer;
    }
    if (api_path == "/app/vip/v2/pc/package/versionList") {
        ApiAnswer answer;
        answer.data = Catalogue();
        return answer;
    }
    if (info) return OrderInfo(*account, api_path.substr(std::string("/app/order/info/").size()));
    if (api_path == "/app/activation/package/list") {
        ApiAnswer answer;
        answer.data = Json::Value(Json::arrayValue);
        const std::pair<const char*, const char*> kinds[] = {
            {"VIP1", "V12"}, {"VIP2", "V10"}, {"VIP3", "V12"}, {"VIP4", "V8"}};
        std::int64_t sku = 301;
        for (const auto& [vip, version] : kinds) {
            Json::Value p(Json::objectValue);
            p["skuId"] = Json::Int64(sku++);
            p["skuName"] = std::string(vip) + " " + version + "激活套餐";
            p["vipCode"] = vip;
            p["deviceVersionCode"] = version;
            p["vipId"] = static_cast<int>(sku - 301);
            answer.data.append(p);
        }
        return answer;
    }
    if (api_path == "/app/activation/applyRedemptionCode") {
        auto code = query.find("redemptionCode");
        return Redeem(*account, code == query.end() ? std::string() : code->second);
    }
    if (method != "POST") return Refuse(405, "请求方法不支持");
    auto root = ObjectBody(body);
    if (!root) return Refuse(400, kBadParameters);
    if (api_path == "/app/order/create") return CreateOrder(*account, *root);
    if (api_path == "/app/order/list") return OrderList(*account, *root);
    return UseCodes(*account, *root, api_path == "/app/activation/use/extend");
}

ApiAnswer ShopService::CreateOrder(std::int64_t accountId, const Json::Value& body) {
    if (!body["packageId"].isInt() || !body["count"].isInt() || !body["payType"].isInt() ||
        !body["totalAmount"].isString()) {
        return Refuse(400, kBadParameters);
    }
    Json::Value package = ShopService::FindPackage(body["packageId"].asInt());
    const int count = body["count"].asInt();
    const int payType = body["payType"].asInt();
    if (package.isNull() || count < 1 || count > 999 || (payType != 2 && payType != 4)) {
        return Refuse(400, kBadParameters);
    }
    std::vector<std::int64_t> renewIds;
    if (body.isMember("renewIds")) {
        if (!body["renewIds"].isArray() || body["renewIds"].empty()) return Refuse(400, kBadParameters);
        for (const Json::Value& id : body["renewIds"]) {
            if (!id.isInt64()) return Refuse(400, kBadParameters);
            renewIds.push_back(id.asInt64());
        }
        std::vector<std::int64_t> owned;
        for (const Json::Value& phone : accounts_.PhonesOf(accountId)) owned.push_back(phone["id"].asInt64());
        for (std::int64_t id : renewIds) {
            if (std::find(owned.begin(), owned.end(), id) == owned.end()) return Refuse(500, "续费设备不存在");
        }
    }
    const bool renewal = !renewIds.empty();
    const int type = package["packageType"].asInt();
    const std::string status = package["saleStatus"].asString();
    if ((renewal && type == 1) || (!renewal && type == 2) || (status != "0" && !(renewal && status == "1"))) {
        return Refuse(500, "该套餐不可购买");
    }
    const bool groupBuying = body["orderSource"].isInt() && body["orderSource"].asInt() == 5;
    std::lock_guard l(mu_);
    const double total = groupBuying ? count * package["salePrice"].asDouble()
                                     : Total(package, count, renewIds.size(), renewal, fullReduction_);
    if (Amount(total) != body["totalAmount"].asString()) return Refuse(500, "订单金额有误，请刷新后重试");
    Order order;
    char number[32];
    std::snprintf(number, sizeof number, "SO%08d", nextOrder_++);
    order.orderNo = number;
    order.accountId = accountId;
    order.package = package;
    order.count = count;
    order.renewIds = renewIds;
    order.total = total;
    order.payType = payType;
    order.createTime = FormatTime(std::time(nullptr));
    orders_.push_back(order);
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["orderNo"] = order.orderNo;
    answer.data["payType"] = payType;
    answer.data["payUrl"] = baseUrl_ + "/pay/" + order.orderNo;
    answer.data["codeUrl"] = "weixin://wxpay/bizpayurl?pr=" + order.orderNo;
    return answer;
}

namespace {

Json::Value OrderJson(const std::string& orderNo, const Json::Value& package, const std::string& status, int count,
                      double total, const std::string& createTime, bool renewal) {
    Json::Value o(Json::objectValue);
    o["orderNo"] = orderNo;
    o["packageName"] = package["vipName"].asString() + " " + package["packageName"].asString();
    o["orderStatus"] = status;
    o["orderTypeDesc"] = renewal ? "续费" : "新购";
    o["buyCount"] = count;
    o["totalAmount"] = total;
    o["createTime"] = createTime;
    return o;
}

}  // namespace

ApiAnswer ShopService::OrderInfo(std::int64_t accountId, const std::string& orderNo) const {
    std::lock_guard l(mu_);
    for (const Order& o : orders_) {
        if (o.orderNo != orderNo || o.accountId != accountId) continue;
        ApiAnswer answer;
        answer.data = OrderJson(o.orderNo, o.package, o.status, o.count, o.total, o.createTime, !o.renewIds.empty());
        return answer;
    }
    return Refuse(500, "订单不存在");
}

ApiAnswer ShopService::OrderList(std::int64_t accountId, const Json::Value& body) const {
    const int pageNum = body["pageNum"].isInt() ? std::max(1, body["pageNum"].asInt()) : 1;
    const int pageSize = body["pageSize"].isInt() ? std::clamp(body["pageSize"].asInt(), 1, 100) : 10;
    std::lock_guard l(mu_);
    Json::Value rows(Json::arrayValue);
    int seen = 0;
    int total = 0;
    for (auto it = orders_.rbegin(); it != orders_.rend(); ++it) {
        if (it->accountId != accountId) continue;
        ++total;
        if (seen++ < (pageNum - 1) * pageSize || static_cast<int>(rows.size()) >= pageSize) continue;
        rows.append(OrderJson(it->orderNo, it->package, it->status, it->count, it->total, it->createTime,
                              !it->renewIds.empty()));
    }
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["rows"] = rows;
    answer.data["total"] = total;
    return answer;
}

std::string ShopService::AddPhoneLocked(std::int64_t accountId, const Json::Value& package, std::int64_t seconds) {
    const int n = nextPhone_++;
    char code[32];
    std::snprintf(code, sizeof code, "SHOP-%04d", n);
    Json::Value phone(Json::objectValue);
    phone["id"] = Json::Int64(80000 + n);
    phone["instanceCode"] = code;
    phone["instanceId"] = code;
    phone["instanceName"] = "新云手机" + std::to_string(n);
    phone["vipCode"] = package["vipCode"];
    phone["vipName"] = package["vipName"];
    phone["deviceVersionCode"] = package["deviceVersionCode"];
    phone["deviceVersionName"] = package["deviceVersionName"];
    phone["channelCode"] = package.get("supplier", "baidu");
    phone["expiresIn"] = Json::Int64(seconds);
    phone["age"] = 0;
    auto mobile = accounts_.MobileOf(accountId);
    if (!mobile || !accounts_.AddPhone(*mobile, phone)) return {};
    return phone["instanceName"].asString();
}

bool ShopService::PayOrder(const std::string& orderNo) {
    std::lock_guard l(mu_);
    for (Order& o : orders_) {
        if (o.orderNo != orderNo || o.status != "WAIT_PAY") continue;
        o.status = "SUCCESS";
        const std::int64_t seconds = o.package["buyDay"].asInt64() * kDay;
        if (o.renewIds.empty()) {
            for (int i = 0; i < o.count; ++i) AddPhoneLocked(o.accountId, o.package, seconds);
        } else {
            for (std::int64_t id : o.renewIds) accounts_.ExtendPhone(o.accountId, id, seconds * o.count);
        }
        return true;
    }
    return false;
}

std::optional<std::string> ShopService::PaymentPage(const std::string& path, const std::string& method, int& status) {
    if (path == "/app/vip.html") {
        status = 200;
        return std::string(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Skylet云手机服务协议</title></head>"
            "<body><h1>Skylet云手机服务协议</h1><p>本页由本地服务替身提供，仅用于开发与测试。</p></body></html>");
    }
    if (path.rfind("/pay/", 0) != 0) return std::nullopt;
    const std::string orderNo = path.substr(5);
    Json::Value order;
    {
        std::lock_guard l(mu_);
        for (const Order& o : orders_) {
            if (o.orderNo == orderNo)
                order = OrderJson(o.orderNo, o.package, o.status, o.count, o.total, o.createTime, false);
        }
    }
    if (order.isNull()) {
        status = 404;
        return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>订单不存在</body></html>");
    }
    status = 200;
    std::string note;
    if (method == "POST") note = PayOrder(orderNo) ? "<p>支付成功</p>" : "<p>订单已支付或已关闭</p>";
    // The order number is ours (letters and digits), so it goes into the page as it is.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>支付</title></head><body><h1>订单 " + orderNo +
           "</h1><p>金额：" + Amount(order["totalAmount"].asDouble()) + "</p>" + note +
           "<form method=\"post\" action=\"/pay/" + orderNo +
           "\"><button "
           "type=\"submit\">确认支付</button></form><p>本页由本地服务替身提供，仅用于开发与测试。</p></body></html>";
}

ApiAnswer ShopService::UseCodes(std::int64_t accountId, const Json::Value& body, bool extend) {
    const Json::Value& codes = body["activationCodes"];
    if (!codes.isArray() || codes.empty()) return Refuse(400, kBadParameters);
    std::vector<std::int64_t> ids;
    if (extend) {
        if (!body["userInstanceIds"].isArray() || body["userInstanceIds"].empty() || !body["skuId"].isInt64()) {
            return Refuse(400, kBadParameters);
        }
        for (const Json::Value& id : body["userInstanceIds"]) {
            if (!id.isInt64()) return Refuse(400, kBadParameters);
            ids.push_back(id.asInt64());
        }
    }
    std::lock_guard l(mu_);
    Json::Value results(Json::arrayValue);
    int success = 0;
    std::size_t next = 0;
    for (const Json::Value& c : codes) {
        if (!c.isString()) return Refuse(400, kBadParameters);
        const std::string code = c.asString();
        int status = 3;
        std::string names;
        for (const DemoCode& demo : kCodes) {
            if (code != demo.code) continue;
            status = demo.status;
            if (status != 0) break;
            if (usedCodes_.count(code)) {
                status = 2;
            } else if (demo.renewal != extend) {
                status = 5;
            } else if (extend) {
                // One code per phone in order; extra codes go to the last phone.
                const std::int64_t id = ids[std::min(next++, ids.size() - 1)];
                if (!accounts_.ExtendPhone(accountId, id, 30 * kDay)) {
                    status = 5;
                } else {
                    for (const Json::Value& phone : accounts_.PhonesOf(accountId)) {
                        if (phone["id"].asInt64() == id) names = phone["instanceName"].asString();
                    }
                }
            } else {
                Json::Value package(Json::objectValue);
                package["vipCode"] = "VIP1";
                package["vipName"] = "畅玩型";
                package["deviceVersionCode"] = "V12";
                package["deviceVersionName"] = "安卓12";
                package["supplier"] = "baidu";
                names = AddPhoneLocked(accountId, package, 30 * kDay);
                if (names.empty()) status = 4;
            }
            if (status == 0) usedCodes_.insert(code);
            break;
        }
        if (status == 0) ++success;
        Json::Value r(Json::objectValue);
        r["activationCode"] = code;
        r["instancesName"] = names;
        r["activateStatus"] = status;
        results.append(r);
    }
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["useActivationCodes"] = results;
    answer.data["successNum"] = success;
    answer.data["failNum"] = static_cast<int>(results.size()) - success;
    return answer;
}

ApiAnswer ShopService::Redeem(std::int64_t accountId, const std::string& code) {
    std::lock_guard l(mu_);
    ApiAnswer answer;
    answer.data = false;
    if (std::find(std::begin(kRedemptionCodes), std::end(kRedemptionCodes), code) == std::end(kRedemptionCodes) ||
        usedCodes_.count(code)) {
        return answer;
    }
    Json::Value package(Json::objectValue);
    package["vipCode"] = "VIP2";
    package["vipName"] = "标准型";
    package["deviceVersionCode"] = "V10";
    package["deviceVersionName"] = "安卓10";
    package["supplier"] = "intelligent";
    if (AddPhoneLocked(accountId, package, 7 * kDay).empty()) return answer;
    usedCodes_.insert(code);
    answer.data = true;
    return answer;
}

// --- the account side of the shop's effects

std::optional<std::string> AccountService::MobileOf(std::int64_t accountId) const {
    std::lock_guard l(mu_);
    const Account* account = FindById(accountId);
    return account ? std::optional<std::string>(account->mobile) : std::nullopt;
}

std::vector<Json::Value> AccountService::PhonesOf(std::int64_t accountId) const {
    std::lock_guard l(mu_);
    std::vector<Json::Value> out;
    if (const Account* account = FindById(accountId)) {
        for (const Phone& phone : account->phones) out.push_back(PhoneJson(phone));
    }
    return out;
}

bool AccountService::ExtendPhone(std::int64_t accountId, std::int64_t phoneId, std::int64_t seconds) {
    std::lock_guard l(mu_);
    auto account = accounts_.find(accountId);
    if (account == accounts_.end()) return false;
    Phone* phone = FindPhone(account->second, phoneId);
    if (!phone) return false;
    // Time added to a phone that already ran out counts from now.
    phone->expiresAt = std::max(phone->expiresAt, Now()) + seconds;
    return true;
}

}  // namespace devservice
