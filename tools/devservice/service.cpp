#include "devservice/service.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <sstream>

#include "devservice/device_routes.h"
#include "devservice/phone_picture.h"
#include "devservice/route_helpers.h"
#include "devservice/static_pictures.h"
#include "devservice/storage_signature.h"
#include "devservice/update_offer.h"

#ifndef DEVSERVICE_DEFAULT_DATA
#define DEVSERVICE_DEFAULT_DATA "demo_data.json"
#endif

namespace devservice {
namespace {

// How far a storage request's Date may be from the service's clock.
constexpr long long kMaxClockSkewSeconds = 15 * 60;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}

void SendEnvelope(httplib::Response& res, int code, const std::string& msg, const Json::Value& data = Json::Value()) {
    Json::Value root(Json::objectValue);
    root["code"] = code;
    root["msg"] = msg;
    if (!data.isNull()) root["data"] = data;
    res.set_content(Compact(root), "application/json;charset=UTF-8");
}

void SendStorageError(httplib::Response& res, int status, const std::string& code) {
    res.status = status;
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code></Error>\n",
                    "application/xml");
}

std::string ToLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    auto it = headers.find(name);
    if (it != headers.end()) return it->second;
    for (const auto& [k, v] : headers)
        if (ToLower(k) == ToLower(name)) return v;
    return {};
}

Service::Service(Options options)
    : options_(std::move(options)),
      sdk_(options_.sdk),
      accounts_(options_.accounts),
      apps_([this](const std::string& token) { return OwnerOfToken(token); },
            [this](const std::string& md5) { return StoredUrlOfMd5(md5); },
            [this](const std::string& url) { return Md5OfStoredUrl(url); }) {}

Service::~Service() { Stop(); }

namespace {

// Adds clones of the demo account's first in-house phone (and of its SDK instance) until
// the account lists `count` in-house phones. False when the data set has no such phone.
// Connections served at once: every session of a client with a hundred phones and more.
constexpr std::size_t kServerThreads = 256;
// Requests one kept-alive connection carries before the service closes it.
constexpr std::size_t kKeptRequests = 1000;

bool CloneInHousePhones(Json::Value& root, int count) {
    Json::Value* demo = nullptr;
    for (Json::Value& account : root["accounts"]["list"])
        if (account["role"].asString() == "demo") demo = &account;
    if (!demo || !(*demo)["phones"].isArray()) return false;
    const Json::Value* model = nullptr;
    int listed = 0;
    for (const Json::Value& phone : (*demo)["phones"]) {
        if (phone["channelCode"].asString() != "intelligent") continue;
        ++listed;
        if (!model) model = &phone;
    }
    if (!model) return false;
    const Json::Value modelPhone = *model;
    Json::Value modelInstance;
    for (const Json::Value& instance : root["sdk"]["instances"])
        if (instance["instanceNo"] == modelPhone["instanceCode"]) modelInstance = instance;
    if (modelInstance.isNull()) return false;
    for (int i = 1; listed < count; ++i, ++listed) {
        char code[32];
        std::snprintf(code, sizeof code, "CPH-CLN-%04d", i);
        Json::Value phone = modelPhone;
        phone["id"] = 800000 + i;
        phone["instanceId"] = code;
        phone["instanceCode"] = code;
        phone["strSort"] = code;
        phone["instanceName"] = "云手机C" + std::to_string(i);
        (*demo)["phones"].append(phone);
        Json::Value instance = modelInstance;
        instance["instanceNo"] = code;
        root["sdk"]["instances"].append(instance);
    }
    return true;
}

}  // namespace

bool Service::LoadData() {
    std::filesystem::path file = options_.data_file.empty() ? DEVSERVICE_DEFAULT_DATA : options_.data_file;
    std::ifstream in(file);
    if (!in) return false;
    Json::CharReaderBuilder b;
    std::string errors;
    Json::Value root;
    if (!Json::parseFromStream(b, in, &root, &errors) || !root.isObject()) return false;
    if (options_.inhouse_phones > 0 && !CloneInHousePhones(root, options_.inhouse_phones)) return false;
    if (!sdk_.Load(root["sdk"])) return false;
    if (!accounts_.Load(root["accounts"], root["sdk"])) return false;
    std::lock_guard l(mu_);
    data_ = root;
    return true;
}

bool Service::Start() {
    if (!LoadData()) return false;
    if (tls()) {
        server_ = std::make_unique<httplib::SSLServer>(options_.cert_file.c_str(), options_.key_file.c_str());
        if (!server_->is_valid()) return false;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->set_payload_max_length(256u << 20);
    // A real service answers at once: without this, Nagle's algorithm holds the reply's
    // last segment for the client's delayed acknowledgement (tens of milliseconds a request).
    server_->set_tcp_nodelay(true);
    // A real service serves every client's connection at once. The library's pool (a thread
    // a core) is held by kept-alive connections that wait for their next request (up to 5 s
    // each), so with a hundred phones' sessions a new request would queue for seconds.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // And, as a real service does, it keeps a connection for many requests, not the library's
    // five: a client's statistics reports share one connection instead of making a new one
    // every few reports.
    server_->set_keep_alive_max_count(kKeptRequests);

    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.bind_address);
    } else {
        port_ = server_->bind_to_port(options_.bind_address, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) return false;
    sdk_.set_base_url(base_url());
    accounts_.set_base_url(base_url());
    shop_.set_base_url(base_url());
    promo_.set_base_url(base_url());
    if (options_.storage_port && !StartStorage()) return false;
    if (options_.phone) {
        phone_ = std::make_unique<PhoneServer>(*options_.phone, sdk_);
        if (!phone_->Start()) {
            phone_.reset();
            return false;
        }
        sdk_.SetDefaultPhoneEndpoint(phone_->endpoint());
        commands_.AttachPhone(phone_.get());
        // A screenshot of an emulated phone is what it shows now.
        screenshots_.SetScreenSource([phone = phone_.get()](const std::string& code) -> std::optional<std::string> {
            const auto screen = phone->screen(code);
            if (!screen || screen->video.width <= 0 || screen->video.height <= 0) return std::nullopt;
            phone::Picture picture;
            phone::RenderScreen(*screen, 0, picture);
            return MakePng(picture.width, picture.height, phone::ToArgb(picture));
        });
    }
    {
        std::lock_guard l(mu_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool Service::StartStorage() {
    if (tls()) {
        storage_server_ = std::make_unique<httplib::SSLServer>(options_.cert_file.c_str(), options_.key_file.c_str());
    } else {
        storage_server_ = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    storage_server_->Get(".*", handler);
    storage_server_->Put(".*", handler);
    storage_server_->set_payload_max_length(256u << 20);
    storage_server_->set_tcp_nodelay(true);
    const int port =
        *options_.storage_port == 0
            ? storage_server_->bind_to_any_port(options_.bind_address)
            : (storage_server_->bind_to_port(options_.bind_address, *options_.storage_port) ? *options_.storage_port
                                                                                            : -1);
    if (port <= 0) return false;
    {
        std::lock_guard l(mu_);
        data_["storage"]["host"] = "localhost:" + std::to_string(port);
    }
    storage_thread_ = std::thread([this] { storage_server_->listen_after_bind(); });
    while (!storage_server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Service::Stop() {
    if (phone_) {
        screenshots_.SetScreenSource(nullptr);
        commands_.DetachPhone(phone_.get());
        phone_->Stop();
    }
    if (thread_.joinable()) {
        {
            std::lock_guard l(mu_);
            stopping_ = true;
        }
        stop_cv_.notify_all();
        server_->stop();
        thread_.join();
    }
    if (storage_thread_.joinable()) {
        storage_server_->stop();
        storage_thread_.join();
    }
}

std::string Service::base_url() const {
    return tls() ? "https://localhost:" + std::to_string(port_) : "http://127.0.0.1:" + std::to_string(port_);
}

void Service::InjectFailure(const std::string& api_path, Failure failure) {
    std::lock_guard l(mu_);
    failures_[api_path].push_back(std::move(failure));
}

void Service::ClearFailures() {
    std::lock_guard l(mu_);
    failures_.clear();
}

std::vector<RecordedRequest> Service::requests() const {
    std::lock_guard l(mu_);
    return requests_;
}

std::vector<RecordedRequest> Service::requests_to(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : requests())
        if (r.path == path) out.push_back(r);
    return out;
}

void Service::ClearRequests() {
    std::lock_guard l(mu_);
    requests_.clear();
}

void Service::SetLatestVersionCode(int version_code) {
    std::lock_guard l(mu_);
    data_["version"]["versionCode"] = version_code;
}

void Service::SetVersionRecord(Json::Value version) {
    std::lock_guard l(mu_);
    data_["version"] = std::move(version);
}

void Service::CutDownloadsOf(const std::string& key) {
    std::lock_guard l(mu_);
    cut_objects_.insert(key);
}

void Service::PaceDownloadsOf(const std::string& key, std::size_t bytes_per_second) {
    std::lock_guard l(mu_);
    paced_objects_[key] = bytes_per_second;
}

std::string Service::storage_host() const {
    std::lock_guard l(mu_);
    return data_["storage"].get("host", "oss.devservice.local").asString();
}

std::string Service::bucket() const {
    std::lock_guard l(mu_);
    return data_["storage"].get("bucket", "skylet-dev").asString();
}

std::optional<std::string> Service::GetObject(const std::string& key) const {
    std::lock_guard l(mu_);
    auto it = objects_.find(key);
    if (it == objects_.end()) return std::nullopt;
    return it->second;
}

void Service::PutObject(const std::string& key, std::string bytes) {
    std::string md5 = Md5Hex(bytes);
    std::lock_guard l(mu_);
    object_md5_[key] = std::move(md5);
    objects_[key] = std::move(bytes);
}

std::optional<PhoneAppRoutes::Owner> Service::OwnerOfToken(const std::string& token) {
    auto id = accounts_.AccountOfToken(token);
    if (!id) return std::nullopt;
    PhoneAppRoutes::Owner owner;
    owner.accountId = *id;
    auto list = accounts_.Handle("/app/instance/list", "GET", token, "");
    if (!list || !list->data.isArray()) return std::nullopt;
    for (const Json::Value& phone : list->data) {
        owner.phones[phone["instanceCode"].asString()] = phone["instanceName"].asString();
    }
    return owner;
}

std::optional<std::vector<CommandRoutes::Phone>> Service::PhonesOfToken(const std::string& token) {
    auto list = accounts_.Handle("/app/instance/list", "GET", token, "");
    if (!list || !list->data.isArray()) return std::nullopt;
    std::vector<CommandRoutes::Phone> phones;
    for (const Json::Value& phone : list->data) {
        phones.push_back({phone["id"].asInt64(), phone["instanceCode"].asString(), phone["channelCode"].asString()});
    }
    return phones;
}

std::string Service::StoredUrlOfMd5(const std::string& md5) const {
    const std::string prefix = "https://" + bucket() + "." + storage_host() + "/";
    std::lock_guard l(mu_);
    for (const auto& [key, digest] : object_md5_) {
        if (digest == md5) return prefix + key;
    }
    return {};
}

std::optional<std::string> Service::Md5OfStoredUrl(const std::string& url) const {
    const std::string prefix = "https://" + bucket() + "." + storage_host() + "/";
    if (url.rfind(prefix, 0) != 0) return std::nullopt;
    std::lock_guard l(mu_);
    auto digest = object_md5_.find(url.substr(prefix.size()));
    if (digest == object_md5_.end()) return std::nullopt;
    return digest->second;
}

StorageCredentials Service::IssueCredentials() {
    StorageCredentials c;
    c.host = storage_host();
    c.bucket = bucket();
    std::lock_guard l(mu_);
    const Json::Value& storage = data_["storage"];
    c.access_key_id = storage.get("accessKeyId", "STS.devservice").asString();
    c.access_key_secret = RandomHex(20);
    c.security_token = RandomHex(32);
    c.expires_at = Now() + storage.get("credentialLifetimeSeconds", 10800).asInt64();
    credentials_[c.security_token] = c;
    return c;
}

void Service::Record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.host = req.get_header_value("Host");
    r.headers.insert(req.headers.begin(), req.headers.end());
    r.body = req.body;
    std::lock_guard l(mu_);
    requests_.push_back(std::move(r));
}

std::optional<Failure> Service::TakeFailure(const std::string& api_path) {
    std::lock_guard l(mu_);
    for (const std::string& key : {api_path, std::string("*")}) {
        auto it = failures_.find(key);
        if (it == failures_.end() || it->second.empty()) continue;
        Failure f = it->second.front();
        if (f.times > 0 && --it->second.front().times == 0) it->second.erase(it->second.begin());
        return f;
    }
    return std::nullopt;
}

void Service::Dispatch(const httplib::Request& req, httplib::Response& res) {
    Record(req);
    std::string host = ToLower(req.get_header_value("Host"));
    if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
        host.resize(colon);
    }
    // The storage host may name a port; the Host header's port was taken off above.
    std::string storage_name = ToLower(storage_host());
    if (auto colon = storage_name.rfind(':'); colon != std::string::npos) storage_name.resize(colon);
    const std::string storage_suffix = "." + storage_name;
    if (host.size() > storage_suffix.size() && host.ends_with(storage_suffix)) {
        HandleStorage(req, res);
        return;
    }
    // POST /devservice/phone/turn?instance=<number>&rotation=<0-3>: the emulated phone turns
    // itself, for trying a phone window by hand.
    if (req.method == "POST" && req.path == "/devservice/phone/turn" && phone_) {
        const std::string rotation = req.get_param_value("rotation");
        const bool turned = rotation.size() == 1 && rotation[0] >= '0' && rotation[0] <= '3' &&
                            phone_->TurnScreen(req.get_param_value("instance"), rotation[0] - '0');
        res.status = turned ? 200 : 404;
        return;
    }
    // POST /devservice/phone/error?instance=<number>&code=<code>[&text=<text>]: the emulated
    // phone reports an error to the client playing it.
    if (req.method == "POST" && req.path == "/devservice/phone/error" && phone_) {
        int code = 0;
        const std::string text = req.get_param_value("code");
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
        const std::string instance = req.get_param_value("instance");
        if (ec != std::errc{} || end != text.data() + text.size() || !phone_->screen(instance)) {
            res.status = 404;
            return;
        }
        phone_->SendError(instance, code, req.has_param("text") ? req.get_param_value("text") : "云手机异常");
        res.status = 200;
        return;
    }
    // GET /devservice/phone/plays: a line "<instance> <connections playing> <ms since the
    // epoch its newest play was answered>" per phone ever played.
    if (req.method == "GET" && req.path == "/devservice/phone/plays" && phone_) {
        std::string text;
        for (const auto& [instance, p] : phone_->plays())
            text += instance + " " + std::to_string(p.live) + " " + std::to_string(p.newest_ms) + "\n";
        res.set_content(text, "text/plain");
        return;
    }
    if (req.path == "/devservice/instance" && !options_.instance.empty()) {
        res.set_content(options_.instance, "text/plain");
        return;
    }
    if (req.path.rfind("/api/", 0) == 0) {
        HandleApi(req.path.substr(4), req, res);
        return;
    }
    if (SdkService::Serves(req.path)) {
        if (PlayFailure(req.path, res)) return;
        SdkAnswer answer = sdk_.Handle(req);
        res.status = answer.status;
        if (answer.raw) {
            res.set_content(*answer.raw, answer.content_type);
        } else {
            SendEnvelope(res, answer.code, answer.msg, answer.data);
        }
        return;
    }
    if (auto picture = screenshots_.Picture(req.path)) {
        res.set_content(picture->first, picture->second);
        return;
    }
    if (auto page = AgreementPage(req.path)) {
        res.set_content(*page, "text/html; charset=utf-8");
        return;
    }
    int page_status = 200;
    if (auto page = shop_.PaymentPage(req.path, req.method, page_status)) {
        res.status = page_status;
        res.set_content(*page, "text/html; charset=utf-8");
        return;
    }
    if (auto picture = StaticPicture(req.path)) {
        if (PlayFailure(req.path, res)) return;
        res.set_content(*picture, "image/png");
        return;
    }
    if (auto page = promo_.Page(req.path, req.target)) {
        res.set_content(*page, "text/html; charset=utf-8");
        return;
    }
    res.status = 404;
}

bool Service::PlayFailure(const std::string& api_path, httplib::Response& res) {
    auto failure = TakeFailure(api_path);
    if (!failure) return false;
    switch (failure->kind) {
        case Failure::Kind::kHttpStatus:
            res.status = failure->status;
            SendEnvelope(res, failure->code ? failure->code : failure->status,
                         failure->msg.empty() ? "服务器错误" : failure->msg);
            return true;
        case Failure::Kind::kServiceCode:
            SendEnvelope(res, failure->code, failure->msg);
            return true;
        case Failure::Kind::kRawBody:
            res.set_content(failure->body, "application/json");
            return true;
        case Failure::Kind::kDelay: {
            std::unique_lock l(mu_);
            if (stop_cv_.wait_for(l, std::chrono::milliseconds(failure->delay_ms), [this] { return stopping_; })) {
                res.status = 503;
                return true;
            }
            return false;
        }
    }
    return false;
}

void Service::HandleApi(const std::string& api_path, const httplib::Request& req, httplib::Response& res) {
    if (PlayFailure(api_path, res)) return;

    // Every client request carries the common headers; a request without them is refused
    // the way the service refuses any malformed request.
    for (const char* name : {"appVersion", "appSource", "channelCode", "appDeviceId"}) {
        if (!req.has_header(name)) {
            SendEnvelope(res, 400, std::string("请求头缺失: ") + name);
            return;
        }
    }

    // Every route but the sign-in routes, the version check and the storage credentials
    // needs a valid sign-in token.
    const std::string token = req.get_header_value("Authorization");
    if (!AccountService::IsPublic(api_path) && !accounts_.AccountOfToken(token)) {
        SendEnvelope(res, 401, "登录已过期，请重新登录");
        return;
    }
    if (auto answer = accounts_.Handle(api_path, req.method, token, req.body)) {
        res.status = answer->status;
        SendEnvelope(res, answer->code, answer->msg, answer->data);
        return;
    }
    if (CommandRoutes::Serves(api_path)) {
        ApiAnswer answer = commands_.Handle(api_path, req.method, token, req.body);
        res.status = answer.status;
        SendEnvelope(res, answer.code, answer.msg, answer.data);
        return;
    }
    if (PhoneAppRoutes::Serves(api_path)) {
        std::map<std::string, std::string> params(req.params.begin(), req.params.end());
        ApiAnswer answer = apps_.Handle(api_path, req.method, token, params, req.body);
        res.status = answer.status;
        SendEnvelope(res, answer.code, answer.msg, answer.data);
        return;
    }
    if (auto answer = screenshots_.Handle(api_path, req.method, req.body, base_url(), [&](const std::string& code) {
            return accounts_.PhoneChannelOf(token, code);
        })) {
        res.status = answer->status;
        SendEnvelope(res, answer->code, answer->msg, answer->data);
        return;
    }
    if (auto answer = welfare_.Handle(api_path, req.method, token, req.body, req.target,
                                      {req.params.begin(), req.params.end()})) {
        res.status = answer->status;
        SendEnvelope(res, answer->code, answer->msg, answer->data);
        return;
    }
    if (auto answer = promo_.Handle(api_path, req.method, token, req.body)) {
        res.status = answer->status;
        SendEnvelope(res, answer->code, answer->msg, answer->data);
        return;
    }

    if (auto answer = shop_.Handle(api_path, req.method, token, req.body, req.params)) {
        res.status = answer->status;
        SendEnvelope(res, answer->code, answer->msg, answer->data);
        return;
    }
    if (api_path == "/app/version/check" && req.method == "POST") {
        Json::CharReaderBuilder b;
        Json::Value body;
        std::string errors;
        std::istringstream in(req.body);
        if (!Json::parseFromStream(b, in, &body, &errors) || !body.isObject() || !body["versionCode"].isInt()) {
            SendEnvelope(res, 400, "参数错误");
            return;
        }
        Json::Value version;
        {
            std::lock_guard l(mu_);
            version = data_["version"];
        }
        SendEnvelope(res, 200, "操作成功", version);
        return;
    }
    if (api_path == "/app/upload/getSts" && req.method == "GET") {
        StorageCredentials c = IssueCredentials();
        Json::Value data(Json::objectValue);
        data["accessKeyId"] = c.access_key_id;
        data["accessKeySecret"] = c.access_key_secret;
        data["securityToken"] = c.security_token;
        data["host"] = c.host;
        data["bucket"] = c.bucket;
        SendEnvelope(res, 200, "操作成功", data);
        return;
    }
    res.status = 404;
    SendEnvelope(res, 404, "接口不存在");
}

void Service::HandleStorage(const httplib::Request& req, httplib::Response& res) {
    std::string host = ToLower(req.get_header_value("Host"));
    std::string bucket_name = host.substr(0, host.find('.'));
    if (bucket_name != bucket()) {
        SendStorageError(res, 404, "NoSuchBucket");
        return;
    }
    std::string key = httplib::detail::decode_url(req.path.substr(req.path.empty() ? 0 : 1), false);
    if (key.empty()) {
        SendStorageError(res, 400, "InvalidObjectName");
        return;
    }

    // Avatars are public-read, like a profile picture anyone who sees the profile loads: a
    // plain GET without a signature fetches them. Everything else needs a signed request.
    const std::string auth = req.get_header_value("Authorization");
    if (req.method == "GET" && auth.empty() && key.rfind(kPublicReadPrefix, 0) == 0) {
        auto object = GetObject(key);
        if (!object) {
            SendStorageError(res, 404, "NoSuchKey");
            return;
        }
        res.set_content(*object, key.ends_with(".png") ? "image/png" : "application/octet-stream");
        return;
    }

    // Authorization: OSS <accessKeyId>:<signature>, with the security token of the same set.
    const std::string token = req.get_header_value("x-oss-security-token");
    StorageCredentials creds;
    bool known = false;
    {
        std::lock_guard l(mu_);
        auto it = credentials_.find(token);
        if (it != credentials_.end()) {
            creds = it->second;
            known = true;
        }
    }
    if (!known || creds.expires_at < Now()) {
        SendStorageError(res, 403, "InvalidSecurityToken");
        return;
    }
    const std::string prefix = "OSS " + creds.access_key_id + ":";
    if (auth.rfind(prefix, 0) != 0) {
        SendStorageError(res, 403, "InvalidAccessKeyId");
        return;
    }
    const std::string date = req.get_header_value("Date");
    long long when = ParseHttpDate(date);
    if (when < 0 || std::llabs(when - Now()) > kMaxClockSkewSeconds) {
        SendStorageError(res, 403, "RequestTimeTooSkewed");
        return;
    }
    std::map<std::string, std::string> oss_headers;
    for (const auto& [name, value] : req.headers) {
        std::string lower = ToLower(name);
        if (lower.rfind("x-oss-", 0) == 0) oss_headers[lower] = value;
    }
    std::string expected = StorageSignature(
        creds.access_key_secret,
        StorageStringToSign(req.method, req.get_header_value("Content-MD5"), req.get_header_value("Content-Type"),
                            date, oss_headers, bucket_name, key));
    if (auth.substr(prefix.size()) != expected) {
        SendStorageError(res, 403, "SignatureDoesNotMatch");
        return;
    }

    if (req.method == "PUT") {
        if (PlayFailure(kStoragePut, res)) return;
        PutObject(key, req.body);
        res.status = 200;
        return;
    }
    if (req.method == "GET") {
        auto object = GetObject(key);
        if (!object) {
            SendStorageError(res, 404, "NoSuchKey");
            return;
        }
        bool cut = false;
        std::size_t pace = 0;
        {
            std::lock_guard l(mu_);
            cut = cut_objects_.count(key) > 0;
            if (auto it = paced_objects_.find(key); it != paced_objects_.end()) pace = it->second;
        }
        if (cut) {
            ServeCutOff(res, std::move(*object));
            return;
        }
        if (pace > 0) {
            ServePaced(res, std::move(*object), pace);
            return;
        }
        res.set_content(*object, "application/octet-stream");
        return;
    }
    SendStorageError(res, 405, "MethodNotAllowed");
}

}  // namespace devservice
