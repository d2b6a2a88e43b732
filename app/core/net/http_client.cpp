#include "core/net/http_client.h"

#include <json/value.h>

#include <chrono>
#include <utility>

#include "core/store/config_manager.h"
#include "core/util/core_log.h"
#include "core/net/curl_request.h"
#include "core/model/event_bus.h"
#include "os/file_io.h"
#include "ui/base/task_threads.h"

namespace {

void RaiseError(std::wstring text) {
    EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&text));
}

// Paths are UTF-8 on this system; callers get them back as service texts.
std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The service takes a body only as post data: a call named "GET" (or any method text
// that is not "POST", "PUT" or "DELETE") that carries a body goes out as a POST with it,
// which callers rely on; without a body it is a plain GET.
std::string_view WireMethod(const ApiRequest& request) {
    if (!request.body.empty() && request.method != "PUT" && request.method != "DELETE") return "POST";
    return request.method;
}

// The store no longer takes the credentials: they expired, were revoked, or belong to a
// service that has restarted since it handed them out.
bool CredentialsRefused(const objstore::Error& error) {
    return error.httpStatus == 403 || error.code == "NoCredentials";
}

}  // namespace

HttpClient& HttpClient::GetInstance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() { objstore::InitSdk(); }

HttpClient::~HttpClient() {
    CancelTransfers();
    objstore::ShutdownSdk();
}

void HttpClient::Request(std::string url, ResponseCallback onResponse, std::string method, std::string body,
                         ThreadId threadId, CompletionCallback onComplete, std::string mobileNumber) {
    auto request = std::make_shared<const ApiRequest>(ApiRequest{std::move(url), std::move(method), std::move(body),
                                                                 std::move(onResponse), std::move(onComplete),
                                                                 std::move(mobileNumber)});
    // Unregistered thread: the closure (and with it the request) is dropped unrun.
    nbase::TaskThreads::Post(threadId, apiGuard_.ToWeakCallback([this, request] { Execute(*request); }));
}

void HttpClient::RequestReportingErrors(std::string url, ResponseCallback onResponse, std::string method,
                                        std::string body, ThreadId threadId, CompletionCallback onComplete,
                                        ErrorTextCallback onErrorText) {
    ApiRequest call{std::move(url),        std::move(method),     std::move(body),
                    std::move(onResponse), std::move(onComplete), {}};
    call.onErrorText = std::move(onErrorText);
    auto request = std::make_shared<const ApiRequest>(std::move(call));
    nbase::TaskThreads::Post(threadId, apiGuard_.ToWeakCallback([this, request] { Execute(*request); }));
}

void HttpClient::Execute(const ApiRequest& request) {
    auto transfer = CurlRequest::Create(
        [this, &request](std::unique_ptr<CurlRequest> done) {
            OnResponse(request, done->responseStatus(), done->GetBody());
        },
        request.url, WireMethod(request));

    ConfigManager& config = ConfigManager::GetInstance();
    const UserRecord user = config.GetUserRecord();
    const std::string lines[] = {
        "Authorization: " + user.token,
        "appVersion: " + config.GetVersion(),
        "appSource: 1",
        "channelCode: " + config.GetChannelCode(),
        "appDeviceId: " + config.GetDeviceId(),
        "Content-Type: application/json",
    };
    bool headersSafe = true;
    for (const std::string& line : lines) headersSafe = transfer->AddHeader(line) && headersSafe;
    if (!headersSafe) {
        // A value that could smuggle in further headers is never sent, not even in part.
        OnResponse(request, 0, {});
        return;
    }
    transfer->SetBody(request.body);
    CurlRequest::Perform(std::move(transfer));
}

void HttpClient::OnResponse(const ApiRequest& request, int httpStatus, std::string_view body) {
    const ApiReply reply = ApiReply::Evaluate(httpStatus, body);
    if (request.onReply) request.onReply(httpStatus, reply);
    switch (reply.outcome) {
    case ApiReply::Outcome::kSuccess:
    case ApiReply::Outcome::kMalformed:
        break;
    case ApiReply::Outcome::kNetworkError:
        if (request.onErrorText) {
            request.onErrorText(kNetworkErrorText, false);
        } else {
            RaiseError(kNetworkErrorText);
        }
        break;
    case ApiReply::Outcome::kServiceError:
        if (request.onErrorText) {
            request.onErrorText(reply.msg, true);
        } else {
            RaiseError(reply.msg);
        }
        break;
    case ApiReply::Outcome::kSignInExpired:
        ScheduleReloginPrompt(reply.msg, request.mobileNumber);
        break;
    }
    if (reply.ok() && request.onResponse) request.onResponse(reply.root);
    if (request.onComplete) request.onComplete(reply.ok());
}

void HttpClient::ScheduleReloginPrompt(const std::wstring& msg, const std::string& mobileNumber) {
    // Test-and-set: of the replies that find the sign-in expired, only the first one
    // before the box is closed gets to prompt.
    if (reloginPromptShowing_.exchange(true)) return;
    const bool posted = nbase::TaskThreads::Post(
        kThreadUI, apiGuard_.ToWeakCallback([this, msg, mobileNumber] { PromptTokenExpired(msg, mobileNumber); }));
    // No UI thread to show it: no box will ever close, so do not wait for one.
    if (!posted) reloginPromptShowing_.store(false);
}

void HttpClient::PromptTokenExpired(const std::wstring& msg, const std::string& mobileNumber) {
    ReloginPrompt prompt;
    {
        std::lock_guard lock(promptMutex_);
        prompt = reloginPrompt_;
    }
    if (!prompt) {
        reloginPromptShowing_.store(false);
        return;
    }
    auto closedOnce = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> closed = apiGuard_.ToWeakCallback([this, closedOnce] {
        if (!closedOnce->exchange(true)) reloginPromptShowing_.store(false);
    });
    prompt(msg, mobileNumber, std::move(closed));
}

void HttpClient::SetReloginPrompt(ReloginPrompt prompt) {
    std::lock_guard lock(promptMutex_);
    reloginPrompt_ = std::move(prompt);
}

void HttpClient::DownloadUrlToFile(std::string url, std::filesystem::path localPath, DownloadCallback onDone) {
    struct Download {
        std::string url;
        std::filesystem::path localPath;
        DownloadCallback onDone;
    };
    auto download = std::make_shared<const Download>(Download{std::move(url), std::move(localPath), std::move(onDone)});
    nbase::TaskThreads::Post(kThreadHttp, transferGuard_.ToWeakCallback([download] {
        std::unique_ptr<CurlRequest> finished;
        CurlRequest::Perform(CurlRequest::Create(
            [&finished](std::unique_ptr<CurlRequest> done) { finished = std::move(done); }, download->url, "GET"));
        if (!finished || finished->responseStatus() != 200) return;
        // Written beside the target and renamed over it: a reader never sees half a file,
        // and a failed write leaves the old one.
        if (!os::WriteFileAtomically(download->localPath, finished->GetBody())) return;
        finished.reset();
        if (download->onDone) download->onDone(PathToUtf8(download->localPath));
    }));
}

void HttpClient::RefreshStsToken() {
    {
        std::lock_guard lock(stsMutex_);
        if (stsFetchTime_ != 0 && Now() - stsFetchTime_ < kStsRefreshSeconds) return;
    }
    Request(ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/upload/getSts",
            [this](const Json::Value& reply) { ParseStsToken(reply); }, "GET", "", kThreadNet);
}

std::optional<objstore::Error> HttpClient::FetchStsNow() {
    std::optional<objstore::Error> failure;
    ApiRequest request{
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/upload/getSts",
        "GET",
        "",
        [this, &failure](const Json::Value& reply) {
            ParseStsToken(reply);
            if (!StsCredentials::FromReply(reply).IsUsable())
                failure = objstore::Error{"NoCredentials", "the service sent no usable credentials", 200};
        },
        {},
        {}};
    request.onReply = [&failure](int httpStatus, const ApiReply& reply) {
        switch (reply.outcome) {
            case ApiReply::Outcome::kSuccess:
                return;
            case ApiReply::Outcome::kNetworkError:
                failure = objstore::Error{
                    "NetworkError",
                    httpStatus == 0 ? "the service did not answer" : "the service answered with an error", httpStatus};
                return;
            case ApiReply::Outcome::kMalformed:
                failure =
                    objstore::Error{"CredentialsUnavailable", "the service's answer could not be read", httpStatus};
                return;
            case ApiReply::Outcome::kServiceError:
            case ApiReply::Outcome::kSignInExpired:
                failure = objstore::Error{"CredentialsUnavailable",
                                          "the service refused with code " + std::to_string(reply.code), httpStatus};
                return;
        }
    };
    Execute(request);  // the transfer returns once the answer has been handled
    return failure;
}

void HttpClient::ParseStsToken(const Json::Value& reply) {
    auto fresh = std::make_shared<const StsCredentials>(StsCredentials::FromReply(reply));
    std::lock_guard lock(stsMutex_);
    stsFetchTime_ = Now();
    credentials_ = std::move(fresh);
}

StsCredentials HttpClient::GetStsCredentials() const {
    std::lock_guard lock(stsMutex_);
    return *credentials_;
}

std::int64_t HttpClient::GetStsFetchTime() const {
    std::lock_guard lock(stsMutex_);
    return stsFetchTime_;
}

void HttpClient::SetClockForTesting(WallClock now) {
    std::lock_guard lock(stsMutex_);
    clock_ = std::move(now);
}

// Called with stsMutex_ held, which also guards the clock.
std::int64_t HttpClient::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void HttpClient::SetStorageConfiguration(objstore::ClientConfiguration config) {
    std::lock_guard lock(storageMutex_);
    storageConfig_ = std::move(config);
}

void HttpClient::UploadFile(std::string objectKey, std::filesystem::path localPath, TransferCallback onComplete,
                            ProgressCallback onProgress, TransferFailureCallback onFailure) {
    PostTransfer({std::move(objectKey), std::move(localPath), std::move(onComplete), std::move(onProgress),
                  std::move(onFailure)},
                 true);
}

void HttpClient::DownloadFile(std::string objectKey, std::filesystem::path localPath, TransferCallback onComplete,
                              ProgressCallback onProgress) {
    PostTransfer({std::move(objectKey), std::move(localPath), std::move(onComplete), std::move(onProgress), {}}, false);
}

void HttpClient::PostTransfer(OssTransferTask task, bool upload) {
    auto owned = std::make_shared<const OssTransferTask>(std::move(task));
    nbase::TaskThreads::Post(kThreadHttp,
                             transferGuard_.ToWeakCallback([this, owned, upload] { RunTransfer(*owned, upload); }));
}

std::shared_ptr<const StsCredentials> HttpClient::CurrentCredentials() const {
    std::lock_guard lock(stsMutex_);
    return credentials_;
}

void HttpClient::RunTransfer(const OssTransferTask& task, bool upload) {
    std::shared_ptr<const StsCredentials> credentials = CurrentCredentials();
    objstore::Outcome outcome = TransferWith(*credentials, task, upload);
    // Credentials are otherwise fetched again only after hours: a service that restarted
    // in between would refuse every transfer until then.
    if (!outcome.isSuccess() && CredentialsRefused(outcome.error())) {
        CoreLog(kCoreLogWarning, "object storage refused the credentials (%s, HTTP %ld); fetching new ones",
                outcome.error().code.c_str(), outcome.error().httpStatus);
        if (std::optional<objstore::Error> fetchFailed = FetchStsNow()) {
            // The fetch is the step that failed last: its reason is the transfer's (a
            // service gone away is a network failure, not bad credentials).
            CoreLog(kCoreLogWarning, "fetching new storage credentials failed: %s (HTTP %ld) %s",
                    fetchFailed->code.c_str(), fetchFailed->httpStatus, fetchFailed->message.c_str());
            outcome = objstore::Outcome(std::move(*fetchFailed));
        } else {
            credentials = CurrentCredentials();
            outcome = TransferWith(*credentials, task, upload);
        }
    }
    const bool ok = outcome.isSuccess();
    if (!ok) {
        const objstore::Error& error = outcome.error();
        CoreLog(kCoreLogWarning, "object storage %s of %s failed: %s (HTTP %ld) %s", upload ? "upload" : "download",
                task.objectKey.c_str(), error.code.c_str(), error.httpStatus, error.message.c_str());
        if (task.onFailure) task.onFailure(error);
    }
    const std::string result = upload ? credentials->ObjectAddress(task.objectKey) : PathToUtf8(task.localPath);
    if (task.onComplete) task.onComplete(ok, result);
}

objstore::Outcome HttpClient::TransferWith(const StsCredentials& credentials, const OssTransferTask& task,
                                           bool upload) {
    // Without credentials there is no store to talk to.
    if (!credentials.IsUsable())
        return objstore::Outcome(objstore::Error{"NoCredentials", "no storage credentials", 0});
    std::shared_ptr<objstore::OssClient> client;
    {
        // Made current under the lock CancelTransfers takes it with, so a cancel either
        // finds this client or comes before the transfer started.
        std::lock_guard lock(storageMutex_);
        client = std::make_shared<objstore::OssClient>(credentials.EndpointHost(), credentials.accessKeyId,
                                                       credentials.accessKeySecret, credentials.securityToken,
                                                       storageConfig_);
        (upload ? uploadClient_ : downloadClient_) = client;
        if (storageAborted_) client->DisableRequest();
    }
    return upload ? UploadObject(*client, credentials.bucket, task) : DownloadObject(*client, credentials.bucket, task);
}

void HttpClient::SetTransfersAborted(bool aborted) {
    CurlRequest::SetAborted(aborted);
    {
        std::lock_guard lock(storageMutex_);
        storageAborted_ = aborted;
    }
    if (aborted) CancelTransfers();
}

void HttpClient::CancelTransfers() {
    std::shared_ptr<objstore::OssClient> upload;
    std::shared_ptr<objstore::OssClient> download;
    {
        std::lock_guard lock(storageMutex_);
        upload = uploadClient_;
        download = downloadClient_;
    }
    if (upload) upload->DisableRequest();
    if (download) download->DisableRequest();
}
