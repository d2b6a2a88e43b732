#pragma once

#include <skysdk/state_word.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fetchline/fetchline.h"
#include "fetchline/http_handle.h"
#include "gatepost/gatepost.h"

namespace gatepost {

// Request types: each picks a path, a base address and the callback of its answer.
enum ReqType : int {
    REQ_PHONE_CONNECT = 0,
    REQ_REFRESH_SESSION = 1,
    REQ_SECURITY_TOKEN = 2,
    REQ_MESSAGE_COLLECT = 3,
    REQ_GROUP_CONTROL_CONNECT = 4,
    REQ_SCREENSHOT = 5,
    REQ_HTTP_GET = 6,
    REQ_LOG_REPORT_CONFIG = 7,
    REQ_UPLOAD_FILE = 8,
};

// The path of a request type appended to its base address; "" for the types that
// take the caller's full URL.
const char* RequestPath(int reqType);

// What a queued request remembers until its answer.
struct HttpReqContext {
    int reqType;
    void* user;
};

// The client object behind IGatepost. It owns one transport frame and sends each
// request as one transfer handle; answers come back on the frame thread, are read
// into their records and handed to the caller's IGatepostNotic.
class CPassControl final : public IGatepost,
                           public fetchline::IHttpHandleNotic,
                           public fetchline::IHttpNotic,
                           public std::enable_shared_from_this<CPassControl> {
public:
    CPassControl() = default;
    ~CPassControl() override;

    int Init(const char* apiUrl, const char* userId, const char* accessKey, const char* accessSecretKey,
             const char* sdkVersion, std::shared_ptr<IGatepostNotic> notic, int httpConnectTimeoutMs,
             int httpTimeoutMs, bool waitStart) override;
    void UnInit() override;
    void SetAccessKey(const char* accessKey, const char* accessSecretKey) override;

    int GetPhoneConnect(const char* instanceNo, const char* sdkStreamLevel, const char* extra, void* user) override;
    int RefreshSession(const char* sessionId, const char* extra, void* user) override;
    int GetStatMessageSecurityToken(const char* extra, void* user) override;
    int StatMessageCollect(const MessageCollect& record, const char* extra, void* user) override;
    int PhoneGroupControlConnect(const char* const* instanceNos, unsigned int count, const char* extra,
                                 void* user) override;
    int Screenshot(const ScreenshotReq& request, const std::vector<std::string>& instanceNos, const char* extra,
                   void* user) override;
    int HttpGet(const char* url, const char* extra, void* user) override;
    int GetLogReportConfig(const char* instanceNo, const char* extra, void* user) override;
    int UploadFile(const char* url, int httpTimeoutMs, const std::list<std::string>& headers, int64_t uploadSize,
                   const char* extra, void* user) override;

    // fetchline::IHttpHandleNotic
    size_t OnReadData(std::shared_ptr<fetchline::IHttpHandleInterface> handle, char* buffer, size_t size,
                      size_t count, void* userData) override;
    void OnHttpResult(std::shared_ptr<fetchline::IHttpHandleInterface> handle, int result, void* userData) override;
    // fetchline::IHttpNotic
    void OnFrameStop(std::shared_ptr<fetchline::IFetchline> frame, void* userData) override;

private:
    // The values a request is built from, read under one lock so a request never
    // signs with a half-replaced key pair.
    struct Params {
        std::string userId, accessKey, accessSecretKey, apiUrl, sdkVersion;
        int httpConnectTimeoutMs = 0;
        int httpTimeoutMs = 0;
    };
    // Fills the header lines and the body of one request; false when it cannot be
    // signed, and then nothing is sent.
    using Builder = std::function<bool(const Params&, std::list<std::string>& headers, std::string& body)>;

    int SendHttpReq(const std::string& baseUrl, int reqType, const Builder& build, const char* extra, void* user);
    int SendStatHttpReq(int reqType, std::string body, const char* extra, void* user);
    // Sends a request for the statistics key pair. An ask on behalf of a statistics
    // request (onlyIfNoneInFlight) is skipped while one is already pending.
    int AskStatKeys(const char* extra, void* user, bool onlyIfNoneInFlight);
    // Creates and initialises a transfer handle for this object.
    std::shared_ptr<fetchline::IHttpHandleInterface> NewHandle(const std::string& url, const char* extra, int method,
                                                               int connectTimeoutMs, int timeoutMs,
                                                               HttpReqContext* context);
    // Records the request as pending and hands it to the frame.
    int Enqueue(const std::shared_ptr<fetchline::IFetchline>& frame,
                const std::shared_ptr<fetchline::IHttpHandleInterface>& handle, std::unique_ptr<HttpReqContext> ctx);

    template <typename Rsp>
    void Answer(const std::shared_ptr<IGatepostNotic>& notic, fetchline::IHttpHandleInterface& handle, int result,
                int httpCode, int reqType, void* user, int (*parse)(Rsp&, const std::string&), const char* rspName,
                void (IGatepostNotic::*deliver)(int, int, std::shared_ptr<Rsp>, const char*, void*));

    std::shared_ptr<fetchline::IFetchline> Frame();
    std::shared_ptr<IGatepostNotic> Notic();
    bool Ready() const { return state_.Is(skysdk::LifeState::kReady); }

    skysdk::StateWord state_;

    std::mutex life_mu_;  // frame_ and notic_ change under it
    std::shared_ptr<fetchline::IFetchline> frame_;
    std::shared_ptr<IGatepostNotic> notic_;

    std::mutex params_mu_;
    Params params_;

    std::mutex pending_mu_;
    std::map<std::shared_ptr<fetchline::IHttpHandleInterface>, std::unique_ptr<HttpReqContext>> m_HttpReqMap;
};

}  // namespace gatepost
