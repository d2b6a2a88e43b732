#include <curl/curl.h>

#include "fetchline_log.h"
#include "http_frame.h"

namespace fetchline {
namespace {

// libcurl's process-wide set-up, done when the library is loaded and undone when it is
// unloaded. A failure is logged and the library loads all the same: every transfer will
// then fail and say so. libcurl must not be cleaned up under a thread still inside it: a
// frame thread stopped from inside itself, or never stopped, may run on while the process
// exits, and then the set-up is left for the process's end to reclaim.
struct CurlGlobal {
    CurlGlobal() {
        const CURLcode rc = curl_global_init(CURL_GLOBAL_ALL);
        if (rc != CURLE_OK) SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_global_init failed", rc, curl_easy_strerror(rc));
    }
    ~CurlGlobal() {
        if (CHttpFrame::RunningThreads() == 0) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

const CurlGlobal g_curlGlobal;

}  // namespace
}  // namespace fetchline
