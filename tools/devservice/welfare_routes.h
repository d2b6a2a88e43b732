#pragma once

#include <json/json.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devservice/accounts.h"

namespace devservice {

// The stand-in's welfare and campaign routes: the two system configuration keys
// ("full.reduction.activity", "multi_group_buy"), the group-buying packages and the newest
// campaign counting down to its end, the novice and custom package lists (offers of the
// catalogue's packages, so orders of them go through), the welfare page type per account,
// captcha pictures that show their digits, and the receive call that grants a phone for
// the right digits, once per account. Thread-safe.
class WelfareRoutes {
public:
    static constexpr std::int64_t kCampaignId = 618001;
    // An account the data set gives no promotion sees the free-phone page.
    static constexpr int kDefaultWelfareType = 0;
    // The welfare type that leaves the device area on the cloud-phone list.
    static constexpr int kPhoneListType = 1;

    explicit WelfareRoutes(AccountService& accounts);

    // Answers the routes of this file; nothing for another route. `target` is the request's
    // path with its query as sent, `query` the query as parsed.
    std::optional<ApiAnswer> Handle(const std::string& api_path, const std::string& method, const std::string& token,
                                    const std::string& body, const std::string& target,
                                    const std::multimap<std::string, std::string>& query);

    // A configuration key's "data" (text by default: full reduction "1", group buying "0,1").
    void SetConfig(const std::string& key, Json::Value data);
    // The campaign: seconds left from now and whether the service marks it ended.
    void SetCampaign(std::int64_t secondsLeft, bool isEnd);
    void SetWelfareType(std::int64_t accountId, int type);
    // The requests of the welfare page as they arrived, query included.
    std::vector<std::string> welfare_targets() const;
    // The digits of a captcha id; empty for none.
    std::string CaptchaCode(const std::string& uuid) const;
    // The PNG of a captcha's digits (ten wide 4-pixel strokes per digit), for the demo and tests.
    static std::string CaptchaPng(const std::string& digits);

private:
    ApiAnswer Captcha();
    ApiAnswer Receive(std::int64_t accountId, const std::string& body);

    AccountService& accounts_;
    mutable std::mutex mu_;
    std::map<std::string, Json::Value> config_;
    std::int64_t campaignEndsMs_ = 0;
    bool campaignEnded_ = false;
    std::map<std::int64_t, int> welfareTypes_;
    std::vector<std::string> welfareTargets_;
    std::map<std::string, std::string> captchas_;  // uuid -> digits
    std::uint32_t captchaSeed_ = 20240618;
    int nextCaptcha_ = 1;
    std::set<std::int64_t> granted_;
    int nextPhone_ = 1;
};

}  // namespace devservice
