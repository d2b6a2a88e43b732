#include "objstore/oss_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <istream>
#include <ostream>

namespace objstore {
namespace {

std::string Base64(const unsigned char* data, size_t len) {
    std::string out(4 * ((len + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(len));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string HttpDateNow() {
    time_t now = time(nullptr);
    tm g{};
    gmtime_r(&now, &g);
    // Fixed English names: the date must not follow the process locale.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    snprintf(buf, sizeof(buf), "%s, %02d %s %04d %02d:%02d:%02d GMT", days[g.tm_wday], g.tm_mday, months[g.tm_mon],
             g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
    return buf;
}

std::string EncodeKey(const std::string& key) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : key) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string StripScheme(const std::string& endpoint) {
    auto pos = endpoint.find("://");
    std::string host = pos == std::string::npos ? endpoint : endpoint.substr(pos + 3);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// The <Code> and <Message> of the store's XML error answer.
std::string XmlElement(const std::string& body, const std::string& name) {
    auto start = body.find("<" + name + ">");
    if (start == std::string::npos) return {};
    start += name.size() + 2;
    auto end = body.find("</" + name + ">", start);
    return end == std::string::npos ? std::string() : body.substr(start, end - start);
}

struct Transfer {
    const std::atomic<bool>* disabled = nullptr;
    const TransferProgressHandler* progress = nullptr;
    bool upload = false;
    int64_t last = 0;

    // Upload side.
    std::istream* in = nullptr;
    // Download side.
    CURL* curl = nullptr;
    const std::function<std::shared_ptr<std::ostream>()>* factory = nullptr;
    std::shared_ptr<std::ostream> out;
    bool out_failed = false;
    std::string error_body;
};

size_t ReadBody(char* buf, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->disabled->load()) return CURL_READFUNC_ABORT;
    t->in->read(buf, static_cast<std::streamsize>(size * n));
    if (t->in->bad()) return CURL_READFUNC_ABORT;
    return static_cast<size_t>(t->in->gcount());
}

size_t WriteBody(char* buf, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        // An error document: keep a bounded part of it for the error code.
        if (t->error_body.size() < 16384) t->error_body.append(buf, std::min<size_t>(len, 16384));
        return len;
    }
    if (!t->out && !t->out_failed) {
        t->out = t->factory && *t->factory ? (*t->factory)() : nullptr;
        if (!t->out || !*t->out) t->out_failed = true;
    }
    if (t->out_failed) return 0;  // aborts the transfer
    t->out->write(buf, static_cast<std::streamsize>(len));
    return t->out->good() ? len : 0;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->disabled->load()) return 1;
    int64_t now = t->upload ? ulnow : dlnow;
    int64_t total = t->upload ? ultotal : dltotal;
    if (now > t->last && t->progress && *t->progress) {
        (*t->progress)(static_cast<uint64_t>(now - t->last), now, total);
        t->last = now;
    }
    return 0;
}

}  // namespace

void InitSdk() { curl_global_init(CURL_GLOBAL_ALL); }
void ShutdownSdk() { curl_global_cleanup(); }

std::string SignRequest(const std::string& secret, const std::string& verb, const std::string& contentMd5,
                        const std::string& contentType, const std::string& date, const std::string& securityToken,
                        const std::string& bucket, const std::string& key) {
    std::string to_sign = verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\n";
    if (!securityToken.empty()) to_sign += "x-oss-security-token:" + securityToken + "\n";
    to_sign += "/" + bucket + "/" + key;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(to_sign.data()), to_sign.size(), mac, &mac_len);
    return Base64(mac, mac_len);
}

OssClient::OssClient(std::string endpoint, std::string accessKeyId, std::string accessKeySecret,
                     std::string securityToken, ClientConfiguration config)
    : host_(StripScheme(endpoint)),
      accessKeyId_(std::move(accessKeyId)),
      accessKeySecret_(std::move(accessKeySecret)),
      securityToken_(std::move(securityToken)),
      config_(std::move(config)) {}

std::string OssClient::ObjectUrl(const std::string& bucket, const std::string& key) const {
    return "https://" + bucket + "." + host_ + "/" + EncodeKey(key);
}

namespace {

Outcome Perform(CURL* curl, const ClientConfiguration& config, curl_slist* headers, Transfer& t) {
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* connect_to = nullptr;
    if (!config.connectTo.empty()) connect_to = curl_slist_append(nullptr, ("::" + config.connectTo).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, config.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, config.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, config.lowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, config.lowSpeedTimeS);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    t.curl = curl;

    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(connect_to);
    if (t.out) t.out->flush();

    if (rc == CURLE_ABORTED_BY_CALLBACK || (t.disabled->load() && rc != CURLE_OK)) {
        return Outcome(Error{"RequestCancelled", "the request was switched off", status});
    }
    if (rc != CURLE_OK) {
        if (t.out_failed) return Outcome(Error{"WriteFailed", "the response stream could not be written", status});
        return Outcome(Error{"NetworkError", errbuf[0] ? errbuf : curl_easy_strerror(rc), status});
    }
    if (status < 200 || status >= 300) {
        std::string code = XmlElement(t.error_body, "Code");
        return Outcome(Error{code.empty() ? "HttpError" : code, XmlElement(t.error_body, "Message"), status});
    }
    if (!t.upload && !t.out) {
        // An empty object still gets its (empty) file.
        t.out = t.factory && *t.factory ? (*t.factory)() : nullptr;
        if (!t.out || !*t.out) return Outcome(Error{"WriteFailed", "the response stream could not be opened", status});
    }
    return Outcome();
}

curl_slist* SignedHeaders(const std::string& verb, const std::string& contentType, const std::string& secret,
                          const std::string& accessKeyId, const std::string& token, const std::string& bucket,
                          const std::string& key) {
    const std::string date = HttpDateNow();
    curl_slist* h = nullptr;
    h = curl_slist_append(h, ("Date: " + date).c_str());
    h = curl_slist_append(h, contentType.empty() ? "Content-Type:" : ("Content-Type: " + contentType).c_str());
    if (!token.empty()) h = curl_slist_append(h, ("x-oss-security-token: " + token).c_str());
    h = curl_slist_append(
        h, ("Authorization: OSS " + accessKeyId + ":" + SignRequest(secret, verb, "", contentType, date, token, bucket, key))
               .c_str());
    h = curl_slist_append(h, "Expect:");
    return h;
}

}  // namespace

Outcome OssClient::PutObject(const PutObjectRequest& request) const {
    if (disabled_->load()) return Outcome(Error{"RequestCancelled", "requests are switched off", 0});
    if (!request.content || !*request.content) return Outcome(Error{"InvalidArgument", "no content stream", 0});
    std::istream& in = *request.content;
    auto start = in.tellg();
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    in.seekg(start);
    if (start < 0 || end < start) return Outcome(Error{"InvalidArgument", "content stream is not seekable", 0});

    CURL* curl = curl_easy_init();
    if (!curl) return Outcome(Error{"NetworkError", "cannot create a transfer", 0});
    Transfer t;
    t.disabled = disabled_.get();
    t.progress = &request.progress;
    t.upload = true;
    t.in = &in;
    curl_slist* headers = SignedHeaders("PUT", request.contentType, accessKeySecret_, accessKeyId_, securityToken_,
                                        request.bucket, request.key);
    const std::string url = ObjectUrl(request.bucket, request.key);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(end - start));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    Outcome outcome = Perform(curl, config_, headers, t);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return outcome;
}

Outcome OssClient::GetObject(const GetObjectRequest& request) const {
    if (disabled_->load()) return Outcome(Error{"RequestCancelled", "requests are switched off", 0});
    CURL* curl = curl_easy_init();
    if (!curl) return Outcome(Error{"NetworkError", "cannot create a transfer", 0});
    Transfer t;
    t.disabled = disabled_.get();
    t.progress = &request.progress;
    t.factory = &request.responseStreamFactory;
    curl_slist* headers =
        SignedHeaders("GET", "", accessKeySecret_, accessKeyId_, securityToken_, request.bucket, request.key);
    const std::string url = ObjectUrl(request.bucket, request.key);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    Outcome outcome = Perform(curl, config_, headers, t);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return outcome;
}

}  // namespace objstore
