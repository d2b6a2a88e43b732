#include "devservice/sdk_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <sstream>

#include "devservice/sdk_signature.h"

namespace devservice {
namespace {

constexpr char kPhoneConnect[] = "/sdk/instance/phone-connect";
constexpr char kRefreshSession[] = "/sdk/instance/refresh-session";
constexpr char kGroupControlConnect[] = "/sdk/instance/phone-group-control-connect";
constexpr char kScreenshot[] = "/sdk/instance/screenshot";
constexpr char kSecurityToken[] = "/stat/message/security-token";
constexpr char kCollect[] = "/stat/message/collect";
constexpr char kLogReportConfig[] = "/stat/system/log-report-config";
// Served without a signature: the addresses handed out in screenshot and log-report answers.
constexpr char kScreenshotFiles[] = "/sdk/screenshot/";
constexpr char kLogUploads[] = "/stat/system/log-upload/";
constexpr char kUploadTokenHeader[] = "X-Upload-Token";

constexpr char kOkMsg[] = "操作成功";

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RandomHex(size_t chars) {
    std::string raw((chars + 1) / 2, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    out.resize(chars);
    return out;
}

SdkAnswer Error(int code, std::string msg, int status = 200) {
    SdkAnswer a;
    a.status = status;
    a.code = code;
    a.msg = std::move(msg);
    return a;
}

SdkAnswer BadParameter(const std::string& member) {
    return Error(sdk_code::kBadParameter, "参数错误: " + member);
}

SdkAnswer Ok(Json::Value data = Json::Value()) {
    SdkAnswer a;
    a.msg = kOkMsg;
    a.data = std::move(data);
    return a;
}

std::optional<Json::Value> ParseObject(const std::string& text) {
    Json::CharReaderBuilder b;
    b["allowComments"] = false;
    b["failIfExtra"] = true;
    Json::Value v;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(b, in, &v, &errors) || !v.isObject()) return std::nullopt;
    return v;
}

bool IsString(const Json::Value& object, const char* key) { return object.isMember(key) && object[key].isString(); }

bool IsStringArray(const Json::Value& v) {
    if (!v.isArray()) return false;
    for (const auto& e : v)
        if (!e.isString()) return false;
    return true;
}

// The date-time header: milliseconds since the epoch, decimal digits only.
bool ParseMillis(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}

// Standard Base64 with "=" padding and nothing else (no line breaks, no blanks).
std::optional<std::string> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            if (i + 2 < text.size()) return std::nullopt;
            ++padding;
        } else if (padding || !(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/')) {
            return std::nullopt;
        }
    }
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

Json::Value StreamJson(const PhoneEndpoint& e) {
    Json::Value v(Json::objectValue);
    v["webSocketDomain"] = e.host;
    v["webSocketPort"] = e.port;
    return v;
}

}  // namespace

SdkService::SdkService(SdkOptions options) : options_(std::move(options)), default_endpoint_(options_.phone) {}

bool SdkService::Load(const Json::Value& section) {
    // A data set without the section serves no keys: every signed request is refused.
    static const Json::Value kEmpty(Json::objectValue);
    const Json::Value& s = section.isNull() ? kEmpty : section;
    if (!s.isObject()) return false;
    const Json::Value& keys = s.get("accessKeys", Json::Value(Json::arrayValue));
    const Json::Value& instances = s.get("instances", Json::Value(Json::arrayValue));
    const Json::Value& statistics = s.get("statistics", Json::Value(Json::objectValue));
    const Json::Value& log = s.get("logReportConfig", Json::Value(Json::objectValue));
    if (!keys.isArray() || !instances.isArray() || !statistics.isObject() || !log.isObject()) return false;

    std::vector<KeyPair> account_keys;
    for (const auto& k : keys) {
        if (!k.isObject() || !IsString(k, "accessKey") || !IsString(k, "accessSecretKey")) return false;
        account_keys.push_back({k["accessKey"].asString(), k["accessSecretKey"].asString()});
    }
    std::map<std::string, Instance> known;
    for (const auto& i : instances) {
        if (!i.isObject() || !IsString(i, "instanceNo") || !IsString(i, "accessKey")) return false;
        Instance inst{i["instanceNo"].asString(), i["accessKey"].asString(), i.get("appPackage", "").asString(), {}};
        for (const auto& line : i["lines"]) {
            if (!line.isObject() || !IsString(line, "ispCode") || !IsString(line, "label")) return false;
            inst.lines.emplace_back(line["ispCode"].asString(), line["label"].asString());
        }
        known[inst.instance_no] = std::move(inst);
    }
    for (const char* key : {"accessKey", "accessSecretKey"})
        if (statistics.isMember(key) && !statistics[key].isString()) return false;
    std::vector<int> strategies;
    for (const auto& strategy : s["streamStrategyList"]) {
        if (!strategy.isInt()) return false;
        strategies.push_back(strategy.asInt());
    }

    std::lock_guard l(mu_);
    account_keys_ = std::move(account_keys);
    instances_ = std::move(known);
    statistics_ = {statistics.get("accessKey", "").asString(), statistics.get("accessSecretKey", "").asString()};
    stream_strategies_ = std::move(strategies);
    group_control_node_ = s.get("groupControlNode", "GC-DEV-01").asString();
    session_sign_lifetime_ms_ = s.get("sessionSignLifetimeSeconds", 1800).asInt64() * 1000;
    session_lifetime_ms_ = s.get("sessionLifetimeSeconds", 86400).asInt64() * 1000;
    log_config_id_ = log.get("logReportConfigId", "").asString();
    log_upload_method_ = log.get("method", "PUT").asString();
    log_upload_token_ = log.get("uploadToken", "").asString();
    return true;
}

void SdkService::set_base_url(std::string url) {
    std::lock_guard l(mu_);
    base_url_ = std::move(url);
}

bool SdkService::Serves(const std::string& path) { return path.starts_with("/sdk/") || path.starts_with("/stat/"); }

SdkAnswer SdkService::Handle(const httplib::Request& req) {
    const std::string& path = req.path;
    if (path.starts_with(kScreenshotFiles)) {
        if (req.method != "GET") return Error(405, "请求方法不支持", 405);
        return ScreenshotFile(path.substr(sizeof(kScreenshotFiles) - 1));
    }
    if (path.starts_with(kLogUploads)) return LogUpload(req, path.substr(sizeof(kLogUploads) - 1));

    const bool statistics = path.starts_with("/stat/");
    static const std::string kSigned[] = {kPhoneConnect, kRefreshSession, kGroupControlConnect,
                                          kScreenshot,   kCollect,        kLogReportConfig};
    const bool is_signed = std::find(std::begin(kSigned), std::end(kSigned), path) != std::end(kSigned);
    if (!is_signed && path != kSecurityToken) return Error(404, "接口不存在", 404);
    if (req.method != "POST") return Error(405, "请求方法不支持", 405);
    if (!StartsWithNoCase(req.get_header_value("Content-Type"), "application/json")) {
        return BadParameter("Content-Type");
    }
    if (path == kSecurityToken) return SecurityToken(req);

    Auth auth;
    if (auto refusal = Authenticate(req, statistics, auth)) return *refusal;
    std::optional<Json::Value> body = ParseObject(req.body);
    if (!body) return BadParameter("body");
    if (path == kPhoneConnect) return PhoneConnect(*body, auth);
    if (path == kRefreshSession) return RefreshSession(*body, auth);
    if (path == kGroupControlConnect) return GroupControlConnect(*body, auth);
    if (path == kScreenshot) return Screenshot(*body, auth);
    if (path == kCollect) return Collect(*body);
    return LogReportConfig(*body);
}

std::optional<SdkAnswer> SdkService::Authenticate(const httplib::Request& req, bool statistics, Auth& auth) const {
    for (const char* name : {"Platform-Access-Key", "Platform-Request-DateTime", "Platform-Request-Signature"}) {
        if (req.get_header_value_count(name) != 1 || req.get_header_value(name).empty()) {
            return Error(sdk_code::kMissingAuth, std::string("缺少签名参数: ") + name);
        }
    }
    const std::string key = req.get_header_value("Platform-Access-Key");
    const std::string date_time = req.get_header_value("Platform-Request-DateTime");
    const std::string signature = req.get_header_value("Platform-Request-Signature");

    // The two services hold their own keys: an account key does not sign statistics and
    // the statistics key does not open phones.
    std::string secret;
    {
        std::lock_guard l(mu_);
        if (statistics) {
            if (!statistics_.access_key.empty() && key == statistics_.access_key) {
                secret = statistics_.secret;
            } else if (auto it = issued_statistics_.find(key); it != issued_statistics_.end()) {
                secret = it->second;
            } else {
                return Error(sdk_code::kUnknownAccessKey, "AccessKey不存在");
            }
        } else {
            auto it = std::find_if(account_keys_.begin(), account_keys_.end(),
                                   [&](const KeyPair& k) { return k.access_key == key; });
            if (it == account_keys_.end()) return Error(sdk_code::kUnknownAccessKey, "AccessKey不存在");
            secret = it->secret;
        }
    }
    int64_t when = 0;
    if (!ParseMillis(date_time, when)) return Error(sdk_code::kMissingAuth, "请求时间格式错误");
    const int64_t skew = when - NowMs();
    if (skew > options_.request_window_ms || -skew > options_.request_window_ms) {
        return Error(sdk_code::kRequestExpired, "请求已过期");
    }
    if (!SignatureEquals(SdkRequestSignature(secret, date_time, req.body), signature)) {
        return Error(sdk_code::kBadSignature, "签名错误");
    }
    auth = {key, date_time};
    return std::nullopt;
}

// The ticket is Base64 of "<userId>,3,<sdkVersion>,<date-time>": it must name the body's user
// and carry the request's own date-time.
std::optional<SdkAnswer> SdkService::CheckTicket(const Json::Value& body, const Auth& auth,
                                                 std::string& sdk_version) const {
    const std::optional<std::string> text = Base64Decode(body["clientTicket"].asString());
    const std::string prefix = body["userId"].asString() + ",3,";
    const std::string suffix = "," + auth.date_time;
    if (!text || text->size() < prefix.size() + suffix.size() || !text->starts_with(prefix) ||
        !text->ends_with(suffix)) {
        return Error(sdk_code::kBadClientTicket, "clientTicket无效");
    }
    sdk_version = text->substr(prefix.size(), text->size() - prefix.size() - suffix.size());
    return std::nullopt;
}

SdkAnswer SdkService::SecurityToken(const httplib::Request& req) {
    if (!req.body.empty()) return BadParameter("body");
    // The secret goes out wrapped in 3 characters before and 5 after, which the client strips.
    Json::Value data(Json::objectValue);
    std::lock_guard l(mu_);
    if (statistics_.access_key.empty()) return Error(sdk_code::kUnknownAccessKey, "统计服务未配置密钥");
    KeyPair pair = statistics_;
    if (handed_out_statistics_) {
        pair = {statistics_.access_key + "-" + RandomHex(8), RandomHex(24)};
        issued_statistics_[pair.access_key] = pair.secret;
    }
    handed_out_statistics_ = true;
    data["accessKey"] = pair.access_key;
    data["accessSecretKey"] = RandomHex(3) + pair.secret + RandomHex(5);
    return Ok(data);
}

const SdkService::Instance* SdkService::FindInstance(const std::string& instance_no,
                                                     const std::string& access_key) const {
    auto it = instances_.find(instance_no);
    if (it == instances_.end() || it->second.access_key != access_key) return nullptr;
    return &it->second;
}

SdkSession SdkService::NewSession(const std::string& instance_no, const std::string& user_id,
                                  const std::string& access_key, const std::string& sdk_version) {
    const int64_t now = NowMs();
    SdkSession s{RandomHex(32), instance_no, user_id, access_key, sdk_version, now + session_sign_lifetime_ms_,
                 now + session_lifetime_ms_};
    sessions_[s.session_id] = s;
    return s;
}

Json::Value SdkService::ConnectInstance(const std::string& instance_no, const std::string& user_id, const Auth& auth,
                                        const std::string& sdk_version, int& code, std::string& msg) {
    std::lock_guard l(mu_);
    const Instance* inst = FindInstance(instance_no, auth.access_key);
    if (!inst) {
        code = sdk_code::kUnknownInstance;
        msg = "实例不存在";
        return {};
    }
    auto own = endpoints_.find(instance_no);
    const PhoneEndpoint main = own != endpoints_.end() ? own->second : default_endpoint_;
    if (main.port <= 0) {
        code = sdk_code::kInstanceOffline;
        msg = "实例不在线";
        return {};
    }
    const SdkSession s = NewSession(instance_no, user_id, auth.access_key, sdk_version);

    Json::Value data(Json::objectValue);
    data["sessionId"] = s.session_id;
    data["instanceNo"] = instance_no;
    data["userId"] = user_id;
    data["appPackage"] = inst->app_package;
    data["sessionSignExpireTime"] = std::to_string(s.sign_expires_at_ms);
    data["sessionExpireTime"] = std::to_string(s.expires_at_ms);
    data["streamInfo"] = StreamJson(main);
    Json::Value lines(Json::arrayValue);
    for (const auto& [isp, label] : inst->lines) {
        auto line_own = line_endpoints_.find({instance_no, isp});
        Json::Value line = StreamJson(line_own != line_endpoints_.end() ? line_own->second : main);
        line["ispCode"] = isp;
        line["label"] = label;
        lines.append(line);
    }
    data["subStreamInfoList"] = lines;
    Json::Value strategies(Json::arrayValue);
    for (int strategy : stream_strategies_) strategies.append(strategy);
    data["streamStrategyList"] = strategies;
    data["gCtrlNodeNo"] = "";
    data["preemption"] = false;
    return data;
}

SdkAnswer SdkService::PhoneConnect(const Json::Value& body, const Auth& auth) {
    for (const char* key : {"userId", "instanceNo", "clientTicket"})
        if (!IsString(body, key)) return BadParameter(key);
    if (body.isMember("sdkStreamLevel") && !body["sdkStreamLevel"].isString()) return BadParameter("sdkStreamLevel");
    std::string sdk_version;
    if (auto refusal = CheckTicket(body, auth, sdk_version)) return *refusal;
    {
        std::lock_guard l(mu_);
        if (lost_phone_connects_ > 0) {
            --lost_phone_connects_;
            return Ok(Json::Value(Json::objectValue));
        }
    }
    int code = 0;
    std::string msg;
    Json::Value data =
        ConnectInstance(body["instanceNo"].asString(), body["userId"].asString(), auth, sdk_version, code, msg);
    if (data.isNull()) return Error(code, msg);
    return Ok(data);
}

SdkAnswer SdkService::RefreshSession(const Json::Value& body, const Auth& auth) {
    if (!IsString(body, "sessionId")) return BadParameter("sessionId");
    std::lock_guard l(mu_);
    auto it = sessions_.find(body["sessionId"].asString());
    // A session whose signature expired is what refreshing is for; one past its whole
    // lifetime is gone.
    if (it == sessions_.end() || it->second.access_key != auth.access_key || it->second.expires_at_ms <= NowMs()) {
        return Error(sdk_code::kUnknownSession, "会话不存在");
    }
    const SdkSession old = it->second;
    sessions_.erase(it);
    const SdkSession s = NewSession(old.instance_no, old.user_id, old.access_key, old.sdk_version);
    Json::Value data(Json::objectValue);
    data["sessionId"] = s.session_id;
    data["sessionSignExpireTime"] = std::to_string(s.sign_expires_at_ms);
    return Ok(data);
}

SdkAnswer SdkService::GroupControlConnect(const Json::Value& body, const Auth& auth) {
    for (const char* key : {"userId", "clientTicket"})
        if (!IsString(body, key)) return BadParameter(key);
    if (!IsStringArray(body["instanceNos"])) return BadParameter("instanceNos");
    std::string sdk_version;
    if (auto refusal = CheckTicket(body, auth, sdk_version)) return *refusal;

    std::string node;
    PhoneEndpoint node_endpoint;
    {
        std::lock_guard l(mu_);
        node = group_control_node_;
        node_endpoint = default_endpoint_;
    }
    Json::Value success(Json::arrayValue), fail(Json::arrayValue), nodes(Json::arrayValue);
    for (const auto& no : body["instanceNos"]) {
        int code = 0;
        std::string msg;
        Json::Value item = ConnectInstance(no.asString(), body["userId"].asString(), auth, sdk_version, code, msg);
        if (item.isNull()) {
            Json::Value f(Json::objectValue);
            f["instanceNo"] = no.asString();
            f["errorCode"] = code;
            f["errorMsg"] = msg;
            fail.append(f);
            continue;
        }
        item["gCtrlNodeNo"] = node;
        success.append(item);
    }
    if (node_endpoint.port > 0) {
        Json::Value n(Json::objectValue);
        n["idcServerNodeNo"] = node;
        n["nodeIp"] = node_endpoint.host;
        n["nodePort"] = node_endpoint.port;
        n["subServerNodeList"] = Json::Value(Json::arrayValue);
        nodes.append(n);
    }
    Json::Value data(Json::objectValue);
    data["successList"] = success;
    data["failList"] = fail;
    data["idcServerNodeList"] = nodes;
    return Ok(data);
}

SdkAnswer SdkService::Screenshot(const Json::Value& body, const Auth& auth) {
    if (!IsStringArray(body["instanceNos"])) return BadParameter("instanceNos");
    for (const char* key : {"pictureQuality", "pictureScale", "pictureRotate", "intervalTime"})
        if (!body[key].isInt()) return BadParameter(key);
    Json::Value items(Json::arrayValue);
    const std::string stamp = std::to_string(NowMs());
    std::lock_guard l(mu_);
    // Instances the key does not hold get no picture; the others get one address each.
    for (const auto& no : body["instanceNos"]) {
        if (!FindInstance(no.asString(), auth.access_key)) continue;
        Json::Value item(Json::objectValue);
        item["instanceNo"] = no.asString();
        item["picUrl"] = base_url_ + kScreenshotFiles + no.asString() + ".jpg?t=" + stamp;
        items.append(item);
    }
    return Ok(items);
}

SdkAnswer SdkService::ScreenshotFile(const std::string& rest) {
    if (!rest.ends_with(".jpg")) return Error(404, "文件不存在", 404);
    const std::string instance_no = rest.substr(0, rest.size() - 4);
    std::lock_guard l(mu_);
    auto it = screenshots_.find(instance_no);
    if (it == screenshots_.end()) return Error(404, "文件不存在", 404);
    SdkAnswer a;
    a.raw = it->second;
    a.content_type = "image/jpeg";
    return a;
}

SdkAnswer SdkService::Collect(const Json::Value& body) {
    static const std::vector<std::string> kMetrics = {"ERROR_INFO", "STAT_INFO"};
    static const std::vector<std::string> kCollects = {"SDK_ERROR", "START_PLAY",    "FIRST_FRAME",
                                                       "RECONNECT", "END_PLAY",      "API_ERROR",
                                                       "CONNECT_ERROR", "PLAY_ERROR", "IMG_DOWNLOAD_ERROR"};
    static const std::vector<std::string> kBusinesses = {"CLOUD_GAME", "CLOUD_PHONE"};
    auto one_of = [&](const char* key, const std::vector<std::string>& names) {
        return IsString(body, key) && std::find(names.begin(), names.end(), body[key].asString()) != names.end();
    };
    if (!one_of("metricType", kMetrics)) return BadParameter("metricType");
    if (!one_of("collectType", kCollects)) return BadParameter("collectType");
    if (!one_of("businessType", kBusinesses)) return BadParameter("businessType");
    if (!body["collectTime"].isIntegral()) return BadParameter("collectTime");
    if (!IsString(body, "collectSource")) return BadParameter("collectSource");
    if (!body["osInfo"].isObject()) return BadParameter("osInfo");
    if (body.isMember("logReportConfigId") && !body["logReportConfigId"].isString()) {
        return BadParameter("logReportConfigId");
    }
    const Json::Value& data = body["data"];
    if (!data.isObject()) return BadParameter("data");
    for (const char* key : {"sessionId", "instanceNo", "protocolType", "controlIp", "port", "errorCode", "sdkType",
                            "sdkVersion1", "sdkVersion2", "requestUrl", "responseBody", "appName"}) {
        if (!IsString(data, key)) return BadParameter(std::string("data.") + key);
    }
    for (const char* key : {"startPlayTime", "firstFrameTime", "endPlayTime", "reconnectCount", "reconnectStartTime",
                            "reconnectFailTime", "reconnectSuccessTime", "reconnectResult"}) {
        if (!data[key].isIntegral()) return BadParameter(std::string("data.") + key);
    }
    std::lock_guard l(mu_);
    collected_.push_back(body);
    return Ok();
}

SdkAnswer SdkService::LogReportConfig(const Json::Value& body) {
    if (!IsString(body, "instanceNo")) return BadParameter("instanceNo");
    if (!IsString(body, "sdkType")) return BadParameter("sdkType");
    const std::string instance_no = body["instanceNo"].asString();
    std::lock_guard l(mu_);
    if (!instances_.count(instance_no)) return Error(sdk_code::kUnknownInstance, "实例不存在");
    Json::Value upload(Json::objectValue);
    upload["url"] = base_url_ + kLogUploads + log_config_id_ + "/" + instance_no;
    upload["method"] = log_upload_method_;
    Json::Value headers(Json::arrayValue);
    auto header = [&](const std::string& key, const std::string& value) {
        Json::Value h(Json::objectValue);
        h["key"] = key;
        h["value"] = value;
        headers.append(h);
    };
    header("Content-Type", "application/octet-stream");
    header(kUploadTokenHeader, log_upload_token_);
    upload["headers"] = headers;
    Json::Value data(Json::objectValue);
    data["logReportConfigId"] = log_config_id_;
    data["uploadConfig"] = upload;
    return Ok(data);
}

SdkAnswer SdkService::LogUpload(const httplib::Request& req, const std::string& rest) {
    std::lock_guard l(mu_);
    if (req.method != log_upload_method_) return Error(405, "请求方法不支持", 405);
    const auto slash = rest.find('/');
    if (slash == std::string::npos || rest.substr(0, slash) != log_config_id_ ||
        !instances_.count(rest.substr(slash + 1))) {
        return Error(404, "上传地址不存在", 404);
    }
    if (log_upload_token_.empty() || !SignatureEquals(log_upload_token_, req.get_header_value(kUploadTokenHeader))) {
        return Error(403, "上传凭证无效", 403);
    }
    uploaded_logs_[rest] = req.body;
    return Ok();
}

void SdkService::SetPhoneEndpoint(const std::string& instance_no, PhoneEndpoint endpoint) {
    std::lock_guard l(mu_);
    if (endpoint.port <= 0) {
        endpoints_.erase(instance_no);
    } else {
        endpoints_[instance_no] = std::move(endpoint);
    }
}

void SdkService::LoseNextPhoneConnects(int times) {
    std::lock_guard l(mu_);
    lost_phone_connects_ = times;
}

void SdkService::SetDefaultPhoneEndpoint(PhoneEndpoint endpoint) {
    std::lock_guard l(mu_);
    default_endpoint_ = std::move(endpoint);
}

void SdkService::SetLineEndpoint(const std::string& instance_no, const std::string& isp_code,
                                 PhoneEndpoint endpoint) {
    std::lock_guard l(mu_);
    if (endpoint.port <= 0) {
        line_endpoints_.erase({instance_no, isp_code});
    } else {
        line_endpoints_[{instance_no, isp_code}] = std::move(endpoint);
    }
}

std::optional<SdkSession> SdkService::FindSession(const std::string& session_id) const {
    std::lock_guard l(mu_);
    auto it = sessions_.find(session_id);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
}

bool SdkService::SessionExpired(const std::string& session_id) const {
    std::lock_guard l(mu_);
    auto it = sessions_.find(session_id);
    return it == sessions_.end() || it->second.sign_expires_at_ms <= NowMs();
}

void SdkService::ExpireSession(const std::string& session_id) {
    std::lock_guard l(mu_);
    auto it = sessions_.find(session_id);
    if (it != sessions_.end()) it->second.sign_expires_at_ms = NowMs() - 1;
}

void SdkService::SetScreenshot(const std::string& instance_no, std::string jpeg) {
    std::lock_guard l(mu_);
    screenshots_[instance_no] = std::move(jpeg);
}

std::vector<Json::Value> SdkService::collected_messages() const {
    std::lock_guard l(mu_);
    return collected_;
}

std::optional<std::string> SdkService::uploaded_log(const std::string& config_and_instance) const {
    std::lock_guard l(mu_);
    auto it = uploaded_logs_.find(config_and_instance);
    if (it == uploaded_logs_.end()) return std::nullopt;
    return it->second;
}

std::vector<SdkService::KeyPair> SdkService::account_keys() const {
    std::lock_guard l(mu_);
    return account_keys_;
}

SdkService::KeyPair SdkService::statistics_key() const {
    std::lock_guard l(mu_);
    return statistics_;
}

std::vector<std::string> SdkService::instances_of(const std::string& access_key) const {
    std::lock_guard l(mu_);
    std::vector<std::string> out;
    for (const auto& [no, inst] : instances_)
        if (inst.access_key == access_key) out.push_back(no);
    return out;
}

std::vector<std::pair<std::string, std::string>> SdkService::lines_of(const std::string& instance_no) const {
    std::lock_guard l(mu_);
    auto it = instances_.find(instance_no);
    return it == instances_.end() ? std::vector<std::pair<std::string, std::string>>{} : it->second.lines;
}

}  // namespace devservice
