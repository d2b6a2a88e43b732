#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

namespace httplib {
struct Request;
}

namespace devservice {

// The codes of the SDK and statistics services' error answers: HTTP 200 with
// {"code": <one of these>, "msg": <text>}. 0 is success.
namespace sdk_code {
constexpr int kOk = 0;
constexpr int kMissingAuth = 60101001;        // a signing header is missing or malformed
constexpr int kUnknownAccessKey = 60101002;   // the access key is not one of this service's
constexpr int kRequestExpired = 60101003;     // the date-time is outside the service's window
constexpr int kBadSignature = 60101004;       // the signature does not match the body received
constexpr int kBadClientTicket = 60101005;    // the ticket is not the user's for this request
constexpr int kBadParameter = 60102001;       // the body lacks a member or has a wrong one
constexpr int kUnknownInstance = 60102002;    // no such instance for this access key
constexpr int kInstanceOffline = 60102003;    // the instance has no control channel to hand out
constexpr int kUnknownSession = 60103012;     // the session id is not one this key holds
}  // namespace sdk_code

// Where a phone's websocket control channel listens; the client connects to
// "ws://<host>:<port>".
struct PhoneEndpoint {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: none

    bool operator==(const PhoneEndpoint&) const = default;
};

struct SdkOptions {
    // The control channel every instance answers with unless it was given one of its own.
    // With neither, phone-connect refuses the instance as offline.
    PhoneEndpoint phone;
    // How far a signed request's date-time may be from the service clock, either way.
    int64_t request_window_ms = 5 * 60 * 1000;
};

// A session the SDK service handed out by phone-connect, group-control connect or refresh.
struct SdkSession {
    std::string session_id;
    std::string instance_no;
    std::string user_id;
    std::string access_key;
    std::string sdk_version;  // from the client ticket
    int64_t sign_expires_at_ms = 0;
    int64_t expires_at_ms = 0;
};

// What the service answers a request with: the HTTP status and the service's envelope, or
// raw bytes.
struct SdkAnswer {
    int status = 200;
    int code = sdk_code::kOk;
    std::string msg;
    Json::Value data;                // null: no "data" member
    std::optional<std::string> raw;  // set: the body as is, with content_type
    std::string content_type;
};

// The SDK service ("/sdk/...") and the statistics service ("/stat/..."): checks the signed
// headers against its access keys, hands out sessions with the control-channel address of the
// emulated phone, the statistics key pair, screenshots and the log-report configuration.
// Thread-safe: requests arrive on the HTTP server's worker threads.
class SdkService {
public:
    explicit SdkService(SdkOptions options = {});

    // Takes the "sdk" section of the demo data; false when it is missing or malformed.
    bool Load(const Json::Value& section);
    // The address the service is reached at, for the URLs it hands out.
    void set_base_url(std::string url);

    static bool Serves(const std::string& path);
    SdkAnswer Handle(const httplib::Request& req);

    // The control channel of one instance (port 0 removes it) and the default for all others.
    void SetPhoneEndpoint(const std::string& instance_no, PhoneEndpoint endpoint);
    void SetDefaultPhoneEndpoint(PhoneEndpoint endpoint);
    // A carrier line of one instance ("CHINA_MOBILE", ...) with an address of its own; lines
    // without one answer with the instance's main address.
    void SetLineEndpoint(const std::string& instance_no, const std::string& isp_code, PhoneEndpoint endpoint);

    // For the emulated phones: the session a client authenticates with, and its expiry.
    std::optional<SdkSession> FindSession(const std::string& session_id) const;
    bool SessionExpired(const std::string& session_id) const;
    void ExpireSession(const std::string& session_id);

    // The picture a handed-out screenshot URL of this instance serves.
    void SetScreenshot(const std::string& instance_no, std::string jpeg);

    // A failure on demand: the next `times` phone-connect requests are answered with success
    // but without the session (as a gateway that lost the record), which a client must take
    // as a failed request.
    void LoseNextPhoneConnects(int times);

    // What the statistics service received: collected messages, and uploaded logs by the
    // upload path's last two segments ("<logReportConfigId>/<instanceNo>").
    std::vector<Json::Value> collected_messages() const;
    std::optional<std::string> uploaded_log(const std::string& config_and_instance) const;

    // The key pairs of the demo data in its order, and the instances a key holds by number,
    // for tests that sign requests themselves.
    struct KeyPair {
        std::string access_key;
        std::string secret;
    };
    std::vector<KeyPair> account_keys() const;
    // The data set's statistics pair: the first security-token answer hands it out, each later
    // one a new pair.
    KeyPair statistics_key() const;
    std::vector<std::string> instances_of(const std::string& access_key) const;
    // The carrier lines of an instance in the demo data's order: {ispCode, label}.
    std::vector<std::pair<std::string, std::string>> lines_of(const std::string& instance_no) const;

private:
    struct Instance {
        std::string instance_no;
        std::string access_key;
        std::string app_package;
        std::vector<std::pair<std::string, std::string>> lines;  // ispCode, label
    };
    struct Auth {
        std::string access_key;
        std::string date_time;
    };

    std::optional<SdkAnswer> Authenticate(const httplib::Request& req, bool statistics, Auth& auth) const;
    std::optional<SdkAnswer> CheckTicket(const Json::Value& body, const Auth& auth, std::string& sdk_version) const;

    SdkAnswer SecurityToken(const httplib::Request& req);
    SdkAnswer PhoneConnect(const Json::Value& body, const Auth& auth);
    SdkAnswer RefreshSession(const Json::Value& body, const Auth& auth);
    SdkAnswer GroupControlConnect(const Json::Value& body, const Auth& auth);
    SdkAnswer Screenshot(const Json::Value& body, const Auth& auth);
    SdkAnswer Collect(const Json::Value& body);
    SdkAnswer LogReportConfig(const Json::Value& body);
    SdkAnswer ScreenshotFile(const std::string& rest);
    SdkAnswer LogUpload(const httplib::Request& req, const std::string& rest);

    // The phone-connect "data" of a new session for an instance; null with `code` set when
    // the instance is unknown to the key or offline.
    Json::Value ConnectInstance(const std::string& instance_no, const std::string& user_id, const Auth& auth,
                                const std::string& sdk_version, int& code, std::string& msg);
    const Instance* FindInstance(const std::string& instance_no, const std::string& access_key) const;
    SdkSession NewSession(const std::string& instance_no, const std::string& user_id, const std::string& access_key,
                          const std::string& sdk_version);

    const SdkOptions options_;

    mutable std::mutex mu_;
    std::string base_url_;
    // From the demo data.
    std::vector<KeyPair> account_keys_;
    KeyPair statistics_;
    // Pairs handed out after the first answer (which hands out statistics_), by access key:
    // each ask gets a pair of its own, and every pair handed out keeps signing.
    std::map<std::string, std::string> issued_statistics_;
    bool handed_out_statistics_ = false;
    std::map<std::string, Instance> instances_;  // by instance number
    std::string group_control_node_;
    std::vector<int> stream_strategies_;
    int64_t session_sign_lifetime_ms_ = 0;
    int64_t session_lifetime_ms_ = 0;
    std::string log_config_id_;
    std::string log_upload_method_;
    std::string log_upload_token_;
    // Runtime state.
    PhoneEndpoint default_endpoint_;
    std::map<std::string, PhoneEndpoint> endpoints_;                              // by instance
    std::map<std::pair<std::string, std::string>, PhoneEndpoint> line_endpoints_;  // by instance, ispCode
    std::map<std::string, SdkSession> sessions_;                                  // by session id
    std::map<std::string, std::string> screenshots_;                              // by instance
    int lost_phone_connects_ = 0;
    std::vector<Json::Value> collected_;
    std::map<std::string, std::string> uploaded_logs_;
};

}  // namespace devservice
