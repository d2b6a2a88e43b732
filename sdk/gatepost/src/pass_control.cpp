#include "pass_control.h"

#include <array>
#include <cstdint>

#include "bodies.h"
#include "gp_log.h"
#include "library_settings.h"
#include "parsers.h"
#include "signing.h"

namespace gatepost {

namespace {

constexpr std::array<const char*, 9> kPaths = {
    "/sdk/instance/phone-connect",
    "/sdk/instance/refresh-session",
    "/stat/message/security-token",
    "/stat/message/collect",
    "/sdk/instance/phone-group-control-connect",
    "/sdk/instance/screenshot",
    "",
    "/stat/system/log-report-config",
    "",
};

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Signs a built body with a key pair and hands out both; the caller's timestamp is
// the one its client ticket (if any) already carries.
bool SignBody(const std::string& accessKey, const std::string& secret, int64_t timestamp, std::string body,
                   std::list<std::string>& headers, std::string& out_body) {
    std::vector<std::string> lines;
    if (!SignedHeaders(accessKey, secret, timestamp, body, lines)) {
        SKYSDK_LOG(kLogTag, kLogError, "Sign request failed");
        return false;
    }
    headers.assign(lines.begin(), lines.end());
    out_body = std::move(body);
    return true;
}

}  // namespace

const char* RequestPath(int reqType) {
    return reqType >= 0 && static_cast<size_t>(reqType) < kPaths.size() ? kPaths[static_cast<size_t>(reqType)] : "";
}

// ---- Life cycle -----------------------------------------------------------------

CPassControl::~CPassControl() { UnInit(); }

int CPassControl::Init(const char* apiUrl, const char* userId, const char* accessKey, const char* accessSecretKey,
                       const char* sdkVersion, std::shared_ptr<IGatepostNotic> notic, int httpConnectTimeoutMs,
                       int httpTimeoutMs, bool waitStart) {
    if (!apiUrl || !userId || !accessKey || !accessSecretKey || !sdkVersion) return -1;
    skysdk::InitScope init(state_);
    if (!init.entered()) return -1;

    std::shared_ptr<fetchline::IFetchline> frame;
    {
        std::lock_guard lock(life_mu_);
        if (!frame_) frame_ = fetchline::IFetchline::Create();
        frame = frame_;
    }
    int ret = -1;
    if (frame) {
        ret = frame->Init(shared_from_this(), nullptr);
        if (ret != 0) {
            SKYSDK_LOG(kLogTag, kLogError, "Init fetchline failed");
        } else if ((ret = frame->Start(waitStart)) != 0) {
            SKYSDK_LOG(kLogTag, kLogError, "Start fetchline failed");
            std::lock_guard lock(life_mu_);
            frame_.reset();
        }
    }
    {
        std::lock_guard lock(params_mu_);
        params_ = Params{userId, accessKey, accessSecretKey, apiUrl, sdkVersion, httpConnectTimeoutMs, httpTimeoutMs};
    }
    if (ret == 0) {
        // An object that failed to start keeps no callback object: holding it would
        // tie the caller's object to one that can never call it.
        std::lock_guard lock(life_mu_);
        notic_ = std::move(notic);
    }
    if (ret == 0) init.Commit();
    return ret;
}

void CPassControl::UnInit() {
    if (!state_.Move(skysdk::LifeState::kReady, skysdk::LifeState::kStopping)) return;
    std::shared_ptr<fetchline::IFetchline> frame;
    {
        // The callback object goes first, so that answers arriving while the frame
        // stops call nothing.
        std::lock_guard lock(life_mu_);
        notic_.reset();
        frame = frame_;
    }
    if (frame) frame->Stop(true);
    {
        std::lock_guard lock(life_mu_);
        frame_.reset();
    }
    state_.Set(skysdk::LifeState::kIdle);
    SKYSDK_LOG(kLogTag, kLogTrace, "paas control UnInit");
}

void CPassControl::SetAccessKey(const char* accessKey, const char* accessSecretKey) {
    if (!accessKey || !accessSecretKey) return;
    std::lock_guard lock(params_mu_);
    params_.accessKey = accessKey;
    params_.accessSecretKey = accessSecretKey;
}

std::shared_ptr<fetchline::IFetchline> CPassControl::Frame() {
    std::lock_guard lock(life_mu_);
    return frame_;
}

std::shared_ptr<IGatepostNotic> CPassControl::Notic() {
    std::lock_guard lock(life_mu_);
    return notic_;
}

// ---- Requests -------------------------------------------------------------------

int CPassControl::GetPhoneConnect(const char* instanceNo, const char* sdkStreamLevel, const char* extra, void* user) {
    std::string instance = OrEmpty(instanceNo);
    std::string level = OrEmpty(sdkStreamLevel);
    std::string base;
    {
        std::lock_guard lock(params_mu_);
        base = params_.apiUrl;
    }
    return SendHttpReq(
        base, REQ_PHONE_CONNECT,
        [&](const Params& p, std::list<std::string>& headers, std::string& body) {
            int64_t ts = NowMs();
            std::string ticket = ClientTicket(p.userId, p.sdkVersion, ts);
            if (ticket.empty()) return false;
            return SignBody(p.accessKey, p.accessSecretKey, ts,
                                 BuildPhoneConnectBody({p.userId, instance, ticket, level}), headers, body);
        },
        extra, user);
}

int CPassControl::RefreshSession(const char* sessionId, const char* extra, void* user) {
    if (!sessionId) return -1;
    std::string session = sessionId;
    std::string base;
    {
        std::lock_guard lock(params_mu_);
        base = params_.apiUrl;
    }
    return SendHttpReq(
        base, REQ_REFRESH_SESSION,
        [&](const Params& p, std::list<std::string>& headers, std::string& body) {
            return SignBody(p.accessKey, p.accessSecretKey, NowMs(), BuildRefreshSessionBody(session), headers,
                                 body);
        },
        extra, user);
}

int CPassControl::PhoneGroupControlConnect(const char* const* instanceNos, unsigned int count, const char* extra,
                                           void* user) {
    std::string base;
    {
        std::lock_guard lock(params_mu_);
        base = params_.apiUrl;
    }
    return SendHttpReq(
        base, REQ_GROUP_CONTROL_CONNECT,
        [&](const Params& p, std::list<std::string>& headers, std::string& body) {
            int64_t ts = NowMs();
            std::string ticket = ClientTicket(p.userId, p.sdkVersion, ts);
            if (ticket.empty()) return false;
            return SignBody(p.accessKey, p.accessSecretKey, ts,
                                 BuildPhoneGroupControlConnectBody(p.userId, ticket, instanceNos, count), headers,
                                 body);
        },
        extra, user);
}

int CPassControl::Screenshot(const ScreenshotReq& request, const std::vector<std::string>& instanceNos,
                             const char* extra, void* user) {
    std::string base;
    {
        std::lock_guard lock(params_mu_);
        base = params_.apiUrl;
    }
    return SendHttpReq(
        base, REQ_SCREENSHOT,
        [&](const Params& p, std::list<std::string>& headers, std::string& body) {
            return SignBody(p.accessKey, p.accessSecretKey, NowMs(), BuildScreenshotBody(request, instanceNos),
                                 headers, body);
        },
        extra, user);
}

int CPassControl::GetStatMessageSecurityToken(const char* extra, void* user) {
    return AskStatKeys(extra, user, false);
}

int CPassControl::AskStatKeys(const char* extra, void* user, bool onlyIfNoneInFlight) {
    if (StatKeys().Complete()) return 0;
    if (onlyIfNoneInFlight) {
        std::lock_guard lock(pending_mu_);
        for (const auto& [handle, ctx] : m_HttpReqMap)
            if (ctx->reqType == REQ_SECURITY_TOKEN) return 0;
    }
    std::string base = StatBaseUrl();
    if (base.empty()) {
        SKYSDK_LOG(kLogTag, kLogError, "statBaseUrl is not set");
        return -1;
    }
    // The key-pair request is the one statistics request that is not signed.
    return SendHttpReq(
        base, REQ_SECURITY_TOKEN,
        [](const Params&, std::list<std::string>& headers, std::string& body) {
            headers = {kContentTypeJsonLine};
            body.clear();
            return true;
        },
        extra, user);
}

int CPassControl::SendStatHttpReq(int reqType, std::string body, const char* extra, void* user) {
    // The key pair is looked at first, so a missing one is warned about on any object; only
    // a ready one asks for it.
    StatKeyPair keys = StatKeys();
    if (!keys.Complete()) {
        SKYSDK_LOG(kLogTag, kLogWarning, "MessageAccessKey or MessageAccessSecretKey is empty");
        if (Ready()) AskStatKeys(nullptr, nullptr, true);
        return -1;
    }
    if (!Ready()) return -1;
    std::string base = StatBaseUrl();
    if (base.empty()) {
        SKYSDK_LOG(kLogTag, kLogError, "statBaseUrl is not set");
        return -1;
    }
    return SendHttpReq(
        base, reqType,
        [&](const Params&, std::list<std::string>& headers, std::string& out_body) {
            return SignBody(keys.accessKey, keys.secret, NowMs(), std::move(body), headers, out_body);
        },
        extra, user);
}

int CPassControl::StatMessageCollect(const MessageCollect& record, const char* extra, void* user) {
    std::string body = BuildMessageCollectBody(record);
    if (body.empty()) {
        SKYSDK_LOG(kLogTag, kLogError, "MessageCollect has a type outside its list");
        return -1;
    }
    return SendStatHttpReq(REQ_MESSAGE_COLLECT, std::move(body), extra, user);
}

int CPassControl::GetLogReportConfig(const char* instanceNo, const char* extra, void* user) {
    if (!instanceNo) return -1;
    return SendStatHttpReq(REQ_LOG_REPORT_CONFIG, BuildLogReportConfigBody(instanceNo), extra, user);
}

int CPassControl::HttpGet(const char* url, const char* extra, void* user) {
    if (!url) return -1;
    auto frame = Frame();
    if (!Ready() || !frame) return -1;
    int connect_ms, timeout_ms;
    {
        std::lock_guard lock(params_mu_);
        connect_ms = params_.httpConnectTimeoutMs;
        timeout_ms = params_.httpTimeoutMs;
    }
    auto ctx = std::make_unique<HttpReqContext>(HttpReqContext{REQ_HTTP_GET, user});
    auto handle = NewHandle(url, extra, fetchline::kHttpGet, connect_ms, timeout_ms, ctx.get());
    if (!handle) return -1;
    if (handle->SetSslVerify(CaPath().c_str()) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "Http handle set up failed");
        // An initialised handle holds itself and this object until it is released.
        handle->Release();
        return -1;
    }
    return Enqueue(frame, handle, std::move(ctx));
}

int CPassControl::UploadFile(const char* url, int httpTimeoutMs, const std::list<std::string>& headers,
                             int64_t uploadSize, const char* extra, void* user) {
    if (!url || uploadSize < 0) return -1;
    auto frame = Frame();
    if (!Ready() || !frame) return -1;
    int connect_ms;
    {
        std::lock_guard lock(params_mu_);
        connect_ms = params_.httpConnectTimeoutMs;
    }
    auto ctx = std::make_unique<HttpReqContext>(HttpReqContext{REQ_UPLOAD_FILE, user});
    auto handle = NewHandle(url, extra, fetchline::kHttpUpload, connect_ms, httpTimeoutMs, ctx.get());
    if (!handle) return -1;
    if (handle->SetSslVerify(CaPath().c_str()) != 0 || (!headers.empty() && handle->SetHeaders(headers) != 0) ||
        handle->SetReadFunction(uploadSize) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "Http handle set up failed");
        // An initialised handle holds itself and this object until it is released.
        handle->Release();
        return -1;
    }
    return Enqueue(frame, handle, std::move(ctx));
}

// ---- Sending --------------------------------------------------------------------

std::shared_ptr<fetchline::IHttpHandleInterface> CPassControl::NewHandle(const std::string& url, const char* extra,
                                                                         int method, int connectTimeoutMs,
                                                                         int timeoutMs, HttpReqContext* context) {
    auto handle = fetchline::IHttpHandleInterface::Create();
    if (!handle) return nullptr;
    if (handle->Init(url.c_str(), OrEmpty(extra), method, shared_from_this(), connectTimeoutMs, timeoutMs,
                     context) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "Http handle init failed");
        return nullptr;
    }
    return handle;
}

int CPassControl::SendHttpReq(const std::string& baseUrl, int reqType, const Builder& build, const char* extra,
                              void* user) {
    auto frame = Frame();
    if (!Ready() || !frame) return -1;

    std::list<std::string> headers;
    std::string body;
    int connect_ms, timeout_ms;
    {
        std::lock_guard lock(params_mu_);
        connect_ms = params_.httpConnectTimeoutMs;
        timeout_ms = params_.httpTimeoutMs;
        if (!build(params_, headers, body)) return -1;
    }

    auto ctx = std::make_unique<HttpReqContext>(HttpReqContext{reqType, user});
    auto handle = NewHandle(baseUrl + RequestPath(reqType), extra, fetchline::kHttpPost, connect_ms, timeout_ms,
                            ctx.get());
    if (!handle) return -1;
    // Every transfer verifies the server's certificate and name.
    if (handle->SetHeaders(headers) != 0 || handle->SetPostFields(body.c_str()) != 0 ||
        handle->SetSslVerify(CaPath().c_str()) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "Http handle set up failed");
        // An initialised handle holds itself and this object until it is released.
        handle->Release();
        return -1;
    }
    return Enqueue(frame, handle, std::move(ctx));
}

int CPassControl::Enqueue(const std::shared_ptr<fetchline::IFetchline>& frame,
                          const std::shared_ptr<fetchline::IHttpHandleInterface>& handle,
                          std::unique_ptr<HttpReqContext> ctx) {
    RunQueueGateForTesting();
    {
        std::lock_guard lock(pending_mu_);
        m_HttpReqMap.emplace(handle, std::move(ctx));
    }
    if (frame->AddHttpReq(handle, false, nullptr, nullptr) != 0) {
        {
            std::lock_guard lock(pending_mu_);
            m_HttpReqMap.erase(handle);
        }
        SKYSDK_LOG(kLogTag, kLogError, "Add http req failed");
        // Refused by a frame that stopped meanwhile (an UnInit on another thread): no frame
        // will ever release it, and it holds itself and this object.
        handle->Release();
        return -1;
    }
    return 0;
}

// ---- Answers --------------------------------------------------------------------

template <typename Rsp>
void CPassControl::Answer(const std::shared_ptr<IGatepostNotic>& notic, fetchline::IHttpHandleInterface& handle,
                          int result, int httpCode, int reqType, void* user, int (*parse)(Rsp&, const std::string&),
                          const char* rspName,
                          void (IGatepostNotic::*deliver)(int, int, std::shared_ptr<Rsp>, const char*, void*)) {
    auto rsp = std::make_shared<Rsp>();
    const std::string& url = handle.GetUrl();
    if (result != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "Http Req [%s] failed", url.c_str());
    } else if (httpCode != 200) {
        SKYSDK_LOG(kLogTag, kLogError, "Http Req [%s] get rescode[%d]", url.c_str(), httpCode);
    } else if (parse(*rsp, handle.GetResponseBody()) != 0) {
        // The key-pair answer carries a secret: it is never quoted.
        std::string quoted = reqType == REQ_SECURITY_TOKEN ? "" : LogQuote(handle.GetResponseBody());
        SKYSDK_LOG(kLogTag, kLogError, "Http Req [%s] Parse %s[%s] failed", url.c_str(), rspName, quoted.c_str());
    } else if constexpr (std::is_same_v<Rsp, SecurityTokenRsp>) {
        OfferStatKeys(rsp->accessKey, rsp->accessSecretKey);
    }
    if (!notic) return;
    rsp->requestPath = RequestPath(reqType);
    ((*notic).*deliver)(result, httpCode, std::move(rsp), handle.GetExtra().c_str(), user);
}

void CPassControl::OnHttpResult(std::shared_ptr<fetchline::IHttpHandleInterface> handle, int result, void*) {
    if (!handle) return;
    int type;
    void* user;
    {
        std::lock_guard lock(pending_mu_);
        auto it = m_HttpReqMap.find(handle);
        if (it == m_HttpReqMap.end()) return;  // cleared when the frame stopped
        type = it->second->reqType;
        user = it->second->user;
    }
    const int http_code = handle->GetResponseCode();
    auto notic = Notic();
    auto frame = Frame();

    auto& h = *handle;
    switch (type) {
        case REQ_PHONE_CONNECT:
            Answer(notic, h, result, http_code, type, user, ParsePhoneConnectRsp, "PhoneConnectRsp",
                   &IGatepostNotic::OnPhoneConnectRsp);
            break;
        case REQ_REFRESH_SESSION:
            Answer(notic, h, result, http_code, type, user, ParseRefreshSessionRsp, "RefreshSessionRsp",
                   &IGatepostNotic::OnRefreshSessionRsp);
            break;
        case REQ_SECURITY_TOKEN:
            Answer(notic, h, result, http_code, type, user, ParseSecurityTokenRsp, "SecurityTokenRsp",
                   &IGatepostNotic::OnSecurityTokenRsp);
            break;
        case REQ_MESSAGE_COLLECT:
            Answer(notic, h, result, http_code, type, user, ParseMessageCollectRsp, "MessageCollectRsp",
                   &IGatepostNotic::OnMessageCollectRsp);
            break;
        case REQ_GROUP_CONTROL_CONNECT:
            Answer(notic, h, result, http_code, type, user, ParsePhoneGroupControlConnectRsp,
                   "PhoneGroupControlConnectRsp", &IGatepostNotic::OnPhoneGroupControlConnectRsp);
            break;
        case REQ_SCREENSHOT:
            Answer(notic, h, result, http_code, type, user, ParseScreenshotRsp, "ScreenshotRsp",
                   &IGatepostNotic::OnScreenshotRsp);
            break;
        case REQ_LOG_REPORT_CONFIG:
            Answer(notic, h, result, http_code, type, user, ParseLogReportConfigRsp, "LogReportConfig",
                   &IGatepostNotic::OnLogReportConfigRsp);
            break;
        case REQ_HTTP_GET:
        case REQ_UPLOAD_FILE:
            if (result != 0)
                SKYSDK_LOG(kLogTag, kLogError, "Http Req [%s] failed", h.GetUrl().c_str());
            else if (http_code != 200)
                SKYSDK_LOG(kLogTag, kLogError, "Http Req [%s] get rescode[%d]", h.GetUrl().c_str(), http_code);
            if (!notic) break;
            if (type == REQ_HTTP_GET) {
                const std::string& body = h.GetResponseBody();
                // The callback takes an int length; a larger body is handed on cut.
                int length = body.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(body.size());
                notic->OnHttpGetRsp(result, http_code, body.c_str(), length, h.GetExtra().c_str(), user);
            } else {
                notic->OnUploadFileRsp(result, http_code, h.GetExtra().c_str(), user);
            }
            break;
        default:
            SKYSDK_LOG(kLogTag, kLogError, "Http result unknown reqtype[%d]", type);
            break;
    }

    // Without a frame (after UnInit) the entry is left to OnFrameStop.
    if (frame) {
        {
            std::lock_guard lock(pending_mu_);
            m_HttpReqMap.erase(handle);
        }
        frame->DelHttpReq(handle, false, nullptr, nullptr);
    }
}

size_t CPassControl::OnReadData(std::shared_ptr<fetchline::IHttpHandleInterface> handle, char* buffer, size_t size,
                                size_t count, void*) {
    if (!handle) return 0;
    void* user = nullptr;
    {
        std::lock_guard lock(pending_mu_);
        auto it = m_HttpReqMap.find(handle);
        if (it == m_HttpReqMap.end()) return 0;
        user = it->second->user;
    }
    auto notic = Notic();
    if (!notic) return 0;
    return notic->OnUploadReadData(handle->GetExtra().c_str(), buffer, size, count, user);
}

void CPassControl::OnFrameStop(std::shared_ptr<fetchline::IFetchline> frame, void*) {
    decltype(m_HttpReqMap) pending;
    {
        std::lock_guard lock(pending_mu_);
        SKYSDK_LOG(kLogTag, kLogTrace, "clear http req");
        pending.swap(m_HttpReqMap);
    }
    if (!frame) return;
    for (const auto& [handle, ctx] : pending) frame->DelHttpReq(handle, false, nullptr, nullptr);
}

// ---- Factory, settings and the callback defaults ---------------------------------

std::shared_ptr<IGatepost> IGatepost::Create() {
    auto control = std::make_shared<CPassControl>();
    // The frame and every queued transfer hold the object too, so the caller's
    // references are counted apart: when the last of them goes, the object is
    // stopped, which lets those other holders go as well.
    return std::shared_ptr<IGatepost>(control.get(), [control](IGatepost*) mutable {
        control->UnInit();
        control.reset();
    });
}

void IGatepost::SetStatMessageSecurityToken(const char* accessKey, const char* accessSecretKey) {
    if (!accessKey || !accessSecretKey) return;
    OfferStatKeys(accessKey, accessSecretKey);
}

void IGatepost::ForgetStatMessageSecurityToken() { ForgetStatKeys(); }

bool IGatepost::HasStatMessageSecurityToken() { return StatKeys().Complete(); }

void IGatepost::SetStatBaseUrl(const char* statBaseUrl) { SetStatBaseUrlSetting(OrEmpty(statBaseUrl)); }

void IGatepost::SetCaPath(const char* caPath) { SetCaPathSetting(OrEmpty(caPath)); }

IGatepost::~IGatepost() = default;

void IGatepostNotic::OnPhoneConnectRsp(int, int, std::shared_ptr<PhoneConnectRsp>, const char*, void*) {}
void IGatepostNotic::OnRefreshSessionRsp(int, int, std::shared_ptr<RefreshSessionRsp>, const char*, void*) {}
void IGatepostNotic::OnSecurityTokenRsp(int, int, std::shared_ptr<SecurityTokenRsp>, const char*, void*) {}
void IGatepostNotic::OnMessageCollectRsp(int, int, std::shared_ptr<MessageCollectRsp>, const char*, void*) {}
void IGatepostNotic::OnPhoneGroupControlConnectRsp(int, int, std::shared_ptr<PhoneGroupControlConnectRsp>,
                                                   const char*, void*) {}
void IGatepostNotic::OnScreenshotRsp(int, int, std::shared_ptr<ScreenshotRsp>, const char*, void*) {}
void IGatepostNotic::OnHttpGetRsp(int, int, const char*, int, const char*, void*) {}
void IGatepostNotic::OnLogReportConfigRsp(int, int, std::shared_ptr<LogReportConfigRsp>, const char*, void*) {}
size_t IGatepostNotic::OnUploadReadData(const char*, char*, size_t, size_t, void*) { return 0; }
void IGatepostNotic::OnUploadFileRsp(int, int, const char*, void*) {}
IGatepostNotic::~IGatepostNotic() = default;

}  // namespace gatepost
