#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "devservice/accounts.h"
#include "devservice/command_routes.h"
#include "devservice/phone_app_routes.h"
#include "devservice/screenshot_routes.h"
#include "devservice/phone_server.h"
#include "devservice/promo_routes.h"
#include "devservice/welfare_routes.h"
#include "devservice/sdk_service.h"
#include "devservice/shop_routes.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devservice {

struct Options {
    // Loopback only: the stand-in is never reachable from another machine.
    std::string bind_address = "127.0.0.1";
    int port = 0;  // 0 picks a free port
    // Both set: serve HTTPS with this certificate; otherwise plain HTTP.
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
    // The demo data set; empty means the one that ships beside the sources.
    std::filesystem::path data_file;
    // The SDK service's phone address and request window.
    SdkOptions sdk;
    // The demo accounts and sign-in codes.
    AccountOptions accounts;
    // More than the data set's: the demo account lists this many in-house phones, the
    // others clones of its first one (instance numbers "CPH-CLN-0001"...), each served by
    // the emulated phone under its own number. For many-phone runs and benches.
    int inhouse_phones = 0;
    // Set: an emulated phone serves with the service, and phone-connect answers with its address.
    std::optional<PhoneOptions> phone;
    // Set: object storage is also served on this port of the bind address (0 picks one), and
    // its host is "localhost:<port>", so the buckets' addresses "<bucket>.localhost:<port>"
    // reach it by name alone. Unset: the data set's storage host, reached through the API port.
    std::optional<int> storage_port;
    // Set: GET /devservice/instance answers with this text, so whoever started this stand-in
    // can tell it from another program listening on the same port.
    std::string instance;
};

// One request as the service received it, for tests to read.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string host;
    std::multimap<std::string, std::string> headers;  // as parsed: names compare case-insensitively
    std::string body;

    std::string Header(const std::string& name) const;
};

// A failure the service plays on demand for requests to one API path (e.g.
// "/app/version/check", without the "/api" prefix; SDK and statistics paths in full, e.g.
// "/sdk/instance/phone-connect"; kStoragePut for uploads to object storage) or to every
// one of them ("*").
struct Failure {
    enum class Kind {
        kHttpStatus,   // answer with `status` and a valid envelope in the body
        kServiceCode,  // HTTP 200 with {"code": code, "msg": msg}
        kRawBody,      // HTTP 200 with `body` exactly as given (junk, "[]", "null", ...)
        kDelay,        // wait `delay_ms` (cut short by Stop), then answer normally
    };
    Kind kind = Kind::kHttpStatus;
    int status = 500;
    int code = 0;
    std::string msg;
    std::string body;
    int delay_ms = 0;
    int times = 1;  // how many requests it applies to; -1 for all of them

    static Failure HttpStatus(int status) { Failure f; f.kind = Kind::kHttpStatus; f.status = status; return f; }
    static Failure ServiceCode(int code, std::string msg) {
        Failure f;
        f.kind = Kind::kServiceCode;
        f.code = code;
        f.msg = std::move(msg);
        return f;
    }
    static Failure RawBody(std::string body) { Failure f; f.kind = Kind::kRawBody; f.body = std::move(body); return f; }
    static Failure Delay(int ms) { Failure f; f.kind = Kind::kDelay; f.delay_ms = ms; return f; }
    Failure& Times(int n) { times = n; return *this; }
};

// The failure path of object-storage uploads (a PUT with valid credentials).
inline constexpr const char* kStoragePut = "storage:PUT";
// Objects under this key prefix (the avatars) are readable without a signature.
inline constexpr const char* kPublicReadPrefix = "files/image/";

// Temporary object-storage credentials as the service hands them out.
struct StorageCredentials {
    std::string access_key_id;
    std::string access_key_secret;
    std::string security_token;
    std::string host;
    std::string bucket;
    int64_t expires_at = 0;  // seconds since the epoch
};

class Service {
public:
    explicit Service(Options options = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds and starts serving on a thread of its own; false when the data set cannot be
    // read or the port cannot be bound.
    bool Start();
    void Stop();

    int port() const { return port_; }
    bool tls() const { return !options_.cert_file.empty(); }
    // "http://127.0.0.1:<port>" (or https://localhost:<port> with TLS).
    std::string base_url() const;
    // The service API base address the client is configured with.
    std::string api_base_url() const { return base_url() + "/api"; }

    void InjectFailure(const std::string& api_path, Failure failure);
    void ClearFailures();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(const std::string& path) const;
    void ClearRequests();

    // The newest client version the service offers.
    void SetLatestVersionCode(int version_code);
    // Replaces the whole record the version check answers with ("data").
    void SetVersionRecord(Json::Value version);

    // Object storage: "<bucket>.<host>" is answered here; the client reaches it by sending
    // that host name to this port.
    std::string storage_host() const;
    std::string bucket() const;
    std::optional<std::string> GetObject(const std::string& key) const;
    void PutObject(const std::string& key, std::string bytes);
    // From now on a download of this object sends half of its bytes under the full length
    // and then drops the connection.
    void CutDownloadsOf(const std::string& key);
    // Downloads of the object at `key` go at about this many bytes a second.
    void PaceDownloadsOf(const std::string& key, std::size_t bytes_per_second);
    // A set of credentials as getSts would hand out, for tests that do not go through the API.
    StorageCredentials IssueCredentials();

    // The SDK service ("/sdk/...") and the statistics service ("/stat/...") at base_url().
    SdkService& sdk() { return sdk_; }
    // The accounts, their phones and groups, codes and tokens of the "/api" routes.
    AccountService& accounts() { return accounts_; }
    // The shop: catalogue, orders and their payment, activation and redemption codes.
    ShopService& shop() { return shop_; }
    // The apps and files of the accounts' phones and the phone models.
    PhoneAppRoutes& apps() { return apps_; }
    ScreenshotRoutes& screenshots() { return screenshots_; }
    // Reboot, factory reset and the new-phone command, which restart in-house phones.
    CommandRoutes& commands() { return commands_; }
    // The emulated phone; null unless Options::phone was set and the service started.
    PhoneServer* phone() { return phone_.get(); }
    // The promotion and content routes and pages (reminder, sign-in, flash sale, articles,
    // chat page, ...).
    PromoRoutes& promo() { return promo_; }
    // The welfare and campaign routes (switches, group buying, novice lists, captcha).
    WelfareRoutes& welfare() { return welfare_; }

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res);
    void Record(const httplib::Request& req);
    std::optional<Failure> TakeFailure(const std::string& api_path);
    // Plays the failure queued for this path, if any; true when it answered the request.
    bool PlayFailure(const std::string& api_path, httplib::Response& res);
    void HandleApi(const std::string& api_path, const httplib::Request& req, httplib::Response& res);
    void HandleStorage(const httplib::Request& req, httplib::Response& res);
    bool LoadData();
    std::optional<PhoneAppRoutes::Owner> OwnerOfToken(const std::string& token);
    std::optional<std::vector<CommandRoutes::Phone>> PhonesOfToken(const std::string& token);
    std::string StoredUrlOfMd5(const std::string& md5) const;
    std::optional<std::string> Md5OfStoredUrl(const std::string& url) const;
    // Starts the storage listener of Options::storage_port.
    bool StartStorage();

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> storage_server_;
    std::thread storage_thread_;

    mutable std::mutex mu_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, std::vector<Failure>> failures_;
    Json::Value data_;
    std::map<std::string, StorageCredentials> credentials_;  // by security token
    std::map<std::string, std::string> objects_;
    std::map<std::string, std::string> object_md5_;  // by key, worked out once per PUT
    std::set<std::string> cut_objects_;
    std::map<std::string, std::size_t> paced_objects_;  // bytes a second, by key
    bool stopping_ = false;
    std::condition_variable stop_cv_;  // wakes stalled answers when the service stops

    SdkService sdk_;
    AccountService accounts_;
    ShopService shop_{accounts_};
    PhoneAppRoutes apps_;
    CommandRoutes commands_{[this](const std::string& token) { return PhonesOfToken(token); }};
    ScreenshotRoutes screenshots_;
    PromoRoutes promo_{accounts_};
    WelfareRoutes welfare_{accounts_};
    std::unique_ptr<PhoneServer> phone_;
};

}  // namespace devservice
