#include "core/net/curl_request.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

// libcurl strips a custom Authorization header on a redirect to another host since 7.58
// and to another port or scheme of the same host since 7.83; older versions would hand
// the sign-in token to whatever server a redirect names.
static_assert(LIBCURL_VERSION_NUM >= 0x075300, "libcurl 7.83 or newer is required");

namespace {

constexpr const char* kAllowedProtocols = "http,https";

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

CurlRequest::Settings& SharedSettings() {
    static CurlRequest::Settings settings;
    return settings;
}

// The abort switch and the multi handles of the transfers running now, which SetAborted
// wakes from their wait.
struct Running {
    std::mutex mutex;
    std::atomic<bool> aborted{false};
    std::set<CURLM*> multis;
};

Running& RunningTransfers() {
    static Running running;
    return running;
}

void StartLibcurl() {
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// What every transfer of the process shares: TLS sessions and name lookups, so that a
// request after the first to the same service resumes its TLS session instead of a full
// handshake. Connections are not shared: each transfer closes its own when it ends.
struct Shared {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

Shared* SharedState() {
    // Lives as long as the process: transfers may run until the very end.
    static Shared* shared = [] {
        auto* made = new Shared;
        made->handle = curl_share_init();
        if (made->handle == nullptr) return made;
        curl_share_setopt(
            made->handle, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
                static_cast<Shared*>(user)->locks[data].lock();
            });
        curl_share_setopt(
            made->handle, CURLSHOPT_UNLOCKFUNC,
            +[](CURL*, curl_lock_data data, void* user) { static_cast<Shared*>(user)->locks[data].unlock(); });
        curl_share_setopt(made->handle, CURLSHOPT_USERDATA, made);
        curl_share_setopt(made->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(made->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        return made;
    }();
    return shared;
}

// Limits a transfer, its redirects included, to plain and secure HTTP.
void RestrictProtocols(CURL* easy) {
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
#else
    (void)kAllowedProtocols;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
#endif
}

}  // namespace

CurlRequest::Settings CurlRequest::GetSettings() {
    std::lock_guard lock(SettingsMutex());
    return SharedSettings();
}

void CurlRequest::SetSettings(Settings settings) {
    std::lock_guard lock(SettingsMutex());
    SharedSettings() = std::move(settings);
}

void CurlRequest::SetAborted(bool aborted) {
    Running& running = RunningTransfers();
    std::lock_guard lock(running.mutex);
    running.aborted = aborted;
    if (aborted) {
        for (CURLM* multi : running.multis) curl_multi_wakeup(multi);
    }
}

std::unique_ptr<CurlRequest> CurlRequest::Create(Completion completion, std::string url,
                                                 std::string_view method) {
    auto request = std::make_unique<CurlRequest>();
    request->Open(std::move(completion), std::move(url), method);
    return request;
}

CurlRequest::CurlRequest() = default;

CurlRequest::~CurlRequest() { Release(); }

bool CurlRequest::Open(Completion completion, std::string url, std::string_view method) {
    Release();
    header_lines_.clear();
    request_body_.clear();
    response_body_.clear();
    response_status_ = 0;
    result_ = CURLE_FAILED_INIT;
    completion_ = std::move(completion);
    url_ = std::move(url);
    if (method == "POST") {
        method_ = Method::kPost;
    } else if (method == "PUT") {
        method_ = Method::kPut;
    } else if (method == "DELETE") {
        method_ = Method::kDelete;
    } else {
        method_ = Method::kGet;
    }
    return Init();
}

bool CurlRequest::Init() {
    StartLibcurl();
    const Settings settings = GetSettings();
    easy_ = curl_easy_init();
    if (easy_ == nullptr) return false;
    if (CURLSH* share = SharedState()->handle) curl_easy_setopt(easy_, CURLOPT_SHARE, share);
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    // Time-outs must not rely on SIGALRM: transfers run on many threads at once.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, settings.max_redirects);
    curl_easy_setopt(easy_, CURLOPT_UNRESTRICTED_AUTH, 0L);
    RestrictProtocols(easy_);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_file.empty()) {
        // Trust exactly the authorities of that file, not the system's folder besides.
        curl_easy_setopt(easy_, CURLOPT_CAINFO, settings.ca_file.c_str());
        curl_easy_setopt(easy_, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    return true;
}

bool CurlRequest::AddHeader(std::string_view line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    header_lines_.emplace_back(line);
    return true;
}

void CurlRequest::SetBody(std::string_view body) {
    if (body.empty()) return;
    request_body_.assign(body);
}

void CurlRequest::Perform(std::unique_ptr<CurlRequest> request) {
    if (!request) return;
    request->Run();
    // Taken out first: the completion usually destroys the transfer it lives in.
    Completion completion = std::exchange(request->completion_, nullptr);
    if (completion) completion(std::move(request));
}

void CurlRequest::Run() {
    if (easy_ == nullptr) return;
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::OnWrite);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    // Cookies a response sets go along on this transfer's redirects; none outlive it.
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");

    // A custom method keeps the caller's method also when a body is attached, which would
    // otherwise turn the request into a POST.
    const bool has_body = !request_body_.empty();
    switch (method_) {
    case Method::kPost:
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        break;
    case Method::kPut:
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case Method::kDelete:
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case Method::kGet:
        if (has_body) curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "GET");
        break;
    }
    if (method_ == Method::kPost || has_body) {
        // An empty POST still says "Content-Length: 0".
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_body_.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body_.size()));
    }

    curl_slist* headers = nullptr;
    result_ = CURLE_OK;
    for (const std::string& line : header_lines_) {
        curl_slist* appended = curl_slist_append(headers, line.c_str());
        if (appended == nullptr) {
            result_ = CURLE_OUT_OF_MEMORY;
            break;
        }
        headers = appended;
    }
    if (result_ == CURLE_OK) {
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
        response_body_.clear();
        result_ = PerformAbortable();
    }
    // A transfer that broke off after its status line (a time-out in the body, a refused
    // redirect) has no usable response: callers go by the status alone, so it must not
    // claim one.
    response_status_ = 0;
    if (result_ == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        response_status_ = static_cast<int>(status);
    }
    Release();
    curl_slist_free_all(headers);
}

// curl_easy_perform cannot be interrupted from outside before its next time-out; a multi
// handle of its own can be woken, so the abort switch ends the transfer at once.
CURLcode CurlRequest::PerformAbortable() {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    Running& running = RunningTransfers();
    {
        // Registered before the switch is read, so an abort after this point wakes the wait.
        std::lock_guard lock(running.mutex);
        running.multis.insert(multi);
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(multi, easy_) != CURLM_OK) result = CURLE_FAILED_INIT;
    else {
        for (;;) {
            if (running.aborted) break;
            int active = 0;
            if (curl_multi_perform(multi, &active) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
            if (active == 0) {
                int queued = 0;
                CURLMsg* message = curl_multi_info_read(multi, &queued);
                result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
                break;
            }
            // libcurl's own time-outs shorten the wait as they fall due.
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
        }
        curl_multi_remove_handle(multi, easy_);
    }
    {
        std::lock_guard lock(running.mutex);
        running.multis.erase(multi);
    }
    curl_multi_cleanup(multi);
    return result;
}

void CurlRequest::Release() {
    if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
}

size_t CurlRequest::OnWrite(char* data, size_t size, size_t count, void* self) {
    const size_t length = size * count;
    try {
        static_cast<CurlRequest*>(self)->response_body_.append(data, length);
    } catch (...) {
        // Out of memory: end the transfer with a write error rather than throw through C.
        return 0;
    }
    return length;
}
