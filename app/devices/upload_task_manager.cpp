#include "devices/upload_task_manager.h"

#include <json/value.h>

#include <chrono>
#include <cstdio>
#include <cwctype>
#include <locale>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/util/core_log.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/net/json_fields.h"
#include "ui/base/task_threads.h"

namespace {

// Task ids for the life of the process: from 1, never 0.
int NextTaskId() {
    static std::atomic<int> counter{0};
    int id = ++counter;
    if (id == 0) id = ++counter;
    return id;
}

std::string UtcDate() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day ymd{today};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

bool IsKeyCharacter(wchar_t c) {
    if (c == L'_' || c == L'-' || c == L'.') return true;
    if (c < 0x80) return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    // Letters and digits of other scripts, as the UTF-8 character tables classify them.
    static const std::locale utf8 = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::isalnum(c, utf8);
}

std::string KeyPart(std::string_view text) {
    std::wstring wide = Utf8ToWide(text);
    for (wchar_t& c : wide) {
        if (!IsKeyCharacter(c)) c = L'_';
    }
    return WideToUtf8(wide);
}

// Whether the signed-in user is the one who queued the task.
bool OwnerSignedIn(const UploadInfo& task) {
    const UserRecord user = ConfigManager::GetInstance().GetUserRecord();
    return !user.token.empty() && user.id == task.ownerUserId;
}

// The few words a failed transfer's row shows.
std::wstring TransferFailureText(const objstore::Error& error) {
    if (error.code == "FileUnreadable") return L"文件无法读取";
    if (error.code == "NetworkError") return L"网络错误";
    if (error.code == "RequestCancelled") return L"已取消";
    if (error.code == "NoCredentials" || error.httpStatus == 403) return L"存储凭证无效";
    return L"存储服务错误";
}

Json::Value TargetCodes(const std::string& instanceCode) {
    Json::Value codes(Json::arrayValue);
    if (!instanceCode.empty()) {
        codes.append(instanceCode);
        return codes;
    }
    const UserData& data = UserData::GetInstance();
    for (const std::string& code : data.orderedCodes) {
        auto pad = data.padInfos.find(code);
        if (pad != data.padInfos.end() && pad->second && pad->second->ticked) codes.append(code);
    }
    return codes.empty() ? Json::Value() : codes;
}

}  // namespace

std::string UploadObjectKey(std::string_view date, std::string_view label, std::string_view md5, std::string_view ext) {
    std::string key = "files/apk/" + std::string(date) + "/pc_upload_";
    if (!label.empty()) key += KeyPart(label) + "_";
    key += std::string(md5) + "." + KeyPart(ext);
    return key;
}

UploadTaskManager& UploadTaskManager::GetInstance() {
    static UploadTaskManager* manager = new UploadTaskManager();  // kept until the process ends
    return *manager;
}

void UploadTaskManager::AddTasks(const std::vector<Task>& tasks) {
    const std::int64_t owner = ConfigManager::GetInstance().GetUserRecord().id;
    for (const Task& task : tasks) {
        if (!task) continue;
        task->taskId = NextTaskId();
        task->ownerUserId = owner;
        pending_.push_back(task);
    }
    if (busy_) return;
    busy_ = true;
    ProcessNext();
}

void UploadTaskManager::ResetForTesting() {
    guard_.Cancel();
    tasks_.clear();
    pending_.clear();
    current_ = -1;
    busy_ = false;
}

void UploadTaskManager::ProcessNext() {
    tasks_.insert(tasks_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (current_ + 1 >= static_cast<int>(tasks_.size())) {
        busy_ = false;
        return;
    }
    const Task task = tasks_[++current_];
    task->state = UploadInfo::kUploading;
    Notify(task);
    CheckFileMd5(task);
}

void UploadTaskManager::CheckFileMd5(const Task& task) {
    Json::Value body(Json::objectValue);
    body["fileMd5"] = task->fileMd5;
    auto decided = guard_.ToWeakCallback([this, task](const std::string& url) {
        if (url.empty()) {
            UploadToOss(task);
        } else {
            RegisterFile(task, url);
        }
    });
    auto failed =
        guard_.ToWeakCallback([this, task] { Fail(task, L"文件校验失败", "the stored-file check failed", true); });
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/upload/getFileMd5",
        [decided](const Json::Value& reply) {
            const Json::Value& url = JsonMember(JsonMember(reply, "data"), "fileUrl");
            std::string address = url.isString() ? url.asString() : std::string();
            nbase::TaskThreads::Post(kThreadUI, [decided, address] { decided(address); });
        },
        "GET", CompactJson(body), kThreadNet,
        [failed](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, failed);
        });
}

void UploadTaskManager::UploadToOss(const Task& task) {
    const std::size_t dot = task->fileName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : task->fileName.substr(dot + 1);
    const std::string key = UploadObjectKey(UtcDate(), task->label, task->fileMd5, ext);
    auto progressed = guard_.ToWeakCallback([task](int percent) {
        if (percent == task->progress) return;
        task->progress = percent;
        Notify(task);
    });
    auto finished =
        guard_.ToWeakCallback([this, task](bool success, const std::string& url, const objstore::Error& error) {
            if (success) {
                RegisterFile(task, url);
            } else {
                Fail(task, TransferFailureText(error),
                     "the transfer failed: " + error.code + " (HTTP " + std::to_string(error.httpStatus) + ") " +
                         error.message,
                     false);
            }
        });
    // The failure's reason comes just before the completion, on the same thread.
    auto error = std::make_shared<objstore::Error>();
    HttpClient::GetInstance().UploadFile(
        key, std::filesystem::path(WideToUtf8(task->localPath)),
        [finished, error](bool success, const std::string& url) {
            nbase::TaskThreads::Post(kThreadUI, [finished, success, url, error] { finished(success, url, *error); });
        },
        [progressed](int percent) {
            nbase::TaskThreads::Post(kThreadUI, [progressed, percent] { progressed(percent); });
        },
        [error](const objstore::Error& reason) { *error = reason; });
}

void UploadTaskManager::RegisterFile(const Task& task, const std::string& url) {
    task->fileUrl = url;
    task->state = UploadInfo::kDone;
    task->progress = 100;
    Notify(task);
    // A task queued by one user is never registered on another user's (or nobody's) behalf.
    if (!OwnerSignedIn(*task)) {
        Fail(task, L"账号已切换", "the account that queued it is no longer signed in", false);
        return;
    }
    Json::Value body(Json::objectValue);
    body["autoInstall"] = task->isApk ? 1 : 0;
    body["customizeFilePath"] = "";
    body["fileMd5"] = task->fileMd5;
    body["fileName"] = task->fileName;
    body["fileSize"] = task->fileSize;
    body["fileType"] = task->isApk ? 1 : 2;
    body["fileUrl"] = task->fileUrl;
    body["iconUrl"] = "";
    body["instanceCodes"] = TargetCodes(task->instanceCode);
    body["packageName"] = task->packageName;
    body["sysSource"] = "";
    body["uuid"] = "";
    body["versionName"] = task->versionName;
    auto registered = guard_.ToWeakCallback([this] { ProcessNext(); });
    auto failed = guard_.ToWeakCallback([this, task] { Fail(task, L"登记失败", "the registration failed", true); });
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/instance/file",
        [registered](const Json::Value&) { nbase::TaskThreads::Post(kThreadUI, registered); }, "POST",
        CompactJson(body), kThreadNet,
        [failed](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, failed);
        });
}

void UploadTaskManager::Fail(const Task& task, const std::wstring& reason, const std::string& detail, bool shown) {
    CoreLog(kCoreLogWarning, "upload task %d (%s) failed: %s", task->taskId, task->fileName.c_str(), detail.c_str());
    task->state = UploadInfo::kFailed;
    task->error = reason;
    Notify(task);
    if (!shown) {
        std::wstring text = L"文件上传失败：" + Utf8ToWide(task->fileName) + L"（" + reason + L"）";
        EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&text));
    }
    ProcessNext();
}

void UploadTaskManager::Notify(const Task& task) {
    EventBus::GetInstance().Notify(AppEvent::UploadProgress, EventBus::PointerParam(&task));
}
