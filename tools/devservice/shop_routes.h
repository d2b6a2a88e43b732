#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "devservice/accounts.h"

namespace devservice {

// The shop of the stand-in: the package catalogue (general tiers VIP1-VIP4 and one custom
// tier with its game; suppliers baidu, intelligent, huoshan and one the client does not
// know), orders with their payment, the order list, activation codes with their package
// list, and redemption codes. A paid order takes effect on the buyer's phones: a purchase
// adds phones, a renewal adds days. Thread-safe.
class ShopService {
public:
    explicit ShopService(AccountService& accounts);

    // Answers the shop's API routes; nothing for another route. `query` holds the
    // request's query parameters.
    std::optional<ApiAnswer> Handle(const std::string& api_path, const std::string& method, const std::string& token,
                                    const std::string& body, const std::multimap<std::string, std::string>& query);

    // The shop's web pages: the service agreement "/app/vip.html", and the stand-in payment
    // page of an order ("/pay/<orderNo>"), which GET shows and POST pays. Nothing for another
    // path; `status` gets the HTTP status.
    std::optional<std::string> PaymentPage(const std::string& path, const std::string& method, int& status);

    // Pays an order as the payment provider would; false when there is no such order
    // waiting for payment.
    bool PayOrder(const std::string& orderNo);
    // The number of the newest order, empty when there is none.
    std::string LastOrderNo() const;
    // Whether the service grants the full-reduction discount (off at start).
    void SetFullReduction(bool on);
    // The site address the payment page addresses are built on.
    void set_base_url(std::string url);

    static const Json::Value& Catalogue();
    static const Json::Value& CustomGames();
    // The catalogue's package of that id with the tier, supplier and system it belongs to;
    // null when none.
    static Json::Value FindPackage(int id);

private:
    struct Order {
        std::string orderNo;
        std::int64_t accountId = 0;
        Json::Value package;  // the catalogue's package, with its tier, supplier and system
        int count = 0;
        std::vector<std::int64_t> renewIds;
        double total = 0;
        int payType = 0;
        std::string status = "WAIT_PAY";
        std::string createTime;
    };

    ApiAnswer CreateOrder(std::int64_t accountId, const Json::Value& body);
    ApiAnswer OrderInfo(std::int64_t accountId, const std::string& orderNo) const;
    ApiAnswer OrderList(std::int64_t accountId, const Json::Value& body) const;
    ApiAnswer UseCodes(std::int64_t accountId, const Json::Value& body, bool extend);
    ApiAnswer Redeem(std::int64_t accountId, const std::string& code);
    // A new phone of the package's kind for the account; its name.
    std::string AddPhoneLocked(std::int64_t accountId, const Json::Value& package, std::int64_t seconds);

    AccountService& accounts_;
    mutable std::mutex mu_;
    std::string baseUrl_;
    bool fullReduction_ = false;
    std::vector<Order> orders_;  // oldest first
    int nextOrder_ = 1;
    int nextPhone_ = 1;
    std::set<std::string> usedCodes_;  // activation and redemption codes already used
};

}  // namespace devservice
