#include "http_handle_impl.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include "fetchline_log.h"
#include "http_frame.h"
#include "ws_message.h"

// Sets one libcurl option; a failure is logged with libcurl's code and text followed by
// the option's own words, and makes the calling operation fail.
#define FL_SETOPT(onFail, option, value, what, ...)                                                       \
    do {                                                                                                  \
        const CURLcode setoptRc_ = curl_easy_setopt(m_easy, option, value);                              \
        if (setoptRc_ != CURLE_OK) {                                                                      \
            SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl set " what " failed", static_cast<int>(setoptRc_),          \
                   curl_easy_strerror(setoptRc_) __VA_OPT__(, ) __VA_ARGS__);                             \
            onFail;                                                                                       \
        }                                                                                                 \
    } while (0)

namespace fetchline {

IHttpHandleInterface::~IHttpHandleInterface() = default;
IHttpHandleNotic::~IHttpHandleNotic() = default;
void IHttpHandleNotic::OnWSData(const char*, size_t, int, void*) {}
void IHttpHandleNotic::OnProgress(const char*, const char*, double, double, double, double, void*) {}
size_t IHttpHandleNotic::OnReadData(std::shared_ptr<IHttpHandleInterface>, char*, size_t, size_t, void*) { return 0; }
void IHttpHandleNotic::OnHttpResult(std::shared_ptr<IHttpHandleInterface>, int, void*) {}

std::shared_ptr<IHttpHandleInterface> IHttpHandleInterface::Create() { return std::make_shared<CHttpHandle>(); }

CHttpHandle::~CHttpHandle() { CleanUp(); }

int CHttpHandle::Init(const char* url, const char* extra, int method, std::shared_ptr<IHttpHandleNotic> notic,
                      int connectTimeoutMs, int timeoutMs, void* userData) {
    if (!url) return -1;
    skysdk::InitScope scope(state);
    if (!scope.entered()) return -1;

    m_easy = curl_easy_init();
    if (!m_easy) return -1;
    m_self = new std::shared_ptr<CHttpHandle>(shared_from_this());
    auto fail = [this] {
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
        delete std::exchange(m_self, nullptr);
        return -1;
    };
    FL_SETOPT(return fail(), CURLOPT_URL, url, "CURLOPT_URL[%s]", url);
    FL_SETOPT(return fail(), CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL[%d]", 1);
    FL_SETOPT(return fail(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs), "CURLOPT_TIMEOUT_MS[%d]", timeoutMs);
    FL_SETOPT(return fail(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs),
              "CURLOPT_CONNECTTIMEOUT_MS[%d]", connectTimeoutMs);
    FL_SETOPT(return fail(), CURLOPT_PRIVATE, static_cast<void*>(m_self), "CURLOPT_PRIVATE");
    FL_SETOPT(return fail(), CURLOPT_WRITEFUNCTION, &CHttpHandle::OnWrite, "CURLOPT_WRITEFUNCTION");
    FL_SETOPT(return fail(), CURLOPT_WRITEDATA, static_cast<void*>(m_self), "CURLOPT_WRITEDATA[%p]",
              static_cast<void*>(m_self));
    FL_SETOPT(return fail(), CURLOPT_READDATA, static_cast<void*>(m_self), "CURLOPT_READDATA[%p]",
              static_cast<void*>(m_self));
    switch (method) {
        case kHttpPost: FL_SETOPT(return fail(), CURLOPT_POST, 1L, "CURLOPT_POST[%d]", 1); break;
        case kHttpGet: FL_SETOPT(return fail(), CURLOPT_HTTPGET, 1L, "CURLOPT_HTTPGET[%d]", 1); break;
        case kHttpUpload: FL_SETOPT(return fail(), CURLOPT_UPLOAD, 1L, "CURLOPT_UPLOAD[%d]", 1); break;
        default: break;  // websocket: libcurl takes the mode from the URL's scheme
    }

    this->extra = extra ? extra : "";
    this->url = url;
    this->method = method;
    this->notic = std::move(notic);
    this->userData = userData;
    // A handle used again answers with its new transfer's body only.
    m_body.clear();
    m_customCa = false;
    scope.Commit();
    return 0;
}

int CHttpHandle::Close() {
    if (!state.Is(skysdk::LifeState::kReady)) return -1;
    auto frame = m_frame.load();
    if (!frame || !frame->Accepting()) {
        SKYSDK_LOG(kLogTag, kLogError, "Can not close http req now");
        return -1;
    }
    SKYSDK_LOG(kLogTag, kLogInfo, "disconnect web socket");
    if (frame->OnFrameThread() && !frame->InsideCurl()) return RemoveFromMulti(frame);
    frame->PushAsynOperReq(std::make_shared<AsynHttpReq>(OPER_CLOSE_HTTP, shared_from_this(), nullptr, nullptr));
    return 0;
}

int CHttpHandle::Release() {
    if (m_inMulti.load()) {
        SKYSDK_LOG(kLogTag, kLogError, "Can not release a running http req");
        return -1;
    }
    CleanUp();
    return 0;
}

int CHttpHandle::SetPostFields(const char* body) {
    if (!Settable() || method != kHttpPost || !body) return -1;
    m_postFields = body;
    FL_SETOPT(return -1, CURLOPT_POSTFIELDS, m_postFields.c_str(), "CURLOPT_POSTFIELDS[%s]", body);
    return 0;
}

int CHttpHandle::SendWSData(std::shared_ptr<std::vector<uint8_t>> data, int type, size_t* sent) {
    if (!Settable() || method != kHttpWebSocket || !sent) return -1;
    auto frame = m_frame.load();
    if (!frame) return -1;
    const int flags = WsSendFlags(type);
    if (flags < 0) {
        SKYSDK_LOG(kLogTag, kLogError, "unknow websocket type[%d]", type);
        return -1;
    }
    if (!frame->Accepting()) {
        SKYSDK_LOG(kLogTag, kLogError, "Can not send ws data now");
        return -1;
    }
    if (frame->OnFrameThread() && !frame->InsideCurl()) {
        SendNow(data, static_cast<unsigned>(flags), sent);
        return 0;
    }
    *sent = data ? data->size() : 0;
    frame->PushAsynOperReq(std::make_shared<AsynWSSendReq>(shared_from_this(), std::move(data), flags));
    return 0;
}

void CHttpHandle::SendNow(const std::shared_ptr<std::vector<uint8_t>>& data, unsigned flags, size_t* sent) {
    const uint8_t* bytes = data ? data->data() : nullptr;
    const size_t size = data ? data->size() : 0;
    const CURLcode rc = curl_ws_send(m_easy, bytes, size, sent, 0, flags);
    if (rc != CURLE_OK) SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_ws_send failed", rc, curl_easy_strerror(rc));
}

int CHttpHandle::SetVerbose() {
    if (!Settable()) return -1;
    FL_SETOPT(return -1, CURLOPT_VERBOSE, 1L, "CURLOPT_VERBOSE[%d]", 1);
    FL_SETOPT(return -1, CURLOPT_DEBUGFUNCTION, &CHttpHandle::OnDebug, "CURLOPT_DEBUGFUNCTION");
    FL_SETOPT(return -1, CURLOPT_DEBUGDATA, static_cast<void*>(m_self), "CURLOPT_DEBUGDATA");
    return 0;
}

int CHttpHandle::SetDownloadFile(const char* path) {
    if (!Settable() || !path) return -1;
    CloseDownloadFile();
    m_downloadFile = fopen(path, "wbe");
    if (!m_downloadFile) {
        SKYSDK_LOG(kLogTag, kLogError, "Open file[%s] failed[%d]", path, errno);
        return -1;
    }
    m_downloadPath = path;
    return 0;
}

int CHttpHandle::SetProgress(bool on) {
    if (!Settable()) return -1;
    if (!on) {
        FL_SETOPT(return -1, CURLOPT_NOPROGRESS, 1L, "CURLOPT_NOPROGRESS[%d]", 1);
        return 0;
    }
    FL_SETOPT(return -1, CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS[%d]", 0);
    FL_SETOPT(return -1, CURLOPT_XFERINFOFUNCTION, &CHttpHandle::OnXferInfo, "CURLOPT_PROGRESSFUNCTION[%d]", 0);
    FL_SETOPT(return -1, CURLOPT_XFERINFODATA, static_cast<void*>(m_self), "CURLOPT_PROGRESSDATA[%d]", 0);
    return 0;
}

int CHttpHandle::SetSslVerify(const char* caPath) {
    if (!Settable()) return -1;
    // Peer and name are always verified; only where the trusted CAs come from differs.
    FL_SETOPT(return -1, CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER[%d]", 1);
    FL_SETOPT(return -1, CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST[%d]", 2);
    if (caPath) {
        // The path serves as CA file and as CA directory; a directory given as CA file
        // would fail every transfer, so a directory is used as directory only.
        std::error_code ec;
        const bool directory = std::filesystem::is_directory(caPath, ec);
        const char* caFile = directory ? nullptr : caPath;
        FL_SETOPT(return -1, CURLOPT_CAINFO, caFile, "CURLOPT_CAINFO[%s]", caPath);
        FL_SETOPT(return -1, CURLOPT_CAPATH, caPath, "CURLOPT_CAPATH[%s]", caPath);
        m_customCa = true;
    } else if (m_customCa) {
        // Back to the system's store that libcurl was built with.
        const char* caInfo = nullptr;
        const char* caDir = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_CAINFO, &caInfo);
        curl_easy_getinfo(m_easy, CURLINFO_CAPATH, &caDir);
        FL_SETOPT(return -1, CURLOPT_CAINFO, caInfo, "CURLOPT_CAINFO[%s]", caInfo ? caInfo : "");
        FL_SETOPT(return -1, CURLOPT_CAPATH, caDir, "CURLOPT_CAPATH[%s]", caDir ? caDir : "");
        m_customCa = false;
    }
    return 0;
}

int CHttpHandle::DisableTlsVerifyForTesting() {
    if (!Settable()) return -1;
    FL_SETOPT(return -1, CURLOPT_SSL_VERIFYPEER, 0L, "CURLOPT_SSL_VERIFYPEER[%d]", 0);
    FL_SETOPT(return -1, CURLOPT_SSL_VERIFYHOST, 0L, "CURLOPT_SSL_VERIFYHOST[%d]", 0);
    return 0;
}

int CHttpHandle::SetHeaders(const std::list<std::string>& headers) {
    if (!Settable()) return -1;
    for (const auto& line : headers) {
        curl_slist* grown = curl_slist_append(m_headers, line.c_str());
        if (!grown) return -1;  // the list so far stays intact and owned
        m_headers = grown;
    }
    if (!m_headers) return -1;
    FL_SETOPT(return -1, CURLOPT_HTTPHEADER, m_headers, "CURLOPT_HTTPHEADER");
    return 0;
}

int CHttpHandle::SetReadFunction(int64_t uploadSize) {
    if (!Settable() || method != kHttpUpload) return -1;
    FL_SETOPT(return -1, CURLOPT_READFUNCTION, &CHttpHandle::OnRead, "CURLOPT_READFUNCTION");
    FL_SETOPT(return -1, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(uploadSize), "CURLOPT_INFILESIZE_LARGE");
    return 0;
}

int32_t CHttpHandle::GetResponseCode() {
    if (!m_easy) return -1;
    long code = 0;
    const CURLcode rc = curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    if (rc != CURLE_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_easy_getinfo CURLINFO_RESPONSE_CODE failed", rc, curl_easy_strerror(rc));
        return -1;
    }
    return static_cast<int32_t>(code);
}

int CHttpHandle::DoAsynOper(std::shared_ptr<AsynOperReq> req, std::shared_ptr<CHttpFrame>) {
    auto frame = m_frame.load();
    switch (req->kind) {
        case OPER_ADD_HTTP: {
            int rc = -1;
            if (frame) {
                // The connection made for this transfer closes through its frame, which
                // watches it while libcurl keeps it.
                curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETFUNCTION, &CHttpFrame::OnCurlCloseSocket);
                curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETDATA, static_cast<void*>(frame.get()));
            }
            const CURLMcode mc = curl_multi_add_handle(frame ? frame->Multi() : nullptr, m_easy);
            if (mc != CURLM_OK) {
                SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_multi_add_handle failed while AddHttpReq", mc,
                       curl_multi_strerror(mc));
            } else {
                frame->Attached(m_easy, true);
                m_inMulti = true;
                rc = 0;
            }
            const auto& httpReq = static_cast<const AsynHttpReq&>(*req);
            if (httpReq.done) httpReq.done(shared_from_this(), req->userData, rc);
            return rc;
        }
        case OPER_DEL_HTTP: {
            const int rc = RemoveFromMulti(frame);
            const auto& httpReq = static_cast<const AsynHttpReq&>(*req);
            if (httpReq.done) httpReq.done(shared_from_this(), req->userData, rc);
            CleanUp();
            return rc;
        }
        case OPER_CLOSE_HTTP:
            return RemoveFromMulti(frame);
        case OPER_SEND_WS: {
            if (!m_easy) return 0;
            const auto& sendReq = static_cast<const AsynWSSendReq&>(*req);
            size_t sent = 0;
            SendNow(sendReq.data, sendReq.flags, &sent);
            const size_t size = sendReq.data ? sendReq.data->size() : 0;
            if (sent != size) SKYSDK_LOG(kLogTag, kLogWarning, "Send len diff [%zu] != [%zu]", size, sent);
            return 0;
        }
        default:
            return 0;
    }
}

bool CHttpHandle::OnClose(std::shared_ptr<AsynOperReq> req) {
    if (req->kind != OPER_ADD_HTTP) return false;
    const auto& httpReq = static_cast<const AsynHttpReq&>(*req);
    if (httpReq.done) httpReq.done(shared_from_this(), req->userData, -1);
    return true;
}

int CHttpHandle::RemoveFromMulti(const std::shared_ptr<CHttpFrame>& frame) {
    if (!m_easy) return -1;
    const CURLMcode mc = curl_multi_remove_handle(frame ? frame->Multi() : nullptr, m_easy);
    if (mc != CURLM_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_multi_remove_handle failed while DelHttpReq", mc, curl_multi_strerror(mc));
        return -1;
    }
    frame->Attached(m_easy, false);
    m_inMulti = false;
    return 0;
}

int CHttpHandle::FinishDownload() {
    if (!m_downloadFile || fflush(m_downloadFile) == 0) return 0;
    SKYSDK_LOG(kLogTag, kLogError, "Write file[%s] failed[%d]", m_downloadPath.c_str(), errno);
    return -1;
}

void CHttpHandle::CloseDownloadFile() {
    if (m_downloadFile) fclose(m_downloadFile);
    m_downloadFile = nullptr;
}

void CHttpHandle::CleanUp() {
    if (!state.Move(skysdk::LifeState::kReady, skysdk::LifeState::kStopping)) return;
    if (m_headers) curl_slist_free_all(m_headers);
    m_headers = nullptr;
    if (m_easy) curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    CloseDownloadFile();
    auto* self = std::exchange(m_self, nullptr);
    auto dropped = std::move(notic);
    state.Set(skysdk::LifeState::kIdle);
    // Last: this may release the handle itself.
    delete self;
}

size_t CHttpHandle::OnWrite(char* data, size_t size, size_t count, void* self) {
    CHttpHandle* h = static_cast<std::shared_ptr<CHttpHandle>*>(self)->get();
    const size_t bytes = size * count;
    if (h->m_downloadFile) {
        // A short write fails the transfer rather than leave a silently truncated file.
        if (fwrite(data, 1, bytes, h->m_downloadFile) != bytes) {
            SKYSDK_LOG(kLogTag, kLogError, "Write file[%s] failed[%d]", h->m_downloadPath.c_str(), errno);
            return 0;
        }
        return bytes;
    }
    if (h->method != kHttpWebSocket) {
        h->m_body.append(data, bytes);
    } else {
        h->OnWebSocketChunk(data, bytes);
    }
    return bytes;
}

void CHttpHandle::OnWebSocketChunk(const char* data, size_t length) {
    const curl_ws_frame* meta = curl_ws_meta(m_easy);
    const unsigned flags = meta ? static_cast<unsigned>(meta->flags) : 0;
    const int64_t left = meta ? static_cast<int64_t>(meta->bytesleft) : 0;
    auto callback = notic;
    WsCollect(m_body, data, length, flags, left, [&](const char* message, size_t size, int type) {
        if (callback) callback->OnWSData(message, size, type, userData);
    });
}

size_t CHttpHandle::OnRead(char* buffer, size_t size, size_t count, void* self) {
    std::shared_ptr<CHttpHandle> h = *static_cast<std::shared_ptr<CHttpHandle>*>(self);
    auto callback = h->notic;
    if (!callback) return 0;
    return callback->OnReadData(h, buffer, size, count, h->userData);
}

int CHttpHandle::OnXferInfo(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    CHttpHandle* h = static_cast<std::shared_ptr<CHttpHandle>*>(self)->get();
    if (auto callback = h->notic) {
        callback->OnProgress(h->extra.c_str(), h->url.c_str(), static_cast<double>(dlTotal),
                             static_cast<double>(dlNow), static_cast<double>(ulTotal), static_cast<double>(ulNow),
                             h->userData);
    }
    return 0;  // progress never aborts a transfer
}

int CHttpHandle::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    const int n = static_cast<int>(size);
    switch (type) {
        case CURLINFO_TEXT: SKYSDK_LOG(kLogTag, kLogTrace, "[TEXT][%zu]%.*s", size, n, data); break;
        case CURLINFO_HEADER_IN: SKYSDK_LOG(kLogTag, kLogTrace, "[HEADER_IN][%zu]%.*s", size, n, data); break;
        case CURLINFO_HEADER_OUT: SKYSDK_LOG(kLogTag, kLogTrace, "[HEADER_OUT][%zu] [%p] %.*s", size, self, n, data); break;
        case CURLINFO_DATA_IN: SKYSDK_LOG(kLogTag, kLogTrace, "[DATA_IN][%zu]%.*s", size, n, data); break;
        case CURLINFO_DATA_OUT: SKYSDK_LOG(kLogTag, kLogTrace, "[DATA_OUT][%zu]%.*s", size, n, data); break;
        case CURLINFO_SSL_DATA_IN: SKYSDK_LOG(kLogTag, kLogTrace, "[SSL_DATA_IN][%zu]%.*s", size, n, data); break;
        case CURLINFO_SSL_DATA_OUT: SKYSDK_LOG(kLogTag, kLogTrace, "[SSL_DATA_OUT][%zu]%.*s", size, n, data); break;
        default: break;
    }
    return 0;
}

}  // namespace fetchline
