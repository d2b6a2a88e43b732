#pragma once

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One synchronous HTTP(S) transfer: one URL, one method, optional header lines and body,
// the whole response kept in memory, and a completion function that receives the finished
// transfer. The transfer runs on the thread that calls Perform and is used exactly once.
//
// Typical use:
//   auto request = CurlRequest::Create(
//       [](std::unique_ptr<CurlRequest> done) {
//           if (done->responseStatus() == 200) Use(done->GetBody());
//       },  // `done` is destroyed here unless the completion moves it elsewhere
//       url, "POST");
//   request->AddHeader("Content-Type: application/json");
//   request->SetBody(json);
//   CurlRequest::Perform(std::move(request));  // returns after the completion returned
//
// Only http and https are fetched, also on redirects; redirects are followed up to a
// maximum count; a custom Authorization header is sent to the first host and port only,
// never to another one a redirect leads to; the server's certificate and name are always
// verified. Nothing here logs headers or bodies.
class CurlRequest {
public:
    // Receives the transfer and owns it from then on.
    using Completion = std::function<void(std::unique_ptr<CurlRequest>)>;

    // Process-wide settings, taken by each transfer when it is opened.
    struct Settings {
        std::chrono::milliseconds connect_timeout{10'000};
        std::chrono::milliseconds total_timeout{30'000};
        long max_redirects = 10;
        // Certificates of the authorities to trust, in PEM; empty: the system's store.
        std::filesystem::path ca_file;
    };
    static Settings GetSettings();
    static void SetSettings(Settings settings);

    // Any thread: while aborted, running transfers end at once (woken from their wait, not
    // at the next time-out) and transfers started meanwhile end before connecting, both with
    // CURLE_ABORTED_BY_CALLBACK. Shut-down aborts so that no worker it joins is held by a
    // service that does not answer; it lifts the switch once the workers are gone.
    static void SetAborted(bool aborted);

    // Allocates a transfer and opens it. Always returns a transfer; when libcurl could not
    // give it a handle, Perform reports the failure through the completion.
    static std::unique_ptr<CurlRequest> Create(Completion completion, std::string url,
                                               std::string_view method);

    CurlRequest();
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // Method texts, exact and case-sensitive: "POST", "PUT", "DELETE"; anything else is a
    // GET. A transfer opened again forgets everything of the previous opening. Returns
    // false when libcurl could not create its handle.
    bool Open(Completion completion, std::string url, std::string_view method);

    // Appends one whole header line ("Name: value"), sent in the order added. A line with
    // a line break or a zero byte, which could smuggle in further headers, is refused.
    bool AddHeader(std::string_view line);

    // Sets the request body (a copy of the bytes), sent with the opened method. An empty
    // body changes nothing: a POST without a body sends an empty one.
    void SetBody(std::string_view body);

    // Runs the transfer to its end, then hands it to its completion function. Returns once
    // the completion has returned; without a completion the transfer is destroyed. A
    // transfer that has already run is not run again and its completion is not called again.
    static void Perform(std::unique_ptr<CurlRequest> request);

    const std::string& url() const { return url_; }
    // The HTTP status of the final response; 0 when the transfer did not complete (no
    // response, a time-out, a TLS failure, a refused redirect, a body cut short).
    int responseStatus() const { return response_status_; }
    // libcurl's result of the run: CURLE_OK when it completed, CURLE_FAILED_INIT before
    // it ran or when it could not start; CURLE_ABORTED_BY_CALLBACK when SetAborted ended it.
    CURLcode result() const { return result_; }
    // The response body (empty when nothing was received).
    const std::string& GetBody() const { return response_body_; }

private:
    enum class Method { kGet, kPost, kPut, kDelete };

    bool Init();
    void Run();
    CURLcode PerformAbortable();
    void Release();
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);

    std::string url_;
    Completion completion_;
    CURL* easy_ = nullptr;
    Method method_ = Method::kGet;
    std::vector<std::string> header_lines_;
    std::string request_body_;
    int response_status_ = 0;
    CURLcode result_ = CURLE_FAILED_INIT;
    std::string response_body_;
};
