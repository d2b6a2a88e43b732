#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <skysdk/export.h>

namespace fetchline {

// Transfer methods given to IHttpHandleInterface::Init. Any other value makes libcurl's
// default request.
inline constexpr int kHttpGet = 0;
inline constexpr int kHttpPost = 1;
inline constexpr int kHttpUpload = 2;     // HTTP PUT of what OnReadData supplies
inline constexpr int kHttpWebSocket = 3;  // ws:// or wss:// URL

// Websocket message types of SendWSData and OnWSData; kWsControl (a ping or a pong) is
// only ever received.
inline constexpr int kWsControl = 0;
inline constexpr int kWsText = 1;
inline constexpr int kWsBinary = 2;
inline constexpr int kWsClose = 3;

// The transport result of IHttpHandleNotic::OnHttpResult.
inline constexpr int kHttpResultDone = 0;    // libcurl finished; the HTTP status is GetResponseCode()
inline constexpr int kHttpResultFailed = -2; // time-out, connection, TLS or any other transfer error

class IHttpHandleInterface;

// Callbacks of one transfer, all on the frame thread. Override only what is needed.
class SKYSDK_API IHttpHandleNotic {
public:
    // One complete websocket message; `data` is valid during the call only.
    virtual void OnWSData(const char* data, size_t length, int type, void* userData);
    virtual void OnProgress(const char* extra, const char* url, double downloadTotal, double downloadNow,
                            double uploadTotal, double uploadNow, void* userData);
    // Fills at most size*count bytes of the upload and returns how many; 0 ends the upload.
    // libcurl's CURL_READFUNC_ABORT and CURL_READFUNC_PAUSE pass through unchanged.
    virtual size_t OnReadData(std::shared_ptr<IHttpHandleInterface> handle, char* buffer, size_t size,
                              size_t count, void* userData);
    // The transfer is over: kHttpResultDone or kHttpResultFailed. Comes once per transfer.
    virtual void OnHttpResult(std::shared_ptr<IHttpHandleInterface> handle, int result, void* userData);
    virtual ~IHttpHandleNotic();
};

// One libcurl transfer run by a frame (IFetchline). Create, Init, set options, hand it to
// IFetchline::AddHttpReq; after OnHttpResult hand it to IFetchline::DelHttpReq, which
// releases its libcurl resources. Every operation returns 0 or -1.
class SKYSDK_API IHttpHandleInterface {
public:
    static std::shared_ptr<IHttpHandleInterface> Create();

    // `extra` is the caller's own tag of the request (may be null); time-outs in ms, 0 none.
    virtual int Init(const char* url, const char* extra, int method, std::shared_ptr<IHttpHandleNotic> notic,
                     int connectTimeoutMs, int timeoutMs, void* userData) = 0;
    // Stops a running transfer without OnHttpResult; DelHttpReq still follows.
    virtual int Close() = 0;
    // Gives up a handle no frame runs (its set-up failed, or AddHttpReq refused it): frees its
    // libcurl resources and lets go of itself and its callback object, which an initialised
    // handle holds until then. -1 while a frame runs it: DelHttpReq releases it then.
    virtual int Release() = 0;
    // POST only; the handle keeps its own copy of the text.
    virtual int SetPostFields(const char* body) = 0;
    // Websocket only. Off the frame thread the data is shared, not copied, and *sent is
    // set to its size before anything is sent.
    virtual int SendWSData(std::shared_ptr<std::vector<uint8_t>> data, int type, size_t* sent) = 0;
    virtual int SetVerbose() = 0;
    // Streams the answer into the file (created or truncated) instead of memory.
    virtual int SetDownloadFile(const char* path) = 0;
    virtual int SetProgress(bool on) = 0;
    // Peer and name are verified in any case: with the CA bundle file or directory at
    // `caPath`, or with the system's store when it is null.
    virtual int SetSslVerify(const char* caPath) = 0;
    // Complete header lines such as "Content-Type: application/json"; calls add up.
    virtual int SetHeaders(const std::list<std::string>& headers) = 0;
    // Upload only: announces uploadSize bytes and asks OnReadData for them.
    virtual int SetReadFunction(int64_t uploadSize) = 0;

    virtual void* GetUserData() = 0;
    virtual const std::string& GetUrl() = 0;
    virtual const std::string& GetExtra() = 0;
    virtual const std::string& GetResponseBody() = 0;
    // The HTTP status; 0 before an answer, -1 without libcurl handle.
    virtual int32_t GetResponseCode() = 0;

    virtual ~IHttpHandleInterface();
};

}  // namespace fetchline
