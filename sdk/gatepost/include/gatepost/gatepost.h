#pragma once

#include <skysdk/export.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gatepost/encryption.h"
#include "gatepost/records.h"

// gatepost: signed requests to the SDK service (phone connect, session refresh,
// group-control connect, screenshots) and to its statistics service.
namespace gatepost {

// The caller's side of a client object. Every call comes on the client object's own
// transport thread, never on the caller's, once per request that was queued.
//
// In every answer: result is the transport's outcome (0 the transfer completed, -2
// it failed), httpCode the HTTP status, rsp a fresh record filled from the answer
// when result is 0 and httpCode 200 (its code is -1 otherwise, or when the answer
// could not be read) with requestPath always set; extra and user are the request's.
// Whether the service's code means success is the caller's to judge.
class SKYSDK_API IGatepostNotic {
public:
    virtual void OnPhoneConnectRsp(int result, int httpCode, std::shared_ptr<PhoneConnectRsp> rsp, const char* extra,
                                   void* user);
    virtual void OnRefreshSessionRsp(int result, int httpCode, std::shared_ptr<RefreshSessionRsp> rsp,
                                     const char* extra, void* user);
    virtual void OnSecurityTokenRsp(int result, int httpCode, std::shared_ptr<SecurityTokenRsp> rsp,
                                    const char* extra, void* user);
    virtual void OnMessageCollectRsp(int result, int httpCode, std::shared_ptr<MessageCollectRsp> rsp,
                                     const char* extra, void* user);
    virtual void OnPhoneGroupControlConnectRsp(int result, int httpCode,
                                               std::shared_ptr<PhoneGroupControlConnectRsp> rsp, const char* extra,
                                               void* user);
    virtual void OnScreenshotRsp(int result, int httpCode, std::shared_ptr<ScreenshotRsp> rsp, const char* extra,
                                 void* user);
    // The raw answer of HttpGet; body is valid during the call only.
    virtual void OnHttpGetRsp(int result, int httpCode, const char* body, int bodyLength, const char* extra,
                              void* user);
    virtual void OnLogReportConfigRsp(int result, int httpCode, std::shared_ptr<LogReportConfigRsp> rsp,
                                      const char* extra, void* user);
    // Fills at most size*count bytes of an upload into buffer and returns how many;
    // 0 ends the upload. The default supplies nothing.
    virtual size_t OnUploadReadData(const char* extra, char* buffer, size_t size, size_t count, void* user);
    virtual void OnUploadFileRsp(int result, int httpCode, const char* extra, void* user);
    virtual ~IGatepostNotic();
};

// One account's client of the SDK service. Create it with Create(), Init it, send
// requests from any thread, and UnInit it when done (dropping the last reference
// does that too). Every request returns 0 when it was queued, and then its answer
// comes through the callback object, or -1 when nothing was sent.
class SKYSDK_API IGatepost {
public:
    static std::shared_ptr<IGatepost> Create();

    // Offers the process-wide statistics key pair. The first offer with both texts
    // present sets it until ForgetStatMessageSecurityToken; the service pads the secret, so
    // its first 3 and last 5 characters are dropped, and an offer that leaves an
    // empty secret is ignored.
    static void SetStatMessageSecurityToken(const char* accessKey, const char* accessSecretKey);
    // Lets go of the process-wide statistics key pair, so that the next offer sets it again:
    // for a process whose statistics move to another account.
    static void ForgetStatMessageSecurityToken();
    // Whether the process-wide statistics key pair is known.
    static bool HasStatMessageSecurityToken();

    // Library settings, the same for every client object: the statistics service's
    // base address (statistics requests are refused while it is empty), and the
    // certificate authorities that servers are verified against (a bundle file or a
    // folder; null or empty restores the system bundle). Verification is always on.
    static void SetStatBaseUrl(const char* statBaseUrl);
    static void SetCaPath(const char* caPath);

    // Starts the object's transport (waitStart: return only once it accepts
    // requests). All texts are required. Returns 0 when ready, otherwise the
    // transport's failure value or -1; a second Init on a ready object gives -1.
    virtual int Init(const char* apiUrl, const char* userId, const char* accessKey, const char* accessSecretKey,
                     const char* sdkVersion, std::shared_ptr<IGatepostNotic> notic, int httpConnectTimeoutMs,
                     int httpTimeoutMs, bool waitStart) = 0;
    // Stops the transport and drops the callback object: no callback comes after it
    // returns (called from a callback, none after that callback). Init may follow.
    virtual void UnInit() = 0;
    // Replaces the account key pair; requests built from then on sign with it.
    virtual void SetAccessKey(const char* accessKey, const char* accessSecretKey) = 0;

    // extra (null counts as empty) and user are handed back unchanged with the answer.
    virtual int GetPhoneConnect(const char* instanceNo, const char* sdkStreamLevel, const char* extra,
                                void* user) = 0;
    virtual int RefreshSession(const char* sessionId, const char* extra, void* user) = 0;
    // Asks for the statistics key pair; returns 0 without sending (and without a
    // callback) when the pair is already known.
    virtual int GetStatMessageSecurityToken(const char* extra, void* user) = 0;
    // Statistics requests need the statistics key pair: without it they return -1
    // and ask for it (at most one request in flight per object); the record is not
    // kept for later.
    virtual int StatMessageCollect(const MessageCollect& record, const char* extra, void* user) = 0;
    virtual int PhoneGroupControlConnect(const char* const* instanceNos, unsigned int count, const char* extra,
                                         void* user) = 0;
    virtual int Screenshot(const ScreenshotReq& request, const std::vector<std::string>& instanceNos,
                           const char* extra, void* user) = 0;
    // A plain GET of a full URL; the body comes back raw.
    virtual int HttpGet(const char* url, const char* extra, void* user) = 0;
    virtual int GetLogReportConfig(const char* instanceNo, const char* extra, void* user) = 0;
    // Uploads uploadSize bytes read through OnUploadReadData, with the caller's
    // complete header lines and its own total time-out.
    virtual int UploadFile(const char* url, int httpTimeoutMs, const std::list<std::string>& headers,
                           int64_t uploadSize, const char* extra, void* user) = 0;

    virtual ~IGatepost();
};

}  // namespace gatepost
