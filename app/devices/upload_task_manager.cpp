#include "devices/upload_task_manager.h"

#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
#include "os/file_io.h"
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
    // New credentials were asked for and did not come: the service's fault, not the set's.
    if (error.code == "CredentialsUnavailable") return L"存储凭证获取失败";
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

constexpr const char* kStoreFile = "upload_registrations.json";

std::filesystem::path StorePath() { return ConfigManager::GetInstance().GetDataDir() / kStoreFile; }

// What a failed registration needs to be listed and sent again. No secret: names, the
// stored object's address and the registration as sent.
Json::Value StoredRecord(const UploadInfo& task) {
    Json::Value r(Json::objectValue);
    r["owner"] = static_cast<Json::Int64>(task.ownerUserId);
    r["instanceCode"] = task.instanceCode;
    r["fileName"] = task.fileName;
    r["localPath"] = WideToUtf8(task.localPath);
    r["fileMd5"] = task.fileMd5;
    r["fileSize"] = task.fileSize;
    r["isApk"] = task.isApk;
    r["label"] = task.label;
    r["packageName"] = task.packageName;
    r["versionName"] = task.versionName;
    r["fileUrl"] = task.fileUrl;
    r["error"] = WideToUtf8(task.error);
    r["registration"] = task.registration;
    return r;
}

std::shared_ptr<UploadInfo> RestoredTask(const Json::Value& r) {
    auto task = std::make_shared<UploadInfo>();
    task->ownerUserId = JsonInt64(r, "owner");
    task->instanceCode = JsonText(r, "instanceCode");
    task->fileName = JsonText(r, "fileName");
    task->localPath = Utf8ToWide(JsonText(r, "localPath"));
    task->fileMd5 = JsonText(r, "fileMd5");
    task->fileSize = static_cast<std::int32_t>(JsonInt64(r, "fileSize"));
    task->isApk = JsonInt(r, "isApk") != 0;
    task->label = JsonText(r, "label");
    task->packageName = JsonText(r, "packageName");
    task->versionName = JsonText(r, "versionName");
    task->fileUrl = JsonText(r, "fileUrl");
    task->error = Utf8ToWide(JsonText(r, "error"));
    task->registration = JsonText(r, "registration");
    task->state = UploadInfo::kFailed;
    task->progress = 100;  // the file is stored
    return task;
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
    unregistered_.clear();
    awaitingRetry_.clear();
    retryAttempts_ = 0;
    retryScheduled_ = false;
    retrying_ = false;
    restored_ = false;
}

void UploadTaskManager::Restore() {
    if (restored_) return;
    restored_ = true;
    std::string text;
    if (os::ReadWholeFile(StorePath(), &text) != os::ReadStatus::kOk) return;
    Json::Value records;
    if (!ParseJson(text, records) || !records.isArray()) {
        CoreLog(kCoreLogWarning, "the failed upload registrations cannot be read; they are not listed");
        return;
    }
    std::vector<Task> restored;
    for (const Json::Value& r : records) {
        if (!r.isObject()) continue;
        Task task = RestoredTask(r);
        if (task->fileUrl.empty() || task->registration.empty()) continue;
        task->taskId = NextTaskId();
        restored.push_back(task);
        unregistered_.push_back(task);
        if (JsonInt(r, "retry") != 0) awaitingRetry_.push_back(task);
    }
    // Listed as tasks already taken up: the queue never runs them again.
    tasks_.insert(tasks_.begin() + (current_ + 1), restored.begin(), restored.end());
    current_ += static_cast<int>(restored.size());
    for (const Task& task : restored) Notify(task);
    if (!awaitingRetry_.empty()) ScheduleRetry();
}

int UploadTaskManager::AddFailureViewer(std::string instanceCode, FailureViewer show) {
    viewers_.push_back(Viewer{++nextViewerId_, std::move(instanceCode), std::move(show)});
    return nextViewerId_;
}

void UploadTaskManager::RemoveFailureViewer(int id) {
    std::erase_if(viewers_, [id](const Viewer& v) { return v.id == id; });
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
    auto failed = guard_.ToWeakCallback(
        [this, task](const std::wstring& text) { Fail(task, L"文件校验失败", "the stored-file check failed", text); });
    auto text = std::make_shared<std::wstring>();
    HttpClient::GetInstance().RequestReportingErrors(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/upload/getFileMd5",
        [decided](const Json::Value& reply) {
            const Json::Value& url = JsonMember(JsonMember(reply, "data"), "fileUrl");
            std::string address = url.isString() ? url.asString() : std::string();
            nbase::TaskThreads::Post(kThreadUI, [decided, address] { decided(address); });
        },
        "GET", CompactJson(body), kThreadNet,
        [failed, text](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, [failed, text] { failed(*text); });
        },
        [text](const std::wstring& said, bool) { *text = said; });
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
                const std::wstring reason = TransferFailureText(error);
                Fail(task, reason,
                     "the transfer failed: " + error.code + " (HTTP " + std::to_string(error.httpStatus) + ") " +
                         error.message,
                     L"文件上传失败：" + Utf8ToWide(task->fileName) + L"（" + reason + L"）");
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
        Fail(task, L"账号已切换", "the account that queued it is no longer signed in",
             L"文件上传失败：" + Utf8ToWide(task->fileName) + L"（账号已切换）");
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
    task->registration = CompactJson(body);
    SendRegistration(task, false);
}

void UploadTaskManager::SendRegistration(const Task& task, bool retry) {
    auto registered = guard_.ToWeakCallback([this, task, retry] {
        if (!retry) {
            ProcessNext();
            return;
        }
        retrying_ = false;
        retryAttempts_ = 0;
        task->state = UploadInfo::kDone;
        task->progress = 100;
        task->error.clear();
        std::erase(unregistered_, task);
        std::erase(awaitingRetry_, task);
        SaveFailedRegistrations();
        Notify(task);
        // The service answers again: the others go now.
        RetryRegistrations();
    });
    auto failed = guard_.ToWeakCallback([this, task, retry](const std::wstring& text, bool answered) {
        OnRegistrationFailed(task, retry, text, answered);
    });
    // What the service client would have shown, and whether the service answered at all.
    auto said = std::make_shared<std::pair<std::wstring, bool>>(std::wstring(), false);
    HttpClient::GetInstance().RequestReportingErrors(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/instance/file",
        [registered](const Json::Value&) { nbase::TaskThreads::Post(kThreadUI, registered); }, "POST",
        task->registration, kThreadNet,
        [failed, said](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, [failed, said] { failed(said->first, said->second); });
        },
        [said](const std::wstring& text, bool answered) {
            *said = {text, answered};
        });
}

void UploadTaskManager::OnRegistrationFailed(const Task& task, bool retry, const std::wstring& text, bool answered) {
    if (!retry) {
        // The file is stored: it is kept, and sent again while the service does not answer.
        unregistered_.push_back(task);
        if (!answered) awaitingRetry_.push_back(task);
        Fail(task, L"登记失败",
             answered ? "the registration failed: the service refused it" : "the registration failed: no answer", text);
        SaveFailedRegistrations();
        if (!answered) ScheduleRetry();
        return;
    }
    retrying_ = false;
    if (answered) {
        // Refused: trying again would be refused again. The task stays listed as failed.
        CoreLog(kCoreLogWarning, "upload task %d (%s): the registration was refused again: %s", task->taskId,
                task->fileName.c_str(), WideToUtf8(text).c_str());
        std::erase(awaitingRetry_, task);
        SaveFailedRegistrations();
        retryAttempts_ = 0;
        RetryRegistrations();
        return;
    }
    ++retryAttempts_;
    ScheduleRetry();
}

void UploadTaskManager::ScheduleRetry() {
    if (retryScheduled_ || retrying_ || awaitingRetry_.empty()) return;
    auto delay = kRetryFirstDelay;
    for (int i = 0; i < retryAttempts_ && delay < kRetryMaxDelay; ++i) delay *= 2;
    delay = std::min(delay, kRetryMaxDelay);
    retryScheduled_ = true;
    nbase::TaskThreads::PostAfter(kThreadUI, guard_.ToWeakCallback([this] {
        retryScheduled_ = false;
        RetryRegistrations();
    }),
                                  std::chrono::duration_cast<std::chrono::microseconds>(delay).count());
}

void UploadTaskManager::RetryRegistrations() {
    if (retrying_ || retryScheduled_) return;
    // Only on behalf of the user who queued it; the others wait for their user.
    for (const Task& task : awaitingRetry_) {
        if (!OwnerSignedIn(*task)) continue;
        retrying_ = true;
        SendRegistration(task, true);
        return;
    }
    if (!awaitingRetry_.empty()) ScheduleRetry();  // their users are not signed in now
}

void UploadTaskManager::SaveFailedRegistrations() const {
    Json::Value records(Json::arrayValue);
    for (const Task& task : unregistered_) {
        Json::Value r = StoredRecord(*task);
        r["retry"] = std::find(awaitingRetry_.begin(), awaitingRetry_.end(), task) != awaitingRetry_.end() ? 1 : 0;
        records.append(r);
    }
    const std::filesystem::path path = StorePath();
    std::error_code error;
    if (records.empty()) {
        std::filesystem::remove(path, error);
        return;
    }
    std::filesystem::create_directories(path.parent_path(), error);
    if (!os::WriteFileAtomically(path, CompactJson(records), 0600)) {
        CoreLog(kCoreLogWarning, "the failed upload registrations cannot be kept in %s", path.string().c_str());
    }
}

void UploadTaskManager::Fail(const Task& task, const std::wstring& reason, const std::string& detail,
                             const std::wstring& box) {
    CoreLog(kCoreLogWarning, "upload task %d (%s) failed: %s", task->taskId, task->fileName.c_str(), detail.c_str());
    task->state = UploadInfo::kFailed;
    task->error = reason;
    Notify(task);
    if (!box.empty()) ShowFailure(task, box);
    ProcessNext();
}

void UploadTaskManager::ShowFailure(const Task& task, const std::wstring& text) {
    // The box belongs to the upload window whose work failed; without one the main window
    // shows it.
    for (auto viewer = viewers_.rbegin(); viewer != viewers_.rend(); ++viewer) {
        if (viewer->instanceCode != task->instanceCode) continue;
        const FailureViewer show = viewer->show;  // it may remove itself
        show(text);
        return;
    }
    std::wstring shown = text;
    EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&shown));
}

void UploadTaskManager::Notify(const Task& task) {
    EventBus::GetInstance().Notify(AppEvent::UploadProgress, EventBus::PointerParam(&task));
}
