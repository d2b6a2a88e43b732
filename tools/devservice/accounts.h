#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

namespace devservice {

// The demo accounts as the stand-in is started with; unset values keep the data set's.
struct AccountOptions {
    std::optional<std::string> demo_mobile;
    std::optional<std::string> demo_password;
    std::optional<std::string> second_mobile;
    std::optional<std::string> second_password;
    std::optional<std::string> sms_code;
    // The key sign-in tokens are signed with; unset: the data set's "tokenSecret".
    std::optional<std::string> token_secret;
    // Generated phones added to the demo account, for paging and benches.
    int demo_phones = 0;
};

// An API answer: HTTP 200 and the envelope, unless status says otherwise.
struct ApiAnswer {
    int status = 200;
    int code = 200;
    std::string msg = "操作成功";
    Json::Value data;  // null: no "data" member
};

// The service's accounts, their phones and device groups, SMS codes and sign-in tokens:
// the sign-in routes, the phone list and the group list. Phones expire at a moment, so
// their seconds left count down while the stand-in runs. Tokens are signed with a key,
// so they stay valid across restarts of the stand-in for seven days unless revoked.
// Thread-safe: requests arrive on the HTTP server's worker threads.
class AccountService {
public:
    using Clock = std::function<std::int64_t()>;  // seconds since the epoch

    static constexpr std::int64_t kTokenLifetimeSeconds = 604800;
    static constexpr std::int64_t kCodeLifetimeSeconds = 300;
    static constexpr std::int64_t kTicketLifetimeSeconds = 600;
    static constexpr std::int64_t kPhoneChangeIntervalSeconds = 30 * 86400;

    explicit AccountService(AccountOptions options = {});

    // Takes the "accounts" section of the data set and the "sdk" section (the key pairs
    // of the in-house phones); false when they are missing or malformed.
    bool Load(const Json::Value& accounts, const Json::Value& sdk);

    // Whether the route can be called without a sign-in token.
    static bool IsPublic(const std::string& api_path);
    // Answers the routes of this service; nothing for another route.
    std::optional<ApiAnswer> Handle(const std::string& api_path, const std::string& method,
                                    const std::string& authorization, const std::string& body);
    // The account id a token signs in, or nothing when it is not valid (any more).
    std::optional<std::int64_t> AccountOfToken(const std::string& token) const;

    // Demo accounts as printed at start: mobile, password (may be empty), nick name.
    struct DemoAccount {
        std::string mobile;
        std::string password;
        std::string nickName;
        std::size_t phones = 0;
        // The promotion the device area opens on (the welfare reply's type), if the data set
        // gives the account one.
        std::optional<int> welfare;
    };
    std::vector<DemoAccount> DemoAccounts() const;
    // The promotion the data set gives the account ("welfare"), if any.
    std::optional<int> WelfareOf(std::int64_t accountId) const;
    std::string sms_code() const;

    // Tests: the last code of that kind sent to the number.
    std::optional<std::string> SentCode(const std::string& mobile, const std::string& businessType) const;
    // A token as the sign-in would hand out for the account of that number ("" when none).
    std::string IssueToken(const std::string& mobile);
    // Every token issued so far for the account of that number stops working.
    void RevokeTokens(const std::string& mobile);
    // Changes the phones seen by the next list: adds a phone (the data set's member names;
    // "expiresIn" seconds from now), removes one, merges members into one, moves one.
    bool AddPhone(const std::string& mobile, const Json::Value& phone);
    // The same for the account of an id (the promotion routes grant phones by account).
    bool AddPhoneToAccount(std::int64_t accountId, const Json::Value& phone);
    // A phone the promotions give away: a day of the first tier on Android 12.
    static Json::Value GiftPhone(std::int64_t id, const std::string& instanceCode, const std::string& name);
    bool RemovePhone(const std::string& instanceCode);
    bool EditPhone(const std::string& instanceCode, const Json::Value& members);
    bool MovePhone(const std::string& instanceCode, std::int64_t groupId);
    void SetClock(Clock clock);
    // Tests: the transfer refuses these phone ids whatever their state.
    void RefuseTransferOf(std::vector<std::int64_t> phoneIds);
    // The shop's effects on an account (shop_routes.cpp): its number, its phones as the list
    // sends them, more time for one of its phones (false when it has no such phone).
    std::optional<std::string> MobileOf(std::int64_t accountId) const;
    std::vector<Json::Value> PhonesOf(std::int64_t accountId) const;
    bool ExtendPhone(std::int64_t accountId, std::int64_t phoneId, std::int64_t seconds);
    // The supplier code ("channelCode") of a phone of the token's account; nothing when the
    // token is not valid or the account has no such phone.
    std::optional<std::string> PhoneChannelOf(const std::string& token, const std::string& instanceCode) const;
    // The stand-in's own address, put before avatar paths ("/static/...").
    void set_base_url(std::string url);
    // Tests: merges `members` into the control-address answers of that phone (a null
    // member is left out of the answer); an empty object goes back to the usual answer.
    void OverrideServerToken(const std::string& instanceCode, Json::Value members);

private:
    struct Phone {
        Json::Value fields;  // every member the list sends but the times
        std::int64_t startsAt = 0;
        std::int64_t expiresAt = 0;
    };
    struct Account {
        std::int64_t id = 0;
        std::string mobile;
        std::string password;  // empty: the account has none
        std::string nickName;
        std::string avatar;
        std::string uuid;
        std::vector<Json::Value> groups;
        std::vector<Phone> phones;
        std::optional<int> welfare;
        std::int64_t revokedBeforeMs = 0;  // tokens issued at or before this are refused
        std::int64_t phoneChangedAt = 0;   // seconds; 0: the number never changed
    };
    // Proof that the account's own number received its number-change code.
    struct ChangeTicket {
        std::int64_t accountId = 0;
        std::int64_t issuedAt = 0;
    };
    struct SentSms {
        std::string code;
        std::int64_t sentAt = 0;
    };
    // One phone authorized by its owner to another account for some hours.
    struct Authorization {
        std::int64_t id = 0;
        std::int64_t phoneId = 0;
        std::int64_t ownerId = 0;
        std::int64_t targetId = 0;
        std::int64_t startsAt = 0;
        std::int64_t endsAt = 0;
        bool cancelled = false;
    };

    std::int64_t Now() const;
    std::int64_t NowMs() const;
    Account* FindByMobile(const std::string& mobile);
    const Account* FindById(std::int64_t id) const;
    Phone MakePhone(const Json::Value& source, std::int64_t accountId) const;
    Json::Value PhoneJson(const Phone& phone) const;
    Json::Value LoginData(const Account& account);
    std::string SignToken(std::int64_t accountId, std::int64_t issuedMs) const;
    std::optional<std::int64_t> AccountOfTokenLocked(const std::string& token) const;

    ApiAnswer SendCode(const std::string& body, const std::string& authorization);
    ApiAnswer MobileLogin(const std::string& body);
    ApiAnswer PasswordLogin(const std::string& body);
    ApiAnswer InstanceList(std::int64_t accountId) const;
    // The profile routes (account_profile.cpp): password reset, quick sign-in, profile,
    // password and number changes. Nothing for another route.
    std::optional<ApiAnswer> HandleProfile(const std::string& api_path, const std::string& method,
                                           const std::string& authorization, const std::string& body);
    // Whether `code` is the latest code of that kind sent to the number and still fresh;
    // a matching code is used up.
    bool TakeCode(const std::string& mobile, const std::string& businessType, const std::string& code);
    // Every token issued so far for the account stops working.
    void RevokeAll(Account& account);
    ApiAnswer ResetPassword(const Json::Value& body);
    ApiAnswer QuickLogin(const Json::Value& body);
    ApiAnswer UpdateUser(Account& account, const Json::Value& body);
    ApiAnswer CheckChangePhone(Account& account, const Json::Value& body);
    ApiAnswer ChangePhone(Account& account, const Json::Value& body);
    ApiAnswer ModifyPassword(Account& account, const Json::Value& body);
    ApiAnswer GroupList(std::int64_t accountId) const;

    // The device-management routes (authorization, transfer, groups, renaming); nothing
    // for another route. Defined in device_routes.cpp.
    std::optional<ApiAnswer> HandleDevices(const std::string& api_path, const std::string& method,
                                           const std::string& authorization, const std::string& body);
    // Whether the code is the one last sent for that kind and still fresh; a code is used
    // up (ConsumeCode) only by the change it confirms.
    bool CheckCode(const std::string& mobile, const std::string& businessType, const std::string& code);
    void ConsumeCode(const std::string& mobile, const std::string& businessType);
    Phone* FindPhone(Account& account, std::int64_t phoneId);
    Json::Value AuthorizationJson(const Authorization& entry) const;
    ApiAnswer Authorize(Account& owner, const Json::Value& body);
    ApiAnswer AuthorizationList(const Account& account) const;
    ApiAnswer AuthorizationRecords(const Account& account) const;
    ApiAnswer CancelAuthorization(const Account& account, const Json::Value& body);
    ApiAnswer Transfer(Account& owner, const Json::Value& body);
    ApiAnswer AddGroup(Account& account, const Json::Value& body);
    ApiAnswer UpdateGroup(Account& account, const Json::Value& body);
    ApiAnswer UpdateInstance(Account& account, const Json::Value& body);
    ApiAnswer RenameInstances(Account& account, const Json::Value& body);

    // The main window's routes: control address, device change, group moves and deletes;
    // nothing for another route. Defined in main_routes.cpp.
    std::optional<ApiAnswer> HandleMain(const std::string& api_path, const std::string& method,
                                        const std::string& authorization, const std::string& body);
    ApiAnswer ServerToken(Account& account, const Json::Value& body);
    ApiAnswer ChangeDevice(Account& account, const std::string& idText);
    ApiAnswer MoveToGroup(Account& account, const Json::Value& body);
    ApiAnswer DeleteGroups(Account& account, const Json::Value& body);

    const AccountOptions options_;
    mutable std::mutex mu_;
    Clock clock_;
    std::string baseUrl_;
    std::string tokenSecret_;
    std::string smsCode_;
    std::map<std::int64_t, Account> accounts_;  // by id
    std::int64_t nextAccountId_ = 20001;
    std::map<std::string, std::map<std::string, SentSms>> sent_;  // by number, then kind
    std::map<std::string, std::string> sdkSecrets_;                // access key -> secret
    std::map<std::string, std::string> sdkKeyOfInstance_;          // instance -> access key
    std::map<std::string, ChangeTicket> tickets_;                  // number-change tickets
    std::vector<Authorization> authorizations_;                    // every grant, cancelled ones too
    std::int64_t nextAuthorizationId_ = 70001;
    std::vector<std::int64_t> refusedTransfers_;
    std::map<std::string, Json::Value> tokenOverrides_;  // by instance code
    std::vector<std::string> spareInstances_;            // in-house instances a change may take
    int changedDevices_ = 0;
};

}  // namespace devservice
