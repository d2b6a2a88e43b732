#include "devservice/promo_routes.h"

#include <openssl/sha.h>

#include <chrono>
#include <ctime>

#include "devservice/route_helpers.h"

namespace devservice {
namespace {

constexpr const char* kWeekdayNames[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
constexpr const char* kDayKeys[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
constexpr std::int64_t kChatTimeWindowMs = 10 * 60 * 1000;

// Today's index, Monday first, in local time.
int WeekdayIndex(std::int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_wday + 6) % 7;
}

std::string HourMinute(std::int64_t when) { return FormatTime(when).substr(11, 5); }

std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Html(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) + "</title></head><body>" +
           body + "</body></html>\n";
}

std::string Sha1Upper(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex = Hex(digest, sizeof digest);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::optional<std::int64_t> ParseId(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query component as a form sends it: "+" a blank, "%XX" one byte.
std::string FormDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::multimap<std::string, std::string> QueryOf(const std::string& target) {
    std::multimap<std::string, std::string> params;
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return params;
    std::size_t at = q + 1;
    while (at <= target.size()) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos) end = target.size();
        const std::string pair = target.substr(at, end - at);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            params.emplace(FormDecode(pair.substr(0, eq)),
                           eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1)));
        }
        at = end + 1;
    }
    return params;
}

std::string Param(const std::multimap<std::string, std::string>& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

Json::Value Package(int id, const char* name, double origin, double sale, int days) {
    Json::Value p(Json::objectValue);
    p["id"] = id;
    p["packageName"] = name;
    p["originPrice"] = origin;
    p["salePrice"] = sale;
    p["avgPrice"] = sale / days;
    p["buyDay"] = days;
    p["promotionType"] = 3;
    p["promotionName"] = "续费特惠";
    p["promotionDescription"] = "限时续费特权价";
    p["limitCount"] = 1;
    return p;
}

}  // namespace

PromoRoutes::PromoRoutes(AccountService& accounts) : accounts_(accounts) {}

void PromoRoutes::set_base_url(std::string url) {
    std::lock_guard l(mu_);
    baseUrl_ = std::move(url);
}

void PromoRoutes::SetChatKey(std::string key) {
    std::lock_guard l(mu_);
    chatKey_ = std::move(key);
}

void PromoRoutes::SetClock(Clock clock) {
    std::lock_guard l(mu_);
    clock_ = std::move(clock);
}

std::int64_t PromoRoutes::NowMs() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void PromoRoutes::SetReminder(Json::Value data) {
    std::lock_guard l(mu_);
    reminder_ = std::move(data);
    reminderSet_ = true;
}

void PromoRoutes::SetWeeklyRecord(std::int64_t accountId, Json::Value record) {
    std::lock_guard l(mu_);
    weekly_[accountId] = std::move(record);
}

Json::Value PromoRoutes::WeeklyRecord(std::int64_t accountId) {
    std::lock_guard l(mu_);
    return RecordOf(accountId);
}

void PromoRoutes::SetUpcomingSeconds(std::int64_t seconds) {
    std::lock_guard l(mu_);
    upcomingSeconds_ = seconds;
    sessions_.clear();
}

void PromoRoutes::SetGroupRenewSeconds(std::int64_t seconds) {
    std::lock_guard l(mu_);
    groupRenewSeconds_ = seconds;
}

void PromoRoutes::SetAvailableHours(std::int64_t accountId, int hours) {
    std::lock_guard l(mu_);
    availableHours_[accountId] = hours;
}

std::vector<PromoRoutes::ChatVisit> PromoRoutes::chat_visits() const {
    std::lock_guard l(mu_);
    return chatVisits_;
}

Json::Value& PromoRoutes::RecordOf(std::int64_t accountId) {
    auto it = weekly_.find(accountId);
    if (it != weekly_.end()) return it->second;
    // A new week: the days before today alternately signed and missed, one make-up sign.
    const int today = WeekdayIndex(Now());
    Json::Value r(Json::objectValue);
    for (int i = 0; i < 7; ++i) r[kDayKeys[i]] = i < today && i % 2 == 0 ? Json::Value(1) : Json::Value();
    r["id"] = Json::Int64(500000 + accountId);
    r["userId"] = Json::Int64(accountId);
    r["accumulateGainDuration"] = Json::Int64(7200);
    r["accumulateSignNumber"] = 2;
    r["dayOfWeek"] = kWeekdayNames[today];
    r["createBy"] = "system";
    r["createTime"] = FormatTime(Now() - today * 86400);
    r["updateBy"] = "";
    r["updateTime"] = "";
    r["remark"] = "";
    r["delFlag"] = 0;
    r["giveSignNumber"] = 0;
    r["isDoubling"] = 0;
    r["monthlyFreeSignNumber"] = 1;
    return weekly_[accountId] = r;
}

ApiAnswer PromoRoutes::UserSign(std::int64_t accountId, const std::string& body) {
    auto sent = ObjectBody(body);
    if (!sent) return Refuse(400, kBadParameters);
    Json::Value& stored = RecordOf(accountId);
    auto refuse = [] {
        ApiAnswer a;
        a.msg = "签到失败";
        a.data = false;
        return a;
    };
    auto day = [](const Json::Value& v) { return v.isInt() ? v.asInt() : 0; };
    int changed = -1;
    for (int i = 0; i < 7; ++i) {
        const int was = day(stored[kDayKeys[i]]);
        const int now = day((*sent)[kDayKeys[i]]);
        if (was == now) continue;
        if (changed >= 0 || was != 0 || now != 1) return refuse();
        changed = i;
    }
    const int today = WeekdayIndex(Now());
    if (changed < 0 || changed > today) return refuse();
    const bool makeUp = changed < today;
    if (!(*sent)["isSupplementarySignature"].isBool() || (*sent)["isSupplementarySignature"].asBool() != makeUp) {
        return refuse();
    }
    // A make-up sign uses this month's free signs first, then the granted ones.
    int monthly = stored["monthlyFreeSignNumber"].asInt();
    int given = stored["giveSignNumber"].asInt();
    if (makeUp) {
        if (monthly > 0) {
            --monthly;
        } else if (given > 0) {
            --given;
        } else {
            return refuse();
        }
    }
    for (const char* key :
         {"id", "userId", "accumulateGainDuration", "accumulateSignNumber", "delFlag", "isDoubling"}) {
        if (!(*sent)[key].isIntegral() || (*sent)[key].asInt64() != stored[key].asInt64()) return refuse();
    }
    if (!(*sent)["monthlyFreeSignNumber"].isInt() || (*sent)["monthlyFreeSignNumber"].asInt() != monthly ||
        !(*sent)["giveSignNumber"].isInt() || (*sent)["giveSignNumber"].asInt() != given) {
        return refuse();
    }
    stored[kDayKeys[changed]] = 1;
    stored["monthlyFreeSignNumber"] = monthly;
    stored["giveSignNumber"] = given;
    stored["accumulateGainDuration"] = Json::Int64(stored["accumulateGainDuration"].asInt64() + 3600);
    stored["accumulateSignNumber"] = stored["accumulateSignNumber"].asInt() + 1;
    stored["updateTime"] = FormatTime(Now());
    ApiAnswer a;
    a.data = true;
    return a;
}

void PromoRoutes::EnsureSessions() {
    if (!sessions_.empty()) return;
    const std::int64_t now = Now();
    const std::int64_t starts[] = {now - 7200, now - 600, now + upcomingSeconds_};
    for (int i = 0; i < 3; ++i) {
        Session s;
        s.id = kFirstSessionId + i;
        s.startsAt = starts[i];
        s.endsAt = starts[i] + 3600;
        s.totalCount = 50;
        s.remainingCount = i == 0 ? 0 : 50;
        sessions_.push_back(s);
    }
}

Json::Value PromoRoutes::SessionJson(const Session& s) const {
    const std::int64_t now = Now();
    const int status = now < s.startsAt ? 0 : (now < s.endsAt ? 1 : 2);
    Json::Value v(Json::objectValue);
    v["id"] = Json::Int64(s.id);
    v["sessionName"] = HourMinute(s.startsAt);
    v["flashPromotionId"] = 31;
    v["startTime"] = FormatTime(s.startsAt);
    v["endTime"] = FormatTime(s.endsAt);
    v["totalCount"] = s.totalCount;
    v["remainingCount"] = s.remainingCount;
    v["status"] = status;
    v["seconds"] = Json::Int64(status == 0 ? s.startsAt - now : 0);
    v["stockStatus"] = s.remainingCount > 0 ? 1 : 0;
    return v;
}

ApiAnswer PromoRoutes::SessionDetail(const std::string& idText) {
    EnsureSessions();
    const auto id = ParseId(idText);
    for (const Session& s : sessions_) {
        if (id && s.id == *id) {
            ApiAnswer a;
            a.data = SessionJson(s);
            return a;
        }
    }
    return Refuse(500, "场次不存在");
}

ApiAnswer PromoRoutes::Seckill(std::int64_t accountId, const std::string& idText) {
    EnsureSessions();
    const auto id = ParseId(idText);
    for (Session& s : sessions_) {
        if (!id || s.id != *id) continue;
        const std::int64_t now = Now();
        if (now < s.startsAt) return Refuse(500, "活动尚未开始");
        if (now >= s.endsAt || s.remainingCount <= 0) return Refuse(500, "活动已结束");
        if (!s.grabbedBy.insert(accountId).second) return Refuse(500, "您已领取过了");
        --s.remainingCount;
        const std::int64_t n = nextGrantedPhone_++;
        accounts_.AddPhoneToAccount(accountId, AccountService::GiftPhone(880000 + n, "SK-DEV-" + std::to_string(n),
                                                                         "秒杀云手机" + std::to_string(n)));
        return ApiAnswer{};
    }
    return Refuse(500, "场次不存在");
}

ApiAnswer PromoRoutes::GroupRenewPackages(const std::string& body) const {
    auto sent = ObjectBody(body);
    if (!sent || !(*sent)["vipCode"].isString() || !(*sent)["isGroupRenew"].isBool() ||
        !(*sent)["renewIds"].isArray() || (*sent)["renewIds"].size() != 1) {
        return Refuse(400, kBadParameters);
    }
    Json::Value tier(Json::objectValue);
    tier["vipCode"] = (*sent)["vipCode"];
    tier["vipName"] = "畅玩型";
    tier["deviceVersionCode"] = "V12";
    tier["deviceVersionName"] = "安卓12";
    tier["groupRenewActivityTime"] = Json::Int64(groupRenewSeconds_);
    Json::Value list(Json::arrayValue);
    list.append(Package(301, "月卡", 59.0, 39.9, 30));
    list.append(Package(302, "季卡", 169.0, 109.9, 90));
    list.append(Package(303, "半年卡", 329.0, 199.9, 180));
    list.append(Package(304, "年卡", 599.0, 369.9, 365));
    list.append(Package(305, "周卡", 19.0, 12.9, 7));
    tier["packageList"] = list;
    ApiAnswer a;
    a.data = Json::Value(Json::arrayValue);
    a.data.append(tier);
    return a;
}

ApiAnswer PromoRoutes::Articles(const std::string& body) const {
    auto sent = ObjectBody(body);
    if (!sent || !(*sent)["type"].isInt() || !(*sent)["pageSize"].isInt()) return Refuse(400, kBadParameters);
    const int type = (*sent)["type"].asInt();
    const int pageSize = (*sent)["pageSize"].asInt();
    const std::int64_t now = Now();
    const struct {
        std::int64_t id;
        int type;
        std::int64_t age;
        const char* title;
    } articles[] = {
        {kArticleRecent, 1, 86400, "新版本上线公告"},
        // A minute past fifteen days: the client's time() reads a coarse clock that can be a
        // second behind this one, so an article exactly fifteen days old would still be recent
        // to it now and then.
        {kArticleFifteenDays, 2, 1296000 + 60, "云手机使用教程"},
        {kArticleOld, 1, 20 * 86400, "春季活动回顾"},
    };
    Json::Value rows(Json::arrayValue);
    for (const auto& a : articles) {
        if ((type != 0 && a.type != type) || static_cast<int>(rows.size()) >= pageSize) continue;
        Json::Value row(Json::objectValue);
        row["id"] = Json::Int64(a.id);
        row["title"] = a.title;
        row["coverUrl"] = baseUrl_ + "/static/article_t" + std::to_string(a.type) + "_" + std::to_string(a.id) + ".png";
        row["createTime"] = FormatTime(now - a.age);
        row["createBy"] = "admin";
        row["type"] = a.type;
        row["url"] = baseUrl_ + "/article/" + std::to_string(a.id) + ".html";
        rows.append(row);
    }
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["rows"] = rows;
    answer.data["total"] = rows.size();
    return answer;
}

ApiAnswer PromoRoutes::Exchange(std::int64_t accountId) {
    auto it = availableHours_.emplace(accountId, 6).first;
    if (it->second <= 0) return Refuse(500, "暂无可兑换时长");
    const std::int64_t n = nextGrantedPhone_++;
    Json::Value phone(Json::objectValue);
    phone["id"] = Json::Int64(880000 + n);
    phone["instanceCode"] = "INV-DEV-" + std::to_string(n);
    phone["instanceId"] = phone["instanceCode"];
    phone["instanceName"] = "邀请奖励云手机" + std::to_string(n);
    phone["vipCode"] = "VIP1";
    phone["vipName"] = "畅玩型";
    phone["expiresIn"] = it->second * 3600;
    accounts_.AddPhoneToAccount(accountId, phone);
    it->second = 0;
    ApiAnswer a;
    a.data = Json::Value(Json::objectValue);
    a.data["id"] = phone["id"];
    a.data["instanceName"] = phone["instanceName"];
    a.data["instanceCode"] = phone["instanceCode"];
    a.data["isNew"] = true;
    return a;
}

std::optional<ApiAnswer> PromoRoutes::Handle(const std::string& api_path, const std::string& method,
                                             const std::string& authorization, const std::string& body) {
    const auto account = accounts_.AccountOfToken(authorization);
    if (!account) return std::nullopt;  // every route here needs a signed-in user
    std::lock_guard l(mu_);
    if (api_path == "/app/activity/reminder" && method == "GET") {
        ApiAnswer a;
        if (reminderSet_) {
            a.data = reminder_.isNull() ? Json::Value(Json::objectValue) : reminder_;
            if (reminder_.isNull()) a.data["show"] = false;
        } else {
            a.data["show"] = true;
            a.data["id"] = 41;
            a.data["title"] = "";
            a.data["content"] = "";
            a.data["pcImageUrl"] = baseUrl_ + "/static/activity_demo.png";
            a.data["imageUrl"] = baseUrl_ + "/static/activity_demo.png";
            a.data["url"] = baseUrl_ + "/activity/demo.html";
            a.data["activityType"] = 1;
        }
        return a;
    }
    if (api_path == "/appUserWeeklySign/getAppUserWeeklySignByUserId" && method == "POST") {
        ApiAnswer a;
        a.data = RecordOf(*account);
        return a;
    }
    if (api_path == "/appUserWeeklySign/userSign" && method == "POST") return UserSign(*account, body);
    if (api_path == "/app/activity/flash/session/list" && method == "GET") {
        EnsureSessions();
        ApiAnswer a;
        a.data = Json::Value(Json::arrayValue);
        for (const Session& s : sessions_) a.data.append(SessionJson(s));
        return a;
    }
    const std::string detail = "/app/activity/flash/session/";
    if (api_path.rfind(detail, 0) == 0 && method == "GET") return SessionDetail(api_path.substr(detail.size()));
    const std::string grab = "/app/activity/flash/seckill/";
    if (api_path.rfind(grab, 0) == 0 && method == "POST") return Seckill(*account, api_path.substr(grab.size()));
    if (api_path == "/app/vip/package/versionList" && method == "POST") return GroupRenewPackages(body);
    if (api_path == "/app/report/page" && method == "POST") {
        if (!Members(body, {"pageName", "pageCode", "pageParam"})) return Refuse(400, kBadParameters);
        return ApiAnswer{};
    }
    if (api_path == "/app/article/list" && method == "POST") return Articles(body);
    if (api_path == "/app/message/list" && method == "POST") {
        ApiAnswer a;
        a.data["rows"] = Json::Value(Json::arrayValue);
        const char* titles[] = {"系统维护通知", "续费提醒", "新功能上线"};
        for (int i = 0; i < 3; ++i) {
            Json::Value row(Json::objectValue);
            row["title"] = titles[i];
            row["content"] = std::string(titles[i]) + "：详情请查看活动公告。";
            row["createTime"] = FormatTime(Now() - (i + 1) * 3600);
            a.data["rows"].append(row);
        }
        return a;
    }
    if (api_path == "/app/activity/reward/time" && method == "GET") {
        const int available = availableHours_.emplace(*account, 6).first->second;
        ApiAnswer a;
        a.data["totalHours"] = 12;
        a.data["availableHours"] = available;
        a.data["totalTime"] = 12 * 3600;
        a.data["availableTime"] = available * 3600;
        a.data["totalTimeText"] = "12小时";
        a.data["availableTimeText"] = std::to_string(available) + "小时";
        return a;
    }
    if (api_path == "/app/activity/reward/list" && method == "POST") {
        ApiAnswer a;
        a.data["rows"] = Json::Value(Json::arrayValue);
        const char* names[] = {"小明", "阿花", "老王"};
        for (int i = 0; i < 3; ++i) {
            Json::Value row(Json::objectValue);
            row["id"] = 600 + i;
            row["nickName"] = names[i];
            row["rewardHours"] = 4;
            row["rewardTime"] = 4 * 3600;
            row["rewardTimeText"] = "4小时";
            row["createTime"] = FormatTime(Now() - (i + 1) * 86400);
            a.data["rows"].append(row);
        }
        return a;
    }
    if (api_path == "/app/activity/reward/exchange" && method == "POST") return Exchange(*account);
    return std::nullopt;
}

std::string PromoRoutes::ChatPage(const std::multimap<std::string, std::string>& params) {
    ChatVisit visit;
    for (const auto& [name, value] : params) visit.params.emplace(name, value);
    visit.name = Param(params, "c_name");
    const std::string nonce = Param(params, "nonce");
    const std::string timestamp = Param(params, "timestamp");
    const std::string token = Param(params, "web_token");
    const std::string expected =
        Sha1Upper("nonce=" + nonce + "&timestamp=" + timestamp + "&web_token=" + token + "&" + chatKey_);
    const auto when = ParseId(timestamp);
    visit.accepted = Param(params, "web_plugin_id") == kDemoChatPluginId && nonce.size() == 16 && !token.empty() &&
                     when && std::llabs(*when - NowMs()) <= kChatTimeWindowMs &&
                     SameText(Param(params, "signature"), expected);
    chatVisits_.push_back(visit);
    if (!visit.accepted) return Html("客服", "<h1>签名校验失败</h1>");
    return Html("客服", "<h1>您好，" + HtmlEscape(visit.name) + "</h1><p>客服在线，请描述您的问题。</p>");
}

std::optional<std::string> PromoRoutes::Page(const std::string& path, const std::string& target) {
    std::lock_guard l(mu_);
    if (path == "/im_client/") return ChatPage(QueryOf(target));
    if (path == "/activity/demo.html") return Html("活动详情", "<h1>限时活动</h1><p>活动详情页。</p>");
    const std::string article = "/article/";
    if (path.rfind(article, 0) == 0 && path.size() > article.size() + 5 && path.ends_with(".html")) {
        const auto id = ParseId(path.substr(article.size(), path.size() - article.size() - 5));
        if (id) return Html("活动公告", "<h1>文章 " + std::to_string(*id) + "</h1>");
    }
    return std::nullopt;
}

}  // namespace devservice
