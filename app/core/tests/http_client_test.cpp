#include "core/net/http_client.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config_test_env.h"
#include "core/net/curl_request.h"
#include "core/model/event_bus.h"
#include "core/threads/misc_thread.h"
#include "devservice/service.h"
#include "testsupport/http_server.h"
#include "testsupport/raw_capture_server.h"
#include "testsupport/test_pki.h"
#include "ui/base/task_threads.h"

namespace {

using namespace std::chrono_literals;
using devservice::Failure;
using testsupport::RawCaptureServer;

constexpr auto kWait = 10s;

// What one API call came back with.
struct CallResult {
    bool completed = false;
    bool success = false;
    std::optional<Json::Value> reply;  // set when the response callback ran
};

// The client against the local service over verified TLS, with the workers the client
// posts to (UI, net, http) running, and every error text raised on the bus collected.
class HttpClientTest : public core_test::ConfigTest {
protected:
    void SetUp() override {
        devservice::Options options;
        options.cert_file = testsupport::TestPki::Get().cert_file;
        options.key_file = testsupport::TestPki::Get().key_file;
        service_ = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service_->Start());
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service_->base_url() + "\nCHANNEL=ch7\n");

        savedCurl_ = CurlRequest::GetSettings();
        CurlRequest::Settings curl = savedCurl_;
        curl.ca_file = testsupport::TestPki::Get().ca_file;
        CurlRequest::SetSettings(curl);

        client_ = std::make_unique<HttpClient>();
        objstore::ClientConfiguration storage;
        storage.caFile = testsupport::TestPki::Get().ca_file;
        storage.connectTo = "127.0.0.1:" + std::to_string(service_->port());
        client_->SetStorageConfiguration(storage);

        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void* param) {
            std::lock_guard lock(errorsMutex_);
            errors_.push_back(*EventBus::ParamPointer<std::wstring>(param));
        };
        EventBus::GetInstance().Subscribe(AppEvent::ErrorMessage, event);

        for (ThreadId id : {kThreadUI, kThreadNet, kThreadHttp}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers_.push_back(std::move(worker));
        }
    }

    void TearDown() override {
        workers_.clear();  // joined before the client goes
        client_.reset();
        EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
        CurlRequest::SetSettings(savedCurl_);
        service_.reset();
    }

    std::string ApiUrl(const std::string& path) const { return service_->api_base_url() + path; }

    CallResult Call(const std::string& url, const std::string& method = "POST", const std::string& body = "{}",
                    const std::string& mobile = "") {
        CallResult result;
        std::promise<void> done;
        client_->Request(
            url, [&](const Json::Value& reply) { result.reply = reply; }, method, body, kThreadNet,
            [&](bool success) {
                result.completed = true;
                result.success = success;
                done.set_value();
            },
            mobile);
        EXPECT_EQ(done.get_future().wait_for(kWait), std::future_status::ready) << url;
        return result;
    }

    std::vector<std::wstring> TakeErrors() {
        std::lock_guard lock(errorsMutex_);
        return std::exchange(errors_, {});
    }

    static bool WaitForIdle() { return nbase::TaskThreads::GetRegistry().WaitForIdle(kWait); }

    // Fetches credentials through the API and waits until they are in place.
    void FetchCredentials() {
        client_->RefreshStsToken();
        ASSERT_TRUE(WaitForIdle());
        ASSERT_TRUE(client_->GetStsCredentials().IsUsable());
    }

    std::unique_ptr<devservice::Service> service_;
    std::unique_ptr<HttpClient> client_;
    std::vector<std::unique_ptr<MiscThread>> workers_;
    CurlRequest::Settings savedCurl_;
    std::mutex errorsMutex_;
    std::vector<std::wstring> errors_;
};

// {"a":{"a":...{"a":0}...}} with `depth` objects.
std::string DeepObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"a":)";
    text += '0';
    text.append(static_cast<size_t>(depth), '}');
    return text;
}

TEST_F(HttpClientTest, EnvelopeDecisionTable) {
    const std::wstring network = kNetworkErrorText;
    struct Row {
        const char* name;
        std::optional<Failure> failure;  // none: the request goes to a port nobody listens on
        bool success;
        std::vector<std::wstring> errors;
    };
    const Row rows[] = {
        {"code 200", Failure::ServiceCode(200, "操作成功"), true, {}},
        {"code 10002, any msg", Failure::RawBody(R"({"code":10002,"msg":"x","data":{"rows":[7]}})"), true, {}},
        {"code 0 with OK", Failure::ServiceCode(0, "OK"), true, {}},
        {"code 0 with ok", Failure::ServiceCode(0, "ok"), false, {L"ok"}},
        {"code 0 without msg", Failure::RawBody(R"({"code":0})"), false, {L""}},
        {"other code", Failure::ServiceCode(500, "服务繁忙"), false, {L"服务繁忙"}},
        {"other code, empty msg", Failure::ServiceCode(1001, ""), false, {L""}},
        {"missing code", Failure::RawBody(R"({"msg":"缺少"})"), false, {L"缺少"}},
        {"HTTP 500 with an envelope", Failure::HttpStatus(500), false, {network}},
        {"HTTP 404", Failure::HttpStatus(404), false, {network}},
        {"no reply", std::nullopt, false, {network}},
        {"empty body", Failure::RawBody(""), false, {}},
        {"JSON list", Failure::RawBody("[]"), false, {}},
        {"plain text", Failure::RawBody("plain text"), false, {}},
        {"JSON null", Failure::RawBody("null"), false, {L""}},
        {"a number", Failure::RawBody("200"), false, {}},
        {"code as text", Failure::RawBody(R"({"code":"200","msg":"OK"})"), false, {}},
        {"msg as list", Failure::RawBody(R"({"code":200,"msg":["a"]})"), false, {}},
        {"junk after the object", Failure::RawBody(R"({"code":200,"msg":"x"} junk)"), false, {}},
        // Deeper than the JSON reader goes: a failure like any other body that is not JSON.
        {"lists nested 1,001 deep", Failure::RawBody(std::string(1001, '[') + std::string(1001, ']')), false, {}},
        {"objects nested 1,001 deep", Failure::RawBody(DeepObjects(1001)), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string url = ApiUrl("/app/probe");
        if (row.failure) {
            service_->InjectFailure("/app/probe", *row.failure);
        } else {
            url = "https://localhost:" + std::to_string(testsupport::RefusedPort()) + "/api/app/probe";
        }
        const CallResult result = Call(url);
        EXPECT_TRUE(result.completed);
        EXPECT_EQ(result.success, row.success);
        EXPECT_EQ(result.reply.has_value(), row.success) << "response callback on success only";
        EXPECT_EQ(TakeErrors(), row.errors);
    }
    service_->ClearFailures();

    // The response callback gets the whole reply: code, msg and data together.
    service_->InjectFailure("/app/probe", Failure::RawBody(R"({"code":10002,"msg":"x","data":{"rows":[7]}})"));
    const CallResult whole = Call(ApiUrl("/app/probe"));
    ASSERT_TRUE(whole.reply.has_value());
    EXPECT_EQ((*whole.reply)["code"].asInt(), 10002);
    EXPECT_EQ((*whole.reply)["msg"].asString(), "x");
    EXPECT_EQ((*whole.reply)["data"]["rows"][0].asInt(), 7);

    // A real service call through the common-header checks of the stand-in.
    const CallResult version = Call(ApiUrl("/app/version/check"), "POST", R"({"versionCode":89})");
    EXPECT_TRUE(version.success);
    ASSERT_TRUE(version.reply.has_value());
    EXPECT_TRUE((*version.reply)["data"].isMember("versionCode"));
}

TEST_F(HttpClientTest, CommonHeadersGoOutInOrderWithTheBody) {
    UserRecord user;
    user.id = 5;
    user.token = "tok-abc.123";
    ConfigManager::GetInstance().SetUserRecord(user);

    RawCaptureServer post;
    const std::string body = R"({"versionCode":89,"name":"测试"})";
    const CallResult posted = Call(post.Url("/api/app/version/check"), "POST", body);
    EXPECT_TRUE(posted.success);
    const auto raw = post.WaitForRequest(kWait);
    ASSERT_TRUE(raw.has_value());
    EXPECT_TRUE(raw->starts_with("POST /api/app/version/check HTTP/1.1\r\n"));

    const std::vector<std::string> expected = {
        "Authorization: tok-abc.123",
        "appVersion: 1.0.89",
        "appSource: 1",
        "channelCode: ch7",
        "appDeviceId: " + ConfigManager::GetInstance().GetDeviceId(),
        "Content-Type: application/json",
    };
    std::vector<std::string> ours;
    for (const std::string& line : RawCaptureServer::HeaderLines(*raw)) {
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) ours.push_back(line);
    }
    EXPECT_EQ(ours, expected) << *raw;
    EXPECT_EQ(RawCaptureServer::Body(*raw), body);

    // A GET with an empty body carries no body at all.
    RawCaptureServer get;
    EXPECT_TRUE(Call(get.Url("/api/app/user/info"), "GET", "").success);
    const auto rawGet = get.WaitForRequest(kWait);
    ASSERT_TRUE(rawGet.has_value());
    EXPECT_TRUE(rawGet->starts_with("GET /api/app/user/info HTTP/1.1\r\n"));
    EXPECT_EQ(RawCaptureServer::Body(*rawGet), "");
    for (const std::string& line : RawCaptureServer::HeaderLines(*rawGet)) {
        EXPECT_FALSE(line.starts_with("Content-Length")) << line;
    }

    // A "GET" that carries a body travels as a POST with that body.
    RawCaptureServer getWithBody;
    EXPECT_TRUE(Call(getWithBody.Url("/api/app/upload/getFileMd5"), "GET", R"({"fileMd5":"ab"})").success);
    const auto rawGetWithBody = getWithBody.WaitForRequest(kWait);
    ASSERT_TRUE(rawGetWithBody.has_value());
    EXPECT_TRUE(rawGetWithBody->starts_with("POST /api/app/upload/getFileMd5 HTTP/1.1\r\n"));
    EXPECT_EQ(RawCaptureServer::Body(*rawGetWithBody), R"({"fileMd5":"ab"})");
}

TEST_F(HttpClientTest, HeaderValueWithLineBreakIsNeverSent) {
    for (const std::string& token :
         {std::string("tok\r\nX-Injected: 1"), std::string("tok\0x", 5), std::string("tok\nx")}) {
        UserRecord user;
        user.token = token;
        ConfigManager::GetInstance().SetUserRecord(user);
        RawCaptureServer capture;
        const CallResult result = Call(capture.Url("/api/app/probe"));
        EXPECT_TRUE(result.completed);
        EXPECT_FALSE(result.success);
        // The decision is taken before any connection, so none can come later.
        EXPECT_FALSE(capture.accepted());
        EXPECT_EQ(TakeErrors(), std::vector<std::wstring>{kNetworkErrorText});
    }
}

TEST_F(HttpClientTest, ExpiredSignInPromptsOnceUntilTheBoxCloses) {
    struct Prompt {
        std::wstring msg;
        std::string mobile;
        std::function<void()> closed;
        bool onUiThread = false;
    };
    std::mutex mutex;
    std::vector<Prompt> prompts;
    client_->SetReloginPrompt([&](const std::wstring& msg, const std::string& mobile, std::function<void()> closed) {
        std::lock_guard lock(mutex);
        prompts.push_back({msg, mobile, std::move(closed), nbase::TaskThreads::IsOnThread(kThreadUI)});
    });
    auto promptCount = [&] {
        EXPECT_TRUE(WaitForIdle());
        std::lock_guard lock(mutex);
        return prompts.size();
    };

    service_->InjectFailure("/app/probe", Failure::ServiceCode(401, "登录已过期，请重新登录"));
    service_->InjectFailure("/app/probe", Failure::ServiceCode(405, "账号已在别处登录"));
    const CallResult first = Call(ApiUrl("/app/probe"), "POST", "{}", "13800000001");
    const CallResult second = Call(ApiUrl("/app/probe"), "POST", "{}", "13800000002");
    EXPECT_FALSE(first.success);
    EXPECT_FALSE(second.success);
    EXPECT_FALSE(first.reply || second.reply);
    ASSERT_EQ(promptCount(), 1u);
    EXPECT_EQ(prompts[0].msg, L"登录已过期，请重新登录");
    EXPECT_EQ(prompts[0].mobile, "13800000001");
    EXPECT_TRUE(prompts[0].onUiThread);
    EXPECT_TRUE(TakeErrors().empty()) << "an expired sign-in raises no error text";

    // Closing the box lets the next expired reply prompt again; a second close of the
    // same box cannot release a later one.
    prompts[0].closed();
    prompts[0].closed();
    service_->InjectFailure("/app/probe", Failure::ServiceCode(401, "again"));
    EXPECT_FALSE(Call(ApiUrl("/app/probe")).success);
    ASSERT_EQ(promptCount(), 2u);
    EXPECT_EQ(prompts[1].msg, L"again");
    EXPECT_EQ(prompts[1].mobile, "");
    prompts[0].closed();
    service_->InjectFailure("/app/probe", Failure::ServiceCode(405, "still open"));
    EXPECT_FALSE(Call(ApiUrl("/app/probe")).success);
    EXPECT_EQ(promptCount(), 2u);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(HttpClientTest, RequestToAnUnregisteredThreadCallsNothing) {
    auto witness = std::make_shared<int>(0);
    bool called = false;
    client_->Request(
        ApiUrl("/app/version/check"), [&, witness](const Json::Value&) { called = true; }, "POST", "{}",
        static_cast<ThreadId>(42), [&, witness](bool) { called = true; });
    // Dropped at once: nothing holds the callbacks any more, so nothing can ever call them.
    EXPECT_EQ(witness.use_count(), 1);
    EXPECT_TRUE(WaitForIdle());
    EXPECT_FALSE(called);
    EXPECT_TRUE(service_->requests().empty());
}

TEST_F(HttpClientTest, DownloadUrlToFileReplacesTheFileOnlyOnSuccess) {
    testsupport::HttpServer server;
    server.server().Get("/data", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("new bytes\0with zero", 19, "application/octet-stream");
    });
    server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("", "application/octet-stream");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server.Start();

    struct Row {
        const char* name;
        const char* path;
        std::optional<std::string> before;  // the file's content before, none: no file
        const char* target;
        std::optional<std::string> after;
        bool called;
    };
    const Row rows[] = {
        {"404 leaves the old file", "/missing", "old", "shot 截图.png", "old", false},
        {"404 creates nothing", "/missing", std::nullopt, "none.png", std::nullopt, false},
        {"200 replaces the whole file", "/data", "old and much longer", "a.png",
         std::string("new bytes\0with zero", 19), true},
        {"200 with an empty body", "/empty", std::nullopt, "empty.png", "", true},
        {"empty body empties a file", "/empty", "old", "b.png", "", true},
        {"no such folder", "/data", std::nullopt, "no/such/folder.png", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path target = temp_ / row.target;
        if (row.before) temp_.Write(row.target, *row.before);
        std::vector<std::string> calls;
        client_->DownloadUrlToFile(server.Url(row.path), target,
                                   [&](const std::string& path) { calls.push_back(path); });
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(calls, row.called ? std::vector<std::string>{target.string()} : std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::exists(target), row.after.has_value());
        if (row.after) {
            EXPECT_EQ(testsupport::ReadAll(target), *row.after);
        }
    }
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);
    EXPECT_TRUE(TakeErrors().empty()) << "plain downloads report nothing";
}

TEST_F(HttpClientTest, CredentialsAreFetchedAgainOnlyWhen9000SecondsOld) {
    std::atomic<std::int64_t> now{1'800'000'000};
    client_->SetClockForTesting([&] { return now.load(); });
    auto fetches = [&] {
        EXPECT_TRUE(WaitForIdle());
        return service_->requests_to("/api/app/upload/getSts").size();
    };
    const std::int64_t t0 = now;

    client_->RefreshStsToken();
    EXPECT_EQ(fetches(), 1u);
    EXPECT_EQ(client_->GetStsFetchTime(), t0);
    const StsCredentials first = client_->GetStsCredentials();
    EXPECT_EQ(first.bucket, service_->bucket());
    EXPECT_EQ(first.host, service_->storage_host());
    EXPECT_FALSE(first.securityToken.empty());
    EXPECT_EQ(service_->requests_to("/api/app/upload/getSts")[0].method, "GET");

    now = t0 + 8999;
    client_->RefreshStsToken();
    EXPECT_EQ(fetches(), 1u);

    now = t0 + 9000;
    client_->RefreshStsToken();
    EXPECT_EQ(fetches(), 2u);
    EXPECT_EQ(client_->GetStsFetchTime(), t0 + 9000);
    const StsCredentials second = client_->GetStsCredentials();
    EXPECT_NE(second.securityToken, first.securityToken);

    // A failed fetch keeps the old set and its time, so the next call tries again.
    service_->InjectFailure("/app/upload/getSts", Failure::ServiceCode(500, "稍后再试"));
    now = t0 + 18000;
    client_->RefreshStsToken();
    EXPECT_EQ(fetches(), 3u);
    EXPECT_EQ(client_->GetStsFetchTime(), t0 + 9000);
    EXPECT_EQ(client_->GetStsCredentials(), second);
    EXPECT_EQ(TakeErrors(), std::vector<std::wstring>{L"稍后再试"});
    now = t0 + 18001;
    client_->RefreshStsToken();
    EXPECT_EQ(fetches(), 4u);
    EXPECT_EQ(client_->GetStsFetchTime(), t0 + 18001);
}

// One storage transfer's reports.
struct TransferResult {
    bool success = false;
    std::string result;
    std::vector<int> progress;
};

class ObjectStorageTest : public HttpClientTest {
protected:
    TransferResult Upload(const std::string& key, const std::filesystem::path& file) { return Run(true, key, file); }
    TransferResult Download(const std::string& key, const std::filesystem::path& file) { return Run(false, key, file); }

    TransferResult Run(bool upload, const std::string& key, const std::filesystem::path& file) {
        TransferResult out;
        std::promise<void> done;
        auto complete = [&](bool success, const std::string& result) {
            out.success = success;
            out.result = result;
            done.set_value();
        };
        auto progress = [&](int percent) { out.progress.push_back(percent); };
        if (upload) {
            client_->UploadFile(key, file, complete, progress);
        } else {
            client_->DownloadFile(key, file, complete, progress);
        }
        EXPECT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
        return out;
    }

    static std::string Payload(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 17) >> 3);
        return bytes;
    }

    static void ExpectProgressRisesTo100(const std::vector<int>& progress) {
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_GE(progress.front(), 0);
        EXPECT_EQ(progress.back(), 100);
    }
};

TEST_F(ObjectStorageTest, UploadAndDownloadReportRisingProgressAndTheirResult) {
    FetchCredentials();
    const std::string payload = Payload(3 << 20);
    const auto source = temp_.Write("source.apk", payload);
    const std::string key = "files/apk/20261217/pc_upload_0123abcd.apk";

    const TransferResult up = Upload(key, source);
    EXPECT_TRUE(up.success);
    EXPECT_EQ(up.result, "https://" + service_->bucket() + "." + service_->storage_host() + "/" + key);
    ExpectProgressRisesTo100(up.progress);
    EXPECT_GT(up.progress.size(), 2u);
    EXPECT_EQ(service_->GetObject(key), payload);

    // Into an existing, longer file: its whole content is replaced.
    const auto target = temp_.Write("下载.apk", Payload(4 << 20).substr(7));
    const TransferResult down = Download(key, target);
    EXPECT_TRUE(down.success);
    EXPECT_EQ(down.result, target.string());
    ExpectProgressRisesTo100(down.progress);
    EXPECT_EQ(testsupport::ReadAll(target), payload);

    // A missing object reports failure and leaves the file as it was.
    const TransferResult missing = Download("files/apk/none.apk", target);
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.result, target.string());
    EXPECT_EQ(testsupport::ReadAll(target), payload);

    // An empty object is an empty file; an empty upload still ends at 100.
    const auto emptySource = temp_.Write("empty.bin", "");
    const TransferResult emptyUp = Upload("files/empty.bin", emptySource);
    EXPECT_TRUE(emptyUp.success);
    EXPECT_EQ(emptyUp.progress, std::vector<int>{100});
    EXPECT_TRUE(Download("files/empty.bin", target).success);
    EXPECT_EQ(testsupport::ReadAll(target), "");

    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "no temporary download file is left behind";
}

TEST_F(ObjectStorageTest, CancelStopsRunningTransfersAndTheNextOnesRun) {
    FetchCredentials();
    const std::string big = Payload(8 << 20);
    service_->PutObject("files/stored.bin", big);
    const auto source = temp_.Write("big.bin", big);
    const auto target = temp_.Write("target.bin", "old content");

    // Holds the transfer at its first progress report until the test has cancelled it.
    auto runCancelled = [&](bool upload, const std::string& key, const std::filesystem::path& file) {
        std::promise<void> started;
        std::promise<void> cancelled;
        std::shared_future<void> cancelledFuture = cancelled.get_future().share();
        bool first = true;
        TransferResult out;
        std::promise<void> done;
        auto complete = [&](bool success, const std::string& result) {
            out.success = success;
            out.result = result;
            done.set_value();
        };
        auto progress = [&](int percent) {
            out.progress.push_back(percent);
            if (std::exchange(first, false)) {
                started.set_value();
                EXPECT_EQ(cancelledFuture.wait_for(kWait), std::future_status::ready);
            }
        };
        if (upload) {
            client_->UploadFile(key, file, complete, progress);
        } else {
            client_->DownloadFile(key, file, complete, progress);
        }
        EXPECT_EQ(started.get_future().wait_for(kWait), std::future_status::ready);
        client_->CancelTransfers();
        cancelled.set_value();
        EXPECT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
        return out;
    };

    const TransferResult up = runCancelled(true, "files/big.bin", source);
    EXPECT_FALSE(up.success);
    ASSERT_FALSE(up.progress.empty());
    EXPECT_LT(up.progress.back(), 100);
    EXPECT_FALSE(service_->GetObject("files/big.bin").has_value());

    // A download broken off half-way leaves the old file whole and no partial file.
    const TransferResult down = runCancelled(false, "files/stored.bin", target);
    EXPECT_FALSE(down.success);
    EXPECT_EQ(down.result, target.string());
    EXPECT_EQ(testsupport::ReadAll(target), "old content");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);

    const TransferResult again = Upload("files/small.bin", temp_.Write("small.bin", "small"));
    EXPECT_TRUE(again.success);
    EXPECT_EQ(service_->GetObject("files/small.bin"), "small");
    EXPECT_TRUE(Download("files/small.bin", target).success);
    EXPECT_EQ(testsupport::ReadAll(target), "small");
}

// Credentials the store refuses, or none at all, are fetched again once on the transfer's
// own thread; the transfer fails only when no usable set is to be had or the new one is
// refused as well, and then says why.
TEST_F(ObjectStorageTest, RefusedCredentialsAreFetchedAgainOnceBeforeATransferFails) {
    const auto source = temp_.Write("a.bin", "payload");
    const auto target = temp_.Write("b.bin", "keep me");
    auto fetches = [&] { return service_->requests_to("/api/app/upload/getSts").size(); };
    auto storageRequests = [&] {
        std::size_t n = 0;
        for (const auto& r : service_->requests()) n += r.path.rfind("/api/", 0) != 0;
        return n;
    };
    auto upload = [&](const std::string& key, std::string* code) {
        std::promise<bool> done;
        client_->UploadFile(
            key, source, [&](bool success, const std::string&) { done.set_value(success); }, {},
            [code](const objstore::Error& error) { *code = error.code; });
        auto result = done.get_future();
        EXPECT_EQ(result.wait_for(kWait), std::future_status::ready);
        return result.get();
    };

    // Before any credentials, and the service hands none out: nothing to talk to, and the
    // service's refusal to hand a set out is the reason given.
    service_->InjectFailure("/app/upload/getSts", Failure::ServiceCode(500, "稍后再试"));
    service_->InjectFailure("/app/upload/getSts", Failure::ServiceCode(500, "稍后再试"));
    std::string code;
    EXPECT_FALSE(upload("files/a.bin", &code));
    EXPECT_EQ(code, "CredentialsUnavailable");
    EXPECT_FALSE(Download("files/a.bin", target).success);
    EXPECT_EQ(fetches(), 2u);
    EXPECT_EQ(storageRequests(), 0u);
    EXPECT_EQ(TakeErrors(), (std::vector<std::wstring>{L"稍后再试", L"稍后再试"}));

    // A set whose secret is wrong, and no new set to be had (the service's front answers
    // 502): the failed fetch, the step that failed last, is the reason.
    const devservice::StorageCredentials issued = service_->IssueCredentials();
    service_->PutObject("files/present.bin", "stored");
    Json::Value reply;
    reply["code"] = 200;
    reply["data"]["accessKeyId"] = issued.access_key_id;
    reply["data"]["accessKeySecret"] = "not-the-secret";
    reply["data"]["securityToken"] = issued.security_token;
    reply["data"]["host"] = "https://" + issued.host;
    reply["data"]["bucket"] = issued.bucket;
    client_->ParseStsToken(reply);
    service_->InjectFailure("/app/upload/getSts", Failure::HttpStatus(502));
    service_->InjectFailure("/app/upload/getSts", Failure::HttpStatus(502));
    EXPECT_FALSE(upload("files/a.bin", &code));
    EXPECT_EQ(code, "NetworkError");
    EXPECT_FALSE(service_->GetObject("files/a.bin").has_value());
    EXPECT_FALSE(Download("files/present.bin", target).success);
    EXPECT_EQ(testsupport::ReadAll(target), "keep me");
    EXPECT_EQ(fetches(), 4u);
    EXPECT_EQ(storageRequests(), 2u) << "the store was asked once each and said no";
    EXPECT_EQ(TakeErrors().size(), 2u);

    // The service hands out a good set: the refused transfer fetches it and goes through.
    EXPECT_TRUE(upload("files/a.bin", &code));
    EXPECT_EQ(service_->GetObject("files/a.bin"), "payload");
    EXPECT_EQ(fetches(), 5u);
    EXPECT_TRUE(Download("files/present.bin", target).success) << "the new set serves the next transfer";
    EXPECT_EQ(testsupport::ReadAll(target), "stored");
    EXPECT_EQ(fetches(), 5u);

    // A store that refuses every set: fetched again once, never in a loop.
    service_->InjectFailure(devservice::kStoragePut, Failure::HttpStatus(403));
    service_->InjectFailure(devservice::kStoragePut, Failure::HttpStatus(403));
    EXPECT_FALSE(upload("files/c.bin", &code));
    EXPECT_EQ(fetches(), 6u);
    EXPECT_FALSE(service_->GetObject("files/c.bin").has_value());
}

TEST(StsCredentials, ObjectAddressAndReplyMembers) {
    StsCredentials c;
    c.bucket = "bkt";
    const std::pair<const char*, const char*> hosts[] = {
        {"oss-cn.example.com", "https://bkt.oss-cn.example.com/files/image/1/a.png"},
        {"https://oss-cn.example.com", "https://bkt.oss-cn.example.com/files/image/1/a.png"},
        {"http://oss-cn.example.com/", "https://bkt.oss-cn.example.com/files/image/1/a.png"},
    };
    for (const auto& [host, address] : hosts) {
        c.host = host;
        EXPECT_EQ(c.ObjectAddress("files/image/1/a.png"), address) << host;
    }

    Json::Value reply;
    reply["data"]["accessKeyId"] = "id";
    reply["data"]["securityToken"] = "tok";
    reply["data"]["host"] = Json::Value(Json::arrayValue);
    const StsCredentials parsed = StsCredentials::FromReply(reply);
    EXPECT_EQ(parsed.accessKeyId, "id");
    EXPECT_EQ(parsed.securityToken, "tok");
    EXPECT_EQ(parsed.accessKeySecret, "");
    EXPECT_EQ(parsed.host, "");
    EXPECT_FALSE(parsed.IsUsable());
    EXPECT_EQ(StsCredentials::FromReply(Json::Value("text")), StsCredentials{});
}

TEST(TransferProgress, WholePercentagesThatNeverGoDown) {
    std::vector<int> seen;
    OssTransferTask::Progress callback = [&](int percent) { seen.push_back(percent); };
    TransferProgress progress(callback);
    progress.Report(10, 0);  // total not known yet
    progress.Report(1, 3);
    progress.Report(2, 3);
    progress.Report(1, 3);  // a smaller count never lowers the value
    progress.Report(9'999'999'999, 10'000'000'000);
    progress.Report(3, 3);  // every byte sent, not yet stored
    progress.Report(5, 3);  // clamped
    progress.Finish();      // stored
    progress.Finish();      // 100 was the last value: not again
    EXPECT_EQ(seen, (std::vector<int>{0, 33, 66, 66, 99, 99, 99, 100}));
}

}  // namespace
