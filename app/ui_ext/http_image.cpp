#include "ui_ext/http_image.h"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/net/curl_request.h"
#include "core/util/core_log.h"
#include "core/util/digest.h"
#include "core/threads/thread_id.h"
#include "core/util/util_string.h"
#include "ui/base/task_threads.h"
#include "ui/core/window_builder.h"

namespace fs = std::filesystem;

namespace ui {

namespace {

// Picks the image thread of each download; read and increased on the UI thread only.
uint64_t g_download_count = 0;

// The extension of the address's last path segment, lower-case, when it is 1 to 8 ASCII
// letters and digits; empty otherwise (nothing of an outside name reaches the file system).
std::string SafeExtension(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    const std::string name = UrlDecode(path.substr(slash + 1));
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 8) return {};
    for (char& c : ext) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return {};
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

bool IsUsableFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    return in.peek() != std::ifstream::traits_type::eof();
}

// Writes the picture beside its cache file under a name of its own, then moves it in
// place, so a reader never sees a half-written picture and two downloads of one address
// never write into each other.
bool StorePicture(const fs::path& cache_file, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(cache_file.parent_path(), ec);
    static std::atomic<uint64_t> sequence{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path temp = cache_file.string() + "." + std::to_string(random()) + "-" + std::to_string(++sequence) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, cache_file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

HttpImage::HttpImage() = default;

HttpImage::~HttpImage() = default;

void HttpImage::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"url") SetImageUrl(value);
    else Control::ApplyAttribute(name, value);
}

fs::path HttpImage::CacheFileFor(const std::wstring& url) {
    const std::string utf8 = WideToUtf8(url);
    std::string name = GetStringMd5(utf8);
    const std::string ext = SafeExtension(utf8);
    if (!ext.empty()) name += "." + ext;
    const fs::path folder = ConfigManager::GetInstance().GetCacheDir();
    // Without a data folder there is no cache: a relative name would land in whatever the
    // working folder is.
    if (folder.empty()) return {};
    return folder / name;
}

void HttpImage::SetImageUrl(const std::wstring& url) {
    if (url == url_) return;
    url_ = url;
    if (url.find(L"http") == std::wstring::npos) {
        SetBkImage(url);
        return;
    }
    const fs::path file = CacheFileFor(url);
    if (file.empty()) return;
    if (IsUsableFile(file)) {
        SetBkImage(file.wstring());
        return;
    }
    DownloadImage(file);
}

void HttpImage::DownloadImage(const fs::path& cache_file) {
    const int thread = g_download_count % 2 == 0 ? kThreadHttpImage1 : kThreadHttpImage2;
    ++g_download_count;
    const std::wstring url = url_;
    std::weak_ptr<nbase::WeakFlag> alive = nbase::SupportWeakCallback::GetWeakFlag();
    // The image thread only carries `self` back to the UI thread, where the flag tells
    // whether the control still exists.
    HttpImage* self = this;
    nbase::TaskThreads::Post(thread, [self, alive, url, cache_file] {
        if (alive.expired()) return;
        auto request = CurlRequest::Create(
            [self, alive, url, cache_file](std::unique_ptr<CurlRequest> done) {
                if (alive.expired()) return;
                // A failed download, or one that brought nothing, leaves the control as it is;
                // the log says why (the address without its query, which may carry a signature).
                const std::string where = WideToUtf8(url.substr(0, url.find_first_of(L"?#")));
                if (done->responseStatus() != 200 || done->GetBody().empty()) {
                    CoreLog(kCoreLogWarning, "picture %s not shown: HTTP %d, transfer result %d, %zu bytes",
                            where.c_str(), done->responseStatus(), static_cast<int>(done->result()),
                            done->GetBody().size());
                    return;
                }
                // A picture that could not be stored is not shown: the control keeps its own.
                if (!StorePicture(cache_file, done->GetBody())) {
                    CoreLog(kCoreLogWarning, "picture %s not shown: the cache file cannot be written", where.c_str());
                    return;
                }
                nbase::TaskThreads::Post(kThreadUI, [self, alive, url, cache_file] {
                    if (alive.expired()) return;
                    // The control shows another address by now: this picture is stale.
                    if (self->url_ != url) return;
                    self->SetBkImage(cache_file.wstring());
                });
            },
            WideToUtf8(url), "GET");
        CurlRequest::Perform(std::move(request));
    });
}

void RegisterHttpImageControl() {
    WindowBuilder::RegisterControl(L"HttpImage", [] { return new HttpImage(); });
}

}  // namespace ui
