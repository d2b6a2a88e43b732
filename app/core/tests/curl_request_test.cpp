#include "core/net/curl_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "testsupport/http_server.h"
#include "testsupport/socket_states.h"
#include "testsupport/test_pki.h"

namespace {

using testsupport::HttpServer;
using testsupport::TestPki;

struct Outcome {
    int status = -1;
    CURLcode result = CURLE_FAILED_INIT;
    std::string body;
    int calls = 0;
};

struct Sent {
    std::string method;
    std::string body;
    httplib::Headers headers;
};

// Everything a handler saw, read by the test thread once the transfer is over.
class Recorder {
public:
    void Record(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.method, req.body, req.headers});
    }
    std::vector<Sent> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    Sent last() const {
        auto all = seen();
        return all.empty() ? Sent{} : all.back();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Sent> seen_;
};

std::optional<std::string> Header(const Sent& sent, const std::string& name) {
    auto it = sent.headers.find(name);
    if (it == sent.headers.end()) return std::nullopt;
    return it->second;
}

Outcome Fetch(const std::string& url, std::string_view method = "GET",
              std::initializer_list<std::string_view> headers = {}, std::string_view body = {}) {
    Outcome out;
    auto request = CurlRequest::Create(
        [&out](std::unique_ptr<CurlRequest> done) {
            ++out.calls;
            out.status = done->responseStatus();
            out.result = done->result();
            out.body = done->GetBody();
        },
        url, method);
    for (auto line : headers) EXPECT_TRUE(request->AddHeader(line)) << line;
    request->SetBody(body);
    CurlRequest::Perform(std::move(request));
    EXPECT_EQ(out.calls, 1);
    return out;
}

class CurlRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loopback traffic must never be routed through a proxy of the environment.
        setenv("no_proxy", "*", 1);
        saved_ = CurlRequest::GetSettings();
    }
    void TearDown() override { CurlRequest::SetSettings(saved_); }

    void SetSettings(auto change) {
        auto s = CurlRequest::GetSettings();
        change(s);
        CurlRequest::SetSettings(s);
    }

private:
    CurlRequest::Settings saved_;
};

TEST_F(CurlRequestTest, ReportsStatusAndBodyOfEveryAnswer) {
    HttpServer server;
    for (int code : {200, 404, 500}) {
        server.server().Get("/" + std::to_string(code), [code](const httplib::Request&, httplib::Response& res) {
            res.status = code;
            res.set_content("answer " + std::to_string(code), "text/plain");
        });
    }
    server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.server().Get("/binary", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("a\0b\0", 4), "application/octet-stream");
    });
    server.Start();

    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"/200", 200, "answer 200"},
        {"/404", 404, "answer 404"},
        {"/500", 500, "answer 500"},
        {"/empty", 200, ""},
        {"/binary", 200, std::string("a\0b\0", 4)},
        {"/nothing-here", 404, ""},
    };
    for (const auto& c : cases) {
        Outcome out = Fetch(server.Url(c.path));
        EXPECT_EQ(out.result, CURLE_OK) << c.path;
        EXPECT_EQ(out.status, c.status) << c.path;
        EXPECT_EQ(out.body, c.body) << c.path;
    }
    // Every transfer gives its connection back: none is left open or half-closed when the
    // server later closes its side.
    EXPECT_EQ(testsupport::OwnConnectionsToPort(server.port(), testsupport::kTcpEstablished), 0);
    EXPECT_EQ(testsupport::OwnConnectionsToPort(server.port(), testsupport::kTcpCloseWait), 0);
}

TEST_F(CurlRequestTest, CollectsLargeBodiesWholeWithAndWithoutLength) {
    std::string big(5 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    HttpServer server;
    server.server().Get("/fixed", [&big](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    // Chunked, in pieces of changing size, some larger than libcurl's own buffer.
    server.server().Get("/chunked", [&big](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&big](size_t offset, httplib::DataSink& sink) {
            if (offset >= big.size()) {
                sink.done();
                return true;
            }
            const size_t piece = std::min(big.size() - offset, 1 + (offset % 100'003) + 70'000);
            return sink.write(big.data() + offset, piece);
        });
    });
    server.Start();
    for (const char* path : {"/fixed", "/chunked"}) {
        Outcome out = Fetch(server.Url(path));
        EXPECT_EQ(out.status, 200) << path;
        EXPECT_EQ(out.body.size(), big.size()) << path;
        EXPECT_TRUE(out.body == big) << path;
    }
}

TEST_F(CurlRequestTest, SendsMethodBodyAndHeadersAsGiven) {
    Recorder recorder;
    HttpServer server;
    auto record = [&recorder](const httplib::Request& req, httplib::Response& res) {
        recorder.Record(req);
        res.set_content("ok", "text/plain");
    };
    server.server().Get("/echo", record);
    server.server().Post("/echo", record);
    server.server().Put("/echo", record);
    server.server().Delete("/echo", record);
    server.Start();

    const std::string binary("{\"a\":1}\0tail", 12);
    struct Case {
        std::string_view method;
        std::string body;
        std::string sent_method;
        std::optional<std::string> content_length;
        std::string received_body;  // the test server does not read the body of a GET
    };
    const Case cases[] = {
        {"POST", binary, "POST", "12", binary},
        {"POST", "", "POST", "0", ""},          // no body still sends an empty one
        {"post", "", "GET", std::nullopt, ""},  // method texts are case-sensitive
        {"GET", "", "GET", std::nullopt, ""},
        {"GET", "q=1", "GET", "3", ""},         // a body does not turn a GET into a POST
        {"PUT", "put body", "PUT", "8", "put body"},
        {"DELETE", "", "DELETE", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        Outcome out = Fetch(server.Url("/echo"), c.method,
                            {"Authorization: token-1", "appSource: 1", "Content-Type: application/json"}, c.body);
        ASSERT_EQ(out.status, 200) << c.method;
        Sent sent = recorder.last();
        EXPECT_EQ(sent.method, c.sent_method) << c.method;
        EXPECT_EQ(sent.body, c.received_body) << c.method;
        EXPECT_EQ(Header(sent, "Content-Length"), c.content_length) << c.method << " " << c.body;
        EXPECT_EQ(Header(sent, "Authorization"), "token-1");
        EXPECT_EQ(Header(sent, "appSource"), "1");
        EXPECT_EQ(Header(sent, "User-Agent"), "libcurl");
        EXPECT_EQ(sent.headers.count("Content-Type"), 1u);
        EXPECT_EQ(Header(sent, "Content-Type"), "application/json");
    }
}

TEST_F(CurlRequestTest, RefusesHeaderLinesThatWouldAddFurtherHeaders) {
    Recorder recorder;
    HttpServer server;
    server.server().Get("/echo", [&recorder](const httplib::Request& req, httplib::Response&) { recorder.Record(req); });
    server.Start();

    auto request = CurlRequest::Create(nullptr, server.Url("/echo"), "GET");
    EXPECT_FALSE(request->AddHeader("X-Token: a\r\nX-Injected: 1"));
    EXPECT_FALSE(request->AddHeader("X-Token: a\nX-Injected: 1"));
    EXPECT_FALSE(request->AddHeader(std::string_view("X-Token: a\0X-Injected: 1", 24)));
    EXPECT_TRUE(request->AddHeader("X-Token: b"));
    CurlRequest::Perform(std::move(request));

    Sent sent = recorder.last();
    EXPECT_EQ(Header(sent, "X-Token"), "b");
    EXPECT_EQ(sent.headers.count("X-Token"), 1u);
    EXPECT_EQ(sent.headers.count("X-Injected"), 0u);
}

TEST_F(CurlRequestTest, FollowsRedirectsOnTheSameHostWithAuthorizationAndCookies) {
    Recorder recorder;
    HttpServer server;
    server.server().Get("/start", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "session=abc; Path=/");
        res.set_redirect("/final", 302);
    });
    server.server().Get("/final", [&recorder](const httplib::Request& req, httplib::Response& res) {
        recorder.Record(req);
        res.status = 201;
        res.set_content("arrived", "text/plain");
    });
    server.Start();

    Outcome out = Fetch(server.Url("/start"), "GET", {"Authorization: secret"});
    EXPECT_EQ(out.result, CURLE_OK);
    EXPECT_EQ(out.status, 201);
    EXPECT_EQ(out.body, "arrived");
    Sent sent = recorder.last();
    EXPECT_EQ(Header(sent, "Authorization"), "secret");
    EXPECT_EQ(Header(sent, "Cookie"), "session=abc");

    // Cookies live only as long as their transfer.
    Outcome again = Fetch(server.Url("/final"));
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(Header(recorder.last(), "Cookie"), std::nullopt);
}

TEST_F(CurlRequestTest, NeverSendsAuthorizationToAnotherHostOrPort) {
    Recorder recorder;
    auto landing = [&recorder](const httplib::Request& req, httplib::Response& res) {
        recorder.Record(req);
        res.set_content("landed", "text/plain");
    };
    HttpServer other;
    other.server().Get("/landing", landing);
    other.Start();
    HttpServer first;
    first.server().Get("/landing", landing);
    // Same address, another port.
    first.server().Get("/to-port", [&other](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.Url("/landing"), 302);
    });
    // Same server and port under another host name.
    first.server().Get("/to-name", [&first](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://localhost:" + std::to_string(first.port()) + "/landing", 301);
    });
    first.Start();

    for (const char* path : {"/to-port", "/to-name"}) {
        Outcome out = Fetch(first.Url(path), "GET", {"Authorization: secret", "appSource: 1"});
        EXPECT_EQ(out.status, 200) << path;
        EXPECT_EQ(out.body, "landed") << path;
        Sent sent = recorder.last();
        EXPECT_EQ(Header(sent, "Authorization"), std::nullopt) << path;
        EXPECT_EQ(Header(sent, "appSource"), "1") << path;
    }
    EXPECT_EQ(recorder.seen().size(), 2u);
}

TEST_F(CurlRequestTest, RefusesOtherSchemesAndEndlessRedirects) {
    SetSettings([](CurlRequest::Settings& s) { s.max_redirects = 3; });
    HttpServer server;
    server.server().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd", 302);
    });
    server.server().Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("ftp://127.0.0.1:1/x", 302);
    });
    // /hop/N redirects N times before it answers.
    server.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0) {
            res.set_content("done", "text/plain");
        } else {
            res.set_redirect("/hop/" + std::to_string(left - 1), 302);
        }
    });
    server.Start();

    struct Case {
        std::string url;
        CURLcode result;
        int status;
    };
    const Case cases[] = {
        {server.Url("/to-file"), CURLE_UNSUPPORTED_PROTOCOL, 0},
        {server.Url("/to-ftp"), CURLE_UNSUPPORTED_PROTOCOL, 0},
        {"file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL, 0},
        {server.Url("/hop/3"), CURLE_OK, 200},
        {server.Url("/hop/4"), CURLE_TOO_MANY_REDIRECTS, 0},
    };
    for (const auto& c : cases) {
        Outcome out = Fetch(c.url);
        EXPECT_EQ(out.result, c.result) << c.url;
        EXPECT_EQ(out.status, c.status) << c.url;
        EXPECT_EQ(out.body.find("root:"), std::string::npos) << c.url;
    }
}

TEST_F(CurlRequestTest, VerifiesTheServerCertificate) {
    HttpServer server(HttpServer::Scheme::kHttps);
    server.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("private", "text/plain");
    });
    server.Start();
    const TestPki& pki = TestPki::Get();

    // The other CA carries the same name as the right one, so OpenSSL may report a bad
    // signature (a handshake error) instead of an unknown issuer; both are refusals.
    struct Case {
        std::filesystem::path ca_file;
        std::vector<CURLcode> results;
        int status;
        std::string body;
    };
    const std::vector<CURLcode> refused = {CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_CONNECT_ERROR};
    const Case cases[] = {
        {pki.ca_file, {CURLE_OK}, 200, "private"},
        {pki.other_ca_file, refused, 0, ""},
        {{}, refused, 0, ""},  // the system's store does not know the test CA
    };
    for (const auto& c : cases) {
        SetSettings([&c](CurlRequest::Settings& s) { s.ca_file = c.ca_file; });
        Outcome out = Fetch(server.Url("/secure"));
        EXPECT_NE(std::find(c.results.begin(), c.results.end(), out.result), c.results.end())
            << c.ca_file << ": " << curl_easy_strerror(out.result);
        EXPECT_EQ(out.status, c.status) << c.ca_file;
        EXPECT_EQ(out.body, c.body) << c.ca_file;
    }
}

TEST_F(CurlRequestTest, FailsWithoutStatusWhenNoCompleteAnswerCame) {
    SetSettings([](CurlRequest::Settings& s) {
        s.connect_timeout = std::chrono::milliseconds(300);
        s.total_timeout = std::chrono::milliseconds(300);
    });

    Outcome refused = Fetch("http://127.0.0.1:" + std::to_string(testsupport::RefusedPort()) + "/");
    EXPECT_EQ(refused.result, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(refused.status, 0);

    testsupport::StallServer stall;
    const auto start = std::chrono::steady_clock::now();
    Outcome stalled = Fetch(stall.Url("/"));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(stalled.result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(stalled.status, 0);
    EXPECT_EQ(stall.accepted(), 1);
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(3));

    // A 200 whose body is cut short must not pass for a good answer.
    HttpServer server;
    server.server().Get("/short", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("partial", 7);
            return false;
        });
    });
    server.Start();
    Outcome cut = Fetch(server.Url("/short"));
    EXPECT_NE(cut.result, CURLE_OK);
    EXPECT_EQ(cut.status, 0);
}

TEST_F(CurlRequestTest, CompletionOwnsTheFinishedTransfer) {
    std::atomic<int> hits{0};
    HttpServer server;
    server.server().Get("/count", [&hits](const httplib::Request&, httplib::Response& res) {
        res.set_content("hit " + std::to_string(++hits), "text/plain");
    });
    server.Start();

    // The completion runs once, on the performing thread, before Perform returns, and gets
    // the very transfer that was created; it may keep it.
    std::unique_ptr<CurlRequest> kept;
    int calls = 0;
    const auto caller = std::this_thread::get_id();
    auto request = CurlRequest::Create(
        [&](std::unique_ptr<CurlRequest> done) {
            ++calls;
            EXPECT_EQ(std::this_thread::get_id(), caller);
            kept = std::move(done);
        },
        server.Url("/count"), "GET");
    CurlRequest* const created = request.get();
    CurlRequest::Perform(std::move(request));
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(kept.get(), created);
    EXPECT_EQ(kept->responseStatus(), 200);
    EXPECT_EQ(kept->GetBody(), "hit 1");
    EXPECT_EQ(kept->url(), server.Url("/count"));

    // A finished transfer is not run again and its completion is not called again.
    CurlRequest::Perform(std::move(kept));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hits.load(), 1);

    // Without a completion the transfer still runs and is then destroyed; one that is
    // never performed sends nothing.
    CurlRequest::Perform(CurlRequest::Create(nullptr, server.Url("/count"), "GET"));
    EXPECT_EQ(hits.load(), 2);
    CurlRequest::Create(nullptr, server.Url("/count"), "GET").reset();
    EXPECT_EQ(hits.load(), 2);
}

}  // namespace

TEST_F(CurlRequestTest, AbortEndsStalledTransfersAtOnceUntilLifted) {
    // Long time-outs: only the abort can end the stalled transfers within the test's bounds.
    SetSettings([](CurlRequest::Settings& s) {
        s.connect_timeout = std::chrono::seconds(30);
        s.total_timeout = std::chrono::seconds(30);
    });
    testsupport::StallServer stall;
    std::vector<Outcome> stalled(2);
    std::vector<std::thread> threads;
    for (Outcome& out : stalled) threads.emplace_back([&out, &stall] { out = Fetch(stall.Url("/")); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stall.accepted() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(stall.accepted(), 2);

    const auto start = std::chrono::steady_clock::now();
    CurlRequest::SetAborted(true);
    for (std::thread& t : threads) t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    for (const Outcome& out : stalled) {
        EXPECT_EQ(out.result, CURLE_ABORTED_BY_CALLBACK);
        EXPECT_EQ(out.status, 0);
    }

    // Started while aborted: ends before it connects.
    HttpServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.Start();
    Outcome late = Fetch(server.Url("/"));
    EXPECT_EQ(late.result, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(stall.accepted(), 2);

    CurlRequest::SetAborted(false);
    Outcome after = Fetch(server.Url("/"));
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, "ok");
}
