#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fetchline/fetchline.h"
#include "fetchline_test_util.h"
#include "http_handle_impl.h"
#include "testsupport/http_server.h"
#include "testsupport/test_pki.h"

namespace fetchline::test {
namespace {

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Feeds an upload from memory in whatever pieces libcurl asks for.
class UploadNotic : public ResultNotic {
public:
    explicit UploadNotic(std::string data) : data_(std::move(data)) {}
    size_t OnReadData(std::shared_ptr<IHttpHandleInterface>, char* buffer, size_t size, size_t count,
                      void*) override {
        const size_t n = std::min(size * count, data_.size() - offset_);
        memcpy(buffer, data_.data() + offset_, n);
        offset_ += n;
        ++reads;
        return n;
    }
    int reads = 0;

private:
    std::string data_;
    size_t offset_ = 0;
};

class ProgressNotic : public ResultNotic {
public:
    void OnProgress(const char* extra, const char* url, double dlTotal, double dlNow, double, double,
                    void* userData) override {
        lastExtra = extra;
        lastUrl = url;
        lastTotal = dlTotal;
        lastNow = dlNow;
        lastUser = userData;
        ++calls;
    }
    std::string lastExtra, lastUrl;
    double lastTotal = 0, lastNow = 0;
    void* lastUser = nullptr;
    int calls = 0;
};

// A CA directory as OpenSSL reads it: the certificate under its subject hash.
std::string HashedCaDir(const std::filesystem::path& caFile, const std::string& prefix) {
    const auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    FILE* f = fopen(caFile.c_str(), "re");
    X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) fclose(f);
    char name[16] = "missing";
    if (cert) snprintf(name, sizeof(name), "%08lx.0", X509_subject_name_hash(cert));
    X509_free(cert);
    std::filesystem::copy_file(caFile, dir / name, std::filesystem::copy_options::overwrite_existing);
    return dir.string();
}

class HandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/text/(\\w+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.matches[1], "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Pattern(kBig), "application/octet-stream");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-One") + "|" +
                                req.get_header_value("X-Two") + "|" + req.body,
                            "text/plain");
        });
        s.Put("/upload", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Length") + ":" + req.body, "application/octet-stream");
        });
        server.Start();
    }

    // Runs one transfer on the frame and removes it in its result, as the service
    // client does; returns its callback object after the result came.
    std::shared_ptr<ResultNotic> Run(const std::shared_ptr<IHttpHandleInterface>& handle,
                                     std::shared_ptr<ResultNotic> notic) {
        auto frame = run.frame;
        notic->hook = [frame](std::shared_ptr<IHttpHandleInterface> h, int) {
            frame->DelHttpReq(h, false, nullptr, nullptr);
        };
        EXPECT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
        EXPECT_TRUE(notic->results.WaitFor(1));
        return notic;
    }

    static constexpr size_t kBig = 300 * 1000;
    testsupport::HttpServer server;
    RunningFrame run;
};

TEST_F(HandleTest, PostSendsHeadersOfBothCallsAndItsBody) {
    auto notic = std::make_shared<ResultNotic>();
    auto handle = IHttpHandleInterface::Create();
    ASSERT_EQ(handle->Init(server.Url("/echo").c_str(), nullptr, kHttpPost, notic, 2000, 5000, nullptr), 0);
    EXPECT_EQ(handle->GetExtra(), "");
    EXPECT_EQ(handle->GetUrl(), server.Url("/echo"));
    EXPECT_EQ(handle->SetHeaders({"Content-Type: application/json", "X-One: 1"}), 0);
    EXPECT_EQ(handle->SetHeaders({"X-Two: 2"}), 0);
    std::string body = R"({"a": 1})";
    EXPECT_EQ(handle->SetPostFields(body.c_str()), 0);
    body = "changed";  // the handle keeps its own copy
    Run(handle, notic);
    EXPECT_EQ(notic->result, kHttpResultDone);
    EXPECT_EQ(notic->status, 200);
    EXPECT_EQ(notic->body, R"(application/json|1|2|{"a": 1})");
}

TEST_F(HandleTest, UploadSendsExactlyTheAnnouncedBytes) {
    for (size_t size : {size_t{5}, size_t{100 * 1000 + 7}}) {
        SCOPED_TRACE(size);
        const std::string data = Pattern(size);
        auto notic = std::make_shared<UploadNotic>(data);
        auto handle = IHttpHandleInterface::Create();
        ASSERT_EQ(handle->Init(server.Url("/upload").c_str(), nullptr, kHttpUpload, notic, 2000, 5000, nullptr), 0);
        ASSERT_EQ(handle->SetHeaders({"Content-Type: application/octet-stream"}), 0);
        ASSERT_EQ(handle->SetReadFunction(static_cast<int64_t>(data.size())), 0);
        Run(handle, notic);
        EXPECT_EQ(notic->result, kHttpResultDone);
        EXPECT_EQ(notic->status, 200);
        // The server answers with the Content-Length it was sent and the bytes it got.
        EXPECT_TRUE(notic->body == std::to_string(size) + ":" + data);
        EXPECT_GE(notic->reads, 1);
    }
}

TEST_F(HandleTest, DownloadGoesToTheFileAndIsCompleteInTheResult) {
    const auto dir = std::filesystem::temp_directory_path() / ("fetchline_dl_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "big.bin";
    auto notic = std::make_shared<ResultNotic>();
    std::string inResult;
    auto handle = IHttpHandleInterface::Create();
    ASSERT_EQ(handle->Init(server.Url("/big").c_str(), nullptr, kHttpGet, notic, 2000, 5000, nullptr), 0);
    EXPECT_EQ(handle->SetDownloadFile((dir / "missing" / "x.bin").c_str()), -1);
    ASSERT_EQ(handle->SetDownloadFile(path.c_str()), 0);
    auto frame = run.frame;
    notic->hook = [&, frame](std::shared_ptr<IHttpHandleInterface> h, int) {
        std::ifstream in(path, std::ios::binary);
        inResult.assign(std::istreambuf_iterator<char>(in), {});
        frame->DelHttpReq(h, false, nullptr, nullptr);
    };
    ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
    ASSERT_TRUE(notic->results.WaitFor(1));
    EXPECT_EQ(notic->result, kHttpResultDone);
    EXPECT_TRUE(notic->body.empty());
    EXPECT_EQ(inResult.size(), kBig);
    EXPECT_TRUE(inResult == Pattern(kBig));
    std::filesystem::remove_all(dir);
}

TEST_F(HandleTest, FailedDownloadFileKeepsTheBodyInMemory) {
    auto handle = IHttpHandleInterface::Create();
    auto notic = std::make_shared<ResultNotic>();
    ASSERT_EQ(handle->Init(server.Url("/text/kept").c_str(), nullptr, kHttpGet, notic, 2000, 5000, nullptr), 0);
    EXPECT_EQ(handle->SetDownloadFile("/nonexistent-dir/x.bin"), -1);
    EXPECT_EQ(Run(handle, notic)->body, "kept");
}

TEST_F(HandleTest, ProgressReportsTheFiguresWithExtraAndUrl) {
    int user = 0;
    auto notic = std::make_shared<ProgressNotic>();
    auto handle = IHttpHandleInterface::Create();
    ASSERT_EQ(handle->Init(server.Url("/big").c_str(), "my-tag", kHttpGet, notic, 2000, 5000, &user), 0);
    ASSERT_EQ(handle->SetProgress(true), 0);
    Run(handle, notic);
    EXPECT_GT(notic->calls, 0);
    EXPECT_EQ(notic->lastExtra, "my-tag");
    EXPECT_EQ(notic->lastUrl, server.Url("/big"));
    EXPECT_EQ(notic->lastUser, &user);
    EXPECT_EQ(notic->lastNow, static_cast<double>(kBig));
    EXPECT_EQ(notic->lastTotal, static_cast<double>(kBig));
}

TEST_F(HandleTest, ReusedHandleStartsWithAnEmptyBody) {
    auto handle = IHttpHandleInterface::Create();
    for (const char* word : {"first", "second"}) {
        auto notic = std::make_shared<ResultNotic>();
        ASSERT_EQ(handle->Init(server.Url(std::string("/text/") + word).c_str(), nullptr, kHttpGet, notic, 2000,
                               5000, nullptr),
                  0);
        EXPECT_EQ(Run(handle, notic)->body, word);
        EXPECT_EQ(handle->GetResponseCode(), -1) << "cleaned up";
    }
}

TEST_F(HandleTest, CloseStopsTheTransferWithoutResult) {
    testsupport::StallServer stall;
    for (bool onFrameThread : {false, true}) {
        SCOPED_TRACE(onFrameThread);
        auto notic = std::make_shared<ResultNotic>();
        auto handle = IHttpHandleInterface::Create();
        ASSERT_EQ(handle->Init(stall.Url().c_str(), nullptr, kHttpGet, notic, 0, 0, nullptr), 0);
        ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
        const int before = stall.accepted();
        for (int i = 0; i < 500 && stall.accepted() == before; ++i) std::this_thread::sleep_for(2ms);
        Counter closed;
        int closeRc = 1;
        if (onFrameThread) {
            auto timer = ITimerHandleInterface::Create(
                [&](std::shared_ptr<ITimerHandleInterface>, void*) {
                    closeRc = handle->Close();
                    closed.Add();
                },
                nullptr, 0, 0, nullptr);
            ASSERT_EQ(run.frame->AddTimer(timer, false, nullptr, nullptr), 0);
            ASSERT_TRUE(closed.WaitFor(1));
            run.frame->DelTimer(timer, false, nullptr, nullptr);
        } else {
            closeRc = handle->Close();
        }
        EXPECT_EQ(closeRc, 0);
        Counter removed;
        int delRc = 1;
        ASSERT_EQ(run.frame->DelHttpReq(handle, false,
                                        [&](std::shared_ptr<IHttpHandleInterface>, void*, int rc) {
                                            delRc = rc;
                                            removed.Add();
                                        },
                                        nullptr),
                  0);
        ASSERT_TRUE(removed.WaitFor(1));
        EXPECT_EQ(delRc, 0);
        EXPECT_EQ(notic->results.count(), 0);
    }
}

TEST_F(HandleTest, CloseWhileConnectingLeavesTheLoopRunning) {
    // libcurl closes a socket still connecting by itself and only then says it is done with
    // it: the frame must not watch that descriptor again.
    testsupport::PendingConnectServer pending;
    auto notic = std::make_shared<ResultNotic>();
    auto handle = IHttpHandleInterface::Create();
    ASSERT_EQ(handle->Init(pending.Url().c_str(), nullptr, kHttpGet, notic, 0, 0, nullptr), 0);
    ASSERT_EQ(run.frame->AddHttpReq(handle, false, nullptr, nullptr), 0);
    for (int i = 0; i < 2500 && !pending.HasPendingConnect(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(pending.HasPendingConnect()) << "the connect is waiting for an answer";
    EXPECT_EQ(handle->Close(), 0);
    Counter removed;
    ASSERT_EQ(run.frame->DelHttpReq(
                  handle, false, [&](std::shared_ptr<IHttpHandleInterface>, void*, int) { removed.Add(); }, nullptr),
              0);
    ASSERT_TRUE(removed.WaitFor(1));
    EXPECT_EQ(notic->results.count(), 0);

    // The loop goes on serving: a later transfer completes.
    auto next = std::make_shared<ResultNotic>();
    auto again = IHttpHandleInterface::Create();
    ASSERT_EQ(again->Init(server.Url("/text/alive").c_str(), nullptr, kHttpGet, next, 2000, 5000, nullptr), 0);
    EXPECT_EQ(Run(again, next)->body, "alive");
}

TEST_F(HandleTest, TlsIsVerifiedWhateverTheCaPath) {
    testsupport::HttpServer tls(testsupport::HttpServer::Scheme::kHttps);
    tls.server().Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    tls.Start();
    const auto& pki = testsupport::TestPki::Get();
    const std::string ca = pki.ca_file.string(), other = pki.other_ca_file.string();
    const std::string caDir = HashedCaDir(pki.ca_file, "fetchline_cadir_");
    const std::string otherDir = HashedCaDir(pki.other_ca_file, "fetchline_otherdir_");
    struct Case {
        const char* name;
        std::function<int(IHttpHandleInterface&)> setup;
        int result;
    } cases[] = {
        {"test CA", [&](IHttpHandleInterface& h) { return h.SetSslVerify(ca.c_str()); }, kHttpResultDone},
        {"unrelated CA", [&](IHttpHandleInterface& h) { return h.SetSslVerify(other.c_str()); }, kHttpResultFailed},
        {"test CA directory", [&](IHttpHandleInterface& h) { return h.SetSslVerify(caDir.c_str()); }, kHttpResultDone},
        {"unrelated CA directory", [&](IHttpHandleInterface& h) { return h.SetSslVerify(otherDir.c_str()); },
         kHttpResultFailed},
        {"system store", [](IHttpHandleInterface& h) { return h.SetSslVerify(nullptr); }, kHttpResultFailed},
        {"libcurl default", [](IHttpHandleInterface&) { return 0; }, kHttpResultFailed},
        {"path, then system store",
         [&](IHttpHandleInterface& h) { return h.SetSslVerify(ca.c_str()) | h.SetSslVerify(nullptr); },
         kHttpResultFailed},
        {"test-only switch",
         [](IHttpHandleInterface& h) { return dynamic_cast<CHttpHandle&>(h).DisableTlsVerifyForTesting(); },
         kHttpResultDone},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto handle = IHttpHandleInterface::Create();
        auto notic = std::make_shared<ResultNotic>();
        ASSERT_EQ(handle->Init(tls.Url("/hi").c_str(), nullptr, kHttpGet, notic, 2000, 5000, nullptr), 0);
        ASSERT_EQ(c.setup(*handle), 0);
        Run(handle, notic);
        EXPECT_EQ(notic->result, c.result);
        EXPECT_EQ(notic->body, c.result == kHttpResultDone ? "hi" : "");
    }
    // The frame's kept-alive connection would hold the server's shutdown.
    EXPECT_EQ(run.frame->Stop(false), 0);
    std::filesystem::remove_all(caDir);
    std::filesystem::remove_all(otherDir);
}

TEST(HandleCalls, StateMethodAndArgumentChecks) {
    auto handle = IHttpHandleInterface::Create();
    // Before Init: every setter refuses, the response code is -1.
    EXPECT_EQ(handle->SetVerbose(), -1);
    EXPECT_EQ(handle->SetSslVerify(nullptr), -1);
    EXPECT_EQ(handle->SetHeaders({"X: 1"}), -1);
    EXPECT_EQ(handle->GetResponseCode(), -1);
    EXPECT_EQ(handle->Close(), -1);
    EXPECT_EQ(handle->Init(nullptr, nullptr, kHttpGet, nullptr, 0, 0, nullptr), -1);

    struct Case {
        int method;
        int post, read, ws;
    } cases[] = {
        {kHttpGet, -1, -1, -1},
        {kHttpPost, 0, -1, -1},
        {kHttpUpload, -1, 0, -1},
        {kHttpWebSocket, -1, -1, -1},  // ws: added to no frame yet
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto h = IHttpHandleInterface::Create();
        ASSERT_EQ(h->Init("http://127.0.0.1:1/", "x", c.method, nullptr, 0, 0, nullptr), 0);
        EXPECT_EQ(h->Init("http://127.0.0.1:1/", "x", c.method, nullptr, 0, 0, nullptr), -1) << "second Init";
        EXPECT_EQ(h->GetResponseCode(), 0) << "no answer yet";
        EXPECT_EQ(h->SetPostFields("{}"), c.post);
        EXPECT_EQ(h->SetReadFunction(10), c.read);
        size_t sent = 0;
        EXPECT_EQ(h->SendWSData(std::make_shared<std::vector<uint8_t>>(3), kWsText, &sent), c.ws);
        EXPECT_EQ(h->SetHeaders({}), -1) << "no header at all";
        EXPECT_EQ(h->SetVerbose(), 0);
        EXPECT_EQ(h->SetProgress(true), 0);
        EXPECT_EQ(h->SetProgress(false), 0);
        // Never added: removing it through any frame only cleans it up.
        auto frame = IFetchline::Create();
        auto notic = std::make_shared<FrameNotic>();
        ASSERT_EQ(frame->Init(notic, nullptr), 0);
        ASSERT_EQ(frame->Start(true), 0);
        Counter removed;
        frame->DelHttpReq(h, false, [&](std::shared_ptr<IHttpHandleInterface>, void*, int) { removed.Add(); },
                          nullptr);
        ASSERT_TRUE(removed.WaitFor(1));
        EXPECT_EQ(frame->Stop(false), 0);
        EXPECT_EQ(h->GetResponseCode(), -1);
    }
    auto post = IHttpHandleInterface::Create();
    ASSERT_EQ(post->Init("http://127.0.0.1:1/", nullptr, kHttpPost, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(post->SetPostFields(nullptr), -1);
    // Dropped while ready without a frame: the destructor cannot run while the self
    // reference lives, so clean it up through a frame.
    auto frame = IFetchline::Create();
    ASSERT_EQ(frame->Init(std::make_shared<FrameNotic>(), nullptr), 0);
    ASSERT_EQ(frame->Start(true), 0);
    Counter removed;
    frame->DelHttpReq(post, true, [&](std::shared_ptr<IHttpHandleInterface>, void*, int) { removed.Add(); },
                      nullptr);
    ASSERT_TRUE(removed.WaitFor(1));
    EXPECT_EQ(frame->Stop(false), 0);
}

}  // namespace
}  // namespace fetchline::test
