#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/api_reply.h"
#include "core/net/oss_transfer.h"
#include "core/net/sts_credentials.h"
#include "core/threads/thread_id.h"
#include "objstore/oss_client.h"
#include "ui/base/weak_callback.h"

namespace Json {
class Value;
}

struct ApiRequest;

// The client's single client of the service API (JSON over HTTPS), of plain URL downloads
// and of object-storage transfers.
//
// Service API calls: Request posts the call to the thread named by its ThreadId, where it
// runs to its end (one call after another per thread), sends the common headers, judges
// the reply by the ApiReply rules and then calls the caller's callbacks on that thread:
// - the response callback with the whole reply, on success only;
// - the completion callback with success or failure, always, after the response callback.
// Failures reach the user as AppEvent::ErrorMessage on the event bus: the network text
// for no reply or a status other than 200, the service's msg for a failing code. Codes
// 401 and 405 (the sign-in has expired) raise no text; they start the re-login prompt,
// at most one until the user has closed it (see SetReloginPrompt).
//
// Tokens, credentials and bodies are never logged. A header value with a line break or a
// zero byte is never sent: such a call fails as one that got no reply.
//
// Storage transfers and plain downloads run on thread 4 (kThreadHttp), one after another.
// Callbacks run on the thread of their call; callers post their UI work to thread 0.
class HttpClient {
public:
    // The whole parsed reply: "code", "msg" and "data" together.
    using ResponseCallback = std::function<void(const Json::Value& reply)>;
    using CompletionCallback = std::function<void(bool success)>;
    // The local path, as UTF-8.
    using DownloadCallback = std::function<void(const std::string& localPath)>;
    using TransferCallback = OssTransferTask::Completion;
    using ProgressCallback = OssTransferTask::Progress;
    using TransferFailureCallback = OssTransferTask::Failure;
    // Seconds since the epoch.
    using WallClock = std::function<std::int64_t()>;

    // Credentials are fetched again once the last successful fetch is this old.
    static constexpr std::int64_t kStsRefreshSeconds = 9000;

    // The expired sign-in prompt, as the UI layer shows it. Called on thread 0 with the
    // service's text and the mobile number the sign-in window is to show. The UI side:
    // 1. finds the main window ("MainForm" as class name and id) in the window registry;
    //    when it exists and its native window is valid, signs out with
    //    MainForm::Logout(true, mobileNumber) and takes the sign-in window it returns as the
    //    box's parent; otherwise signs nobody out and uses no parent;
    // 2. opens OpenMsgBox(parent, result callback, msg, L"提示", L"STRING_OK", true, L"", false);
    // 3. calls `closed` from the box's result callback, whatever the result (and at once
    //    when no box could be opened).
    // No further prompt starts until `closed` has run. `closed` may be called on any
    // thread; only its first call counts.
    using ReloginPrompt =
        std::function<void(const std::wstring& msg, const std::string& mobileNumber, std::function<void()> closed)>;

    // The process-wide client, created on first use (from any thread) and kept until exit.
    static HttpClient& GetInstance();

    // The process uses GetInstance(); tests may make their own. Starts the storage kit.
    // Destroy a client only when no thread still runs one of its tasks (the workers are
    // stopped, or idle): tasks that come to run after it is gone do nothing.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends `method` ("GET", "POST", "PUT", "DELETE") to `url` with `body` (compact JSON,
    // empty for none) on thread `threadId`; a "GET" with a body goes out as a POST with
    // it. Copies its arguments and returns at once;
    // when no thread is registered under `threadId` the call is dropped and no callback
    // ever runs. `mobileNumber` is what the sign-in window shows when this call finds the
    // sign-in expired (empty for every caller but the account switch).
    void Request(std::string url, ResponseCallback onResponse, std::string method, std::string body, ThreadId threadId,
                 CompletionCallback onComplete = {}, std::string mobileNumber = {});
    // The failure of a call whose caller shows it itself: the common text (the network text,
    // or the service's msg; `serviceAnswered` tells the second), in place of the bus.
    using ErrorTextCallback = std::function<void(const std::wstring& text, bool serviceAnswered)>;
    // As Request, but a failure's text goes to `onErrorText` (on the call's thread, before
    // the completion callback) instead of being raised as AppEvent::ErrorMessage: for work
    // whose failure belongs to a window of its own. Codes 401 and 405 still prompt.
    void RequestReportingErrors(std::string url, ResponseCallback onResponse, std::string method, std::string body,
                                ThreadId threadId, CompletionCallback onComplete, ErrorTextCallback onErrorText);

    // Fetches `url` with a plain GET (no API headers) on thread 4 and, on HTTP 200, puts
    // the body into `localPath`, replacing the file whole, then calls `onDone`. On any
    // failure an existing file stays as it was and nothing is called.
    void DownloadUrlToFile(std::string url, std::filesystem::path localPath, DownloadCallback onDone);

    // Fetches storage credentials on thread 2 (GET <service base>/app/upload/getSts) unless
    // the last successful fetch is younger than kStsRefreshSeconds. A failed fetch keeps
    // the old credentials and time, so the next call tries again.
    void RefreshStsToken();
    // Takes the credentials of a successful getSts reply, replacing the old set whole.
    void ParseStsToken(const Json::Value& reply);

    // Uploads the file under `objectKey` on thread 4 with the credentials current when the
    // transfer starts. `onComplete` always runs at the end: success, and the object's
    // address "https://<bucket>.<host>/<objectKey>"; on failure `onFailure` runs first with
    // the reason, which is also logged.
    // Credentials the store refuses (the service restarted or revoked them), or none at all,
    // are fetched again at once on thread 4 and the transfer is tried once more with them.
    void UploadFile(std::string objectKey, std::filesystem::path localPath, TransferCallback onComplete,
                    ProgressCallback onProgress = {}, TransferFailureCallback onFailure = {});
    // Downloads the object into `localPath` on thread 4 (see DownloadObject): `onComplete`
    // always runs at the end with success and `localPath` as UTF-8; on failure an existing
    // file stays as it was.
    void DownloadFile(std::string objectKey, std::filesystem::path localPath, TransferCallback onComplete,
                      ProgressCallback onProgress = {});
    // Any thread: switches off the running upload and download, which end as failures.
    // Transfers started afterwards run normally.
    void CancelTransfers();
    // Any thread: while aborted, every transfer of this client (service calls, downloads,
    // storage) ends at once as a failure, the running ones woken from their wait, so a
    // service that does not answer cannot hold shut-down's join of the workers.
    void SetTransfersAborted(bool aborted);

    // Runs on thread 0: hands the prompt to the UI layer (see ReloginPrompt). Without one
    // installed nothing is shown and the next expired reply may prompt again.
    void PromptTokenExpired(const std::wstring& msg, const std::string& mobileNumber);
    void SetReloginPrompt(ReloginPrompt prompt);

    // How storage connections are made: the product uses the defaults (the system's
    // certificate store, the endpoint's own address); tests trust their own CA and send
    // the bucket host names to a local stand-in.
    void SetStorageConfiguration(objstore::ClientConfiguration config);

    // A copy of the current credentials, and the time of their fetch (0: never).
    StsCredentials GetStsCredentials() const;
    std::int64_t GetStsFetchTime() const;

    // Tests: the wall clock the credential age is measured with.
    void SetClockForTesting(WallClock now);
    // Tests: a box still open when a program run shut down never answers (its answer is
    // dropped with the UI thread), so the next run in the process could never prompt; this
    // forgets it, as the end of the process would.
    void ForgetReloginPromptForTesting() { reloginPromptShowing_.store(false); }

private:
    void Execute(const ApiRequest& request);
    void OnResponse(const ApiRequest& request, int httpStatus, std::string_view body);
    void ScheduleReloginPrompt(const std::wstring& msg, const std::string& mobileNumber);
    void RunTransfer(const OssTransferTask& task, bool upload);
    objstore::Outcome TransferWith(const StsCredentials& credentials, const OssTransferTask& task, bool upload);
    std::shared_ptr<const StsCredentials> CurrentCredentials() const;
    // Fetches credentials on the calling thread, waiting for the answer. Nothing when a
    // usable set arrived; otherwise why not, in the store's terms ("NetworkError" for no
    // reply or an HTTP failure, "CredentialsUnavailable" for a refusing service,
    // "NoCredentials" for a set that cannot address a transfer).
    std::optional<objstore::Error> FetchStsNow();
    void PostTransfer(OssTransferTask task, bool upload);
    std::int64_t Now() const;

    std::atomic<bool> reloginPromptShowing_{false};

    mutable std::mutex promptMutex_;
    ReloginPrompt reloginPrompt_;

    // The credentials are replaced whole and read as one set.
    mutable std::mutex stsMutex_;
    std::int64_t stsFetchTime_ = 0;
    std::shared_ptr<const StsCredentials> credentials_ = std::make_shared<const StsCredentials>();
    WallClock clock_;

    mutable std::mutex storageMutex_;
    objstore::ClientConfiguration storageConfig_;
    bool storageAborted_ = false;
    std::shared_ptr<objstore::OssClient> uploadClient_;
    std::shared_ptr<objstore::OssClient> downloadClient_;

    // Declared last, so gone first: tasks that have not started yet then do nothing.
    nbase::WeakCallbackFlag apiGuard_;       // service API calls and the prompt
    nbase::WeakCallbackFlag transferGuard_;  // downloads and storage transfers
};

// One service API call, owned by its task: copies of the caller's arguments, so nothing the
// caller passed needs to outlive the call.
struct ApiRequest {
    std::string url;
    std::string method;
    std::string body;
    HttpClient::ResponseCallback onResponse;
    HttpClient::CompletionCallback onComplete;
    std::string mobileNumber;
    // Sees every reply as judged, with its HTTP status (0: none), before the callbacks.
    std::function<void(int httpStatus, const ApiReply& reply)> onReply = {};
    // When set, a failure's text goes here instead of the bus (see RequestReportingErrors).
    HttpClient::ErrorTextCallback onErrorText = {};
};
