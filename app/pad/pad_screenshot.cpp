#include "pad/pad_screenshot.h"

#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/util/image_png.h"
#include "core/net/json_parse.h"
#include "core/model/pad_info.h"
#include "core/threads/thread_id.h"
#include "core/net/json_fields.h"
#include "os/folder_opener.h"
#include "ui/base/task_threads.h"

namespace {

constexpr std::int64_t kInfoDelayUs = 2000000;

std::mutex& HooksMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<os::FolderOpener>& OpenerSlot() {
    static std::shared_ptr<os::FolderOpener> opener;
    return opener;
}
std::function<PadScreenshot::Stamp()>& ClockSlot() {
    static std::function<PadScreenshot::Stamp()> clock;
    return clock;
}

PadScreenshot::Stamp LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    PadScreenshot::Stamp stamp;
    // Zeros when the conversion fails.
    if (localtime_r(&seconds, &stamp.local) == nullptr) return PadScreenshot::Stamp{};
    stamp.milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return stamp;
}

// The first element of the reply's "data" array, or null.
const Json::Value* FirstData(const Json::Value& reply) {
    const Json::Value& data = JsonMember(reply, "data");
    if (!data.isArray() || data.empty()) return nullptr;
    return &data[0];
}

std::string TextOf(const Json::Value& item, const char* key) {
    const Json::Value& v = item[key];
    return v.isString() ? v.asString() : std::string();
}

}  // namespace

PadScreenshot::PadScreenshot(std::string instanceCode, int supplierKind, std::weak_ptr<nbase::WeakFlag> alive)
    : instanceCode_(std::move(instanceCode)), supplierKind_(supplierKind), alive_(std::move(alive)) {}

int PadScreenshot::QualityOf(int supplierKind) {
    switch (supplierKind) {
        case kSupplierIntelligent: return 0;
        case kSupplierHuoshan: return 100;
        default: return 1;  // baidu's value, and huawei's, which is not given its own
    }
}

std::string PadScreenshot::FileStem(const Stamp& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%d", s.local.tm_year + 1900, s.local.tm_mon + 1,
                  s.local.tm_mday, s.local.tm_hour, s.local.tm_min, s.local.tm_sec, s.milliseconds);
    return text;
}

void PadScreenshot::Request() {
    Json::Value body(Json::objectValue);
    body["instanceCodes"].append(instanceCode_);
    body["quality"] = QualityOf(supplierKind_);
    if (supplierKind_ == kSupplierIntelligent) body["pictureQuality"] = 100;
    auto self = shared_from_this();
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/admin/app/instance/hsOrBdScreenshot",
        [self](const Json::Value& reply) { self->OnScreenshotReply(reply); }, "POST", CompactJson(body),
        kThreadMisc);
}

void PadScreenshot::OnScreenshotReply(const Json::Value& reply) {
    if (WindowGone()) return;
    std::string taskId;
    if (const Json::Value* first = FirstData(reply)) {
        const std::string url = TextOf(*first, "url");
        if (!url.empty()) {
            DownloadScreenshot(url);
            return;
        }
        taskId = TextOf(*first, "taskId");
    }
    // The picture is not ready yet: ask once more after 2 s.
    auto self = shared_from_this();
    nbase::TaskThreads::PostAfter(
        kThreadTimer,
        [self, taskId] {
            if (!self->WindowGone()) self->RequestScreenshotInfo(taskId);
        },
        kInfoDelayUs);
}

void PadScreenshot::RequestScreenshotInfo(const std::string& taskId) {
    Json::Value item(Json::objectValue);
    item["instanceCode"] = instanceCode_;
    item["taskId"] = taskId;
    Json::Value body(Json::arrayValue);
    body.append(item);
    auto self = shared_from_this();
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/admin/app/instance/hsOrBdScreenshot-info",
        [self](const Json::Value& reply) { self->OnScreenshotInfoReply(reply); }, "POST", CompactJson(body),
        kThreadMisc);
}

void PadScreenshot::OnScreenshotInfoReply(const Json::Value& reply) {
    if (WindowGone()) return;
    const Json::Value* first = FirstData(reply);
    if (first == nullptr) return;
    const std::string url = TextOf(*first, "url");
    // No further poll: a picture not ready by now is not fetched.
    if (!url.empty()) DownloadScreenshot(url);
}

void PadScreenshot::DownloadScreenshot(const std::string& url) {
    std::function<Stamp()> clock;
    {
        std::lock_guard lock(HooksMutex());
        clock = ClockSlot();
    }
    const std::string stem = FileStem(clock ? clock() : LocalNow());
    const std::filesystem::path folder = ConfigManager::GetInstance().GetScreenshotDir();
    const std::filesystem::path png = folder / (stem + ".png");
    const std::filesystem::path tmp = folder / (stem + ".tmp");
    const int kind = supplierKind_;
    // A picture of any other format comes through a temporary file of its own.
    const std::filesystem::path target = kind == kSupplierHuoshan ? tmp : png;
    HttpClient::GetInstance().DownloadUrlToFile(url, target, [target, png, kind](const std::string&) {
        OnScreenshotDownloaded(target, png, kind);
    });
}

void PadScreenshot::OnScreenshotDownloaded(const std::filesystem::path& downloaded, const std::filesystem::path& png,
                                           int supplierKind) {
    // The temporary picture stays beside the PNG; a failed conversion leaves no PNG and
    // shows nothing.
    if (supplierKind == kSupplierHuoshan && !ConvertImageToPng(downloaded, png)) return;
    std::shared_ptr<os::FolderOpener> opener;
    {
        std::lock_guard lock(HooksMutex());
        if (!OpenerSlot()) OpenerSlot() = os::CreateDesktopFolderOpener();
        opener = OpenerSlot();
    }
    opener->Open(std::filesystem::absolute(png.parent_path()));
}

void PadScreenshot::SetFolderOpener(std::shared_ptr<os::FolderOpener> opener) {
    std::lock_guard lock(HooksMutex());
    OpenerSlot() = std::move(opener);
}

void PadScreenshot::SetClockForTesting(std::function<Stamp()> clock) {
    std::lock_guard lock(HooksMutex());
    ClockSlot() = std::move(clock);
}
