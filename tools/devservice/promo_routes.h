#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devservice/accounts.h"

namespace devservice {

// The promotion and content routes of the stand-in: the activity reminder, the weekly
// sign-in record per account (a sent-back record that differs from the stored one by more
// than one sign is refused), the flash-sale sessions by time of day with the grab granting a
// phone, the group-renewal packages and the page report, the invitation rewards, articles,
// messages; and the pages they link to outside /api: the activity page, the article pages
// and the chat visitor page "/im_client/", which checks the visit's signature with the chat
// key and greets the visitor. Thread-safe.
class PromoRoutes {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch

    // The chat vendor's demo plug-in id, and the signing key (32 hex digits) the visitor page
    // checks unless another is set (the run command sets one of its own and writes it into the
    // client's config.ini).
    static constexpr const char* kDemoChatPluginId = "skylet-demo";
    static constexpr const char* kDemoChatKey = "5f1c2e8a9b7d4c3e6a0f1b2c3d4e5f60";
    // Article ids and ages: one published a day ago, one exactly 15 days ago, one older.
    static constexpr std::int64_t kArticleRecent = 9001;
    static constexpr std::int64_t kArticleFifteenDays = 9002;
    static constexpr std::int64_t kArticleOld = 9003;
    // Flash-sale session ids start above 2^31, so a client that cuts them to 32 bits misses.
    static constexpr std::int64_t kFirstSessionId = 2147483648LL + 7;

    explicit PromoRoutes(AccountService& accounts);

    // Answers the routes of this file; nothing for another route.
    std::optional<ApiAnswer> Handle(const std::string& api_path, const std::string& method,
                                    const std::string& authorization, const std::string& body);
    // The HTML of a page outside /api; nothing for another path. `target` is the request's
    // path with its query as sent; the query is read as a form is ("+" a blank).
    std::optional<std::string> Page(const std::string& path, const std::string& target);

    void set_base_url(std::string url);
    void SetChatKey(std::string key);
    void SetClock(Clock clock);

    // Tests and the demo: what the reminder answers ("data"); null data: "show" false.
    void SetReminder(Json::Value data);
    // The week's record of an account as the service keeps it ("monday".."sunday", counters,
    // "dayOfWeek", ...); replaced whole.
    void SetWeeklyRecord(std::int64_t accountId, Json::Value record);
    Json::Value WeeklyRecord(std::int64_t accountId);
    // The seconds until the upcoming flash-sale session opens (default 3725).
    void SetUpcomingSeconds(std::int64_t seconds);
    // The seconds left in the group-renewal offer the package list announces (default 90061).
    void SetGroupRenewSeconds(std::int64_t seconds);
    // The hours an account can still exchange for time.
    void SetAvailableHours(std::int64_t accountId, int hours);
    // The chat visits the visitor page saw: whether the signature held, and the visitor's name.
    struct ChatVisit {
        bool accepted = false;
        std::string name;
        std::map<std::string, std::string> params;
    };
    std::vector<ChatVisit> chat_visits() const;

private:
    struct Session {
        std::int64_t id = 0;
        std::int64_t startsAt = 0;  // seconds
        std::int64_t endsAt = 0;
        int totalCount = 0;
        int remainingCount = 0;
        std::set<std::int64_t> grabbedBy;
    };

    std::int64_t NowMs() const;
    std::int64_t Now() const { return NowMs() / 1000; }
    Json::Value& RecordOf(std::int64_t accountId);
    ApiAnswer UserSign(std::int64_t accountId, const std::string& body);
    void EnsureSessions();
    Json::Value SessionJson(const Session& s) const;
    ApiAnswer SessionDetail(const std::string& idText);
    ApiAnswer Seckill(std::int64_t accountId, const std::string& idText);
    ApiAnswer GroupRenewPackages(const std::string& body) const;
    ApiAnswer Articles(const std::string& body) const;
    ApiAnswer Exchange(std::int64_t accountId);
    std::string ChatPage(const std::multimap<std::string, std::string>& params);

    AccountService& accounts_;
    mutable std::mutex mu_;
    Clock clock_;
    std::string baseUrl_;
    std::string chatKey_ = kDemoChatKey;
    Json::Value reminder_;
    bool reminderSet_ = false;
    std::map<std::int64_t, Json::Value> weekly_;
    std::vector<Session> sessions_;
    std::int64_t upcomingSeconds_ = 3725;
    std::int64_t groupRenewSeconds_ = 90061;
    std::map<std::int64_t, int> availableHours_;
    std::int64_t nextGrantedPhone_ = 1;
    std::vector<ChatVisit> chatVisits_;
};

}  // namespace devservice
