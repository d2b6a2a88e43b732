// The stand-in's routes for the apps and files of phones (see phone_app_routes.h).
#include "devservice/phone_app_routes.h"

#include <algorithm>
#include <ctime>

#include "devservice/route_helpers.h"

namespace devservice {
namespace {

constexpr int kTaskNotFinished = 10002;

const char* const kAppPaths[] = {
    "/app/command/startInstanceCodeApp",
    "/app/command/stopInstanceCodeApp",
    "/app/command/uninstallInstanceCodeApp",
};

bool IsAppCommand(const std::string& path) {
    return std::find(std::begin(kAppPaths), std::end(kAppPaths), path) != std::end(kAppPaths);
}

std::string Param(const std::map<std::string, std::string>& params, const char* name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// The instance codes of a body member: an array of texts, each a phone of the owner.
std::optional<std::vector<std::string>> OwnedCodes(const PhoneAppRoutes::Owner& owner, const Json::Value& codes) {
    if (!codes.isArray() || codes.empty()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json::Value& code : codes) {
        if (!code.isString() || !owner.phones.count(code.asString())) return std::nullopt;
        out.push_back(code.asString());
    }
    return out;
}

std::string FileStem(const std::string& fileName) { return fileName.substr(0, fileName.rfind('.')); }

}  // namespace

PhoneAppRoutes::PhoneAppRoutes(OwnerOfToken owners, StoredUrlOfMd5 urlOfMd5, Md5OfStoredUrl md5OfUrl)
    : owners_(std::move(owners)), urlOfMd5_(std::move(urlOfMd5)), md5OfUrl_(std::move(md5OfUrl)) {
    // One demo phone lists its apps the slow way, as the service's larger phones do.
    listThroughTask_["HW-DEV-0010"] = 1;
}

bool PhoneAppRoutes::Serves(const std::string& api_path) {
    static const char* const kRoutes[] = {
        "/app/command/getPodAppByInstanceCode",
        "/app/command/getBdPodAppByTaskId",
        "/app/upload/getFileMd5",
        "/app/instance/file",
        "/app/instance/file/list",
        "/admin/app/instance/phoneModelList",
    };
    return IsAppCommand(api_path) || std::find(std::begin(kRoutes), std::end(kRoutes), api_path) != std::end(kRoutes);
}

ApiAnswer PhoneAppRoutes::Handle(const std::string& api_path, const std::string& method, const std::string& token,
                                 const std::map<std::string, std::string>& params, const std::string& body) {
    auto owner = owners_(token);
    if (!owner) return Refuse(401, kExpiredText);
    // The two listings and the model list are read with a GET; the rest are POSTs with a
    // JSON object (the known-file check is the client's GET with a body, sent as a POST).
    if (api_path == "/app/command/getPodAppByInstanceCode") return ListApps(*owner, params);
    if (api_path == "/app/command/getBdPodAppByTaskId") return PollListing(params);
    if (api_path == "/admin/app/instance/phoneModelList") return ModelList();
    if (method != "POST") return Refuse(405, "请求方法不支持");
    if (IsAppCommand(api_path)) return AppCommand(*owner, api_path, body);
    if (api_path == "/app/upload/getFileMd5") return FileMd5(body);
    if (api_path == "/app/instance/file") return RegisterFile(*owner, body);
    return FileList(*owner, body);
}

void PhoneAppRoutes::ListThroughTask(const std::string& instanceCode, int notReadyPolls) {
    std::lock_guard l(mu_);
    if (notReadyPolls < 0) {
        listThroughTask_.erase(instanceCode);
    } else {
        listThroughTask_[instanceCode] = notReadyPolls;
    }
}

std::vector<PhoneAppRoutes::App> PhoneAppRoutes::Apps(const std::string& instanceCode) {
    std::lock_guard l(mu_);
    return AppsLocked(instanceCode);
}

void PhoneAppRoutes::SetApps(const std::string& instanceCode, std::vector<App> apps) {
    std::lock_guard l(mu_);
    apps_[instanceCode] = std::move(apps);
}

std::vector<PhoneAppRoutes::App>& PhoneAppRoutes::AppsLocked(const std::string& instanceCode) {
    auto [it, added] = apps_.try_emplace(instanceCode);
    if (added) {
        it->second = {App{"1001", "com.android.settings", "设置", false},
                      App{"1002", "com.skylet.browser", "浏览器", false},
                      App{"1003", "com.skylet.notes", "便签", false}};
    }
    return it->second;
}

Json::Value PhoneAppRoutes::AppArray(const std::string& instanceCode) {
    Json::Value data(Json::arrayValue);
    for (const App& app : AppsLocked(instanceCode)) {
        Json::Value row(Json::objectValue);
        row["appId"] = app.appId;
        row["packageName"] = app.packageName;
        row["appName"] = app.appName;
        row["iconUrl"] = Json::Value();
        data.append(row);
    }
    return data;
}

ApiAnswer PhoneAppRoutes::ListApps(const Owner& owner, const std::map<std::string, std::string>& params) {
    const std::string code = Param(params, "instanceCode");
    if (!owner.phones.count(code)) return Refuse(500, "设备不存在");
    std::lock_guard l(mu_);
    ApiAnswer answer;
    auto through = listThroughTask_.find(code);
    if (through == listThroughTask_.end()) {
        answer.data = AppArray(code);
        return answer;
    }
    const std::int64_t taskId = nextId_++;
    listings_[std::to_string(taskId)] = ListingTask{code, through->second};
    answer.data = Json::Value(Json::arrayValue);
    Json::Value task(Json::objectValue);
    task["taskId"] = Json::Int64(taskId);
    answer.data.append(task);
    return answer;
}

ApiAnswer PhoneAppRoutes::PollListing(const std::map<std::string, std::string>& params) {
    std::lock_guard l(mu_);
    auto it = listings_.find(Param(params, "taskId"));
    if (it == listings_.end()) return Refuse(500, "任务不存在");
    if (it->second.notReady > 0) {
        --it->second.notReady;
        return Refuse(kTaskNotFinished, "任务执行中");
    }
    ApiAnswer answer;
    answer.data = AppArray(it->second.instanceCode);
    return answer;
}

ApiAnswer PhoneAppRoutes::AppCommand(const Owner& owner, const std::string& api_path, const std::string& body) {
    auto root = Members(body, {"appId", "packageName"});
    if (!root) return Refuse(400, kBadParameters);
    auto codes = OwnedCodes(owner, (*root)["instanceCodes"]);
    if (!codes) return Refuse(500, "设备不存在");
    const std::string packageName = (*root)["packageName"].asString();
    std::lock_guard l(mu_);
    for (const std::string& code : *codes) {
        std::vector<App>& apps = AppsLocked(code);
        auto app = std::find_if(apps.begin(), apps.end(), [&](const App& a) { return a.packageName == packageName; });
        if (app == apps.end()) continue;  // not installed on that phone: nothing to do there
        if (api_path == kAppPaths[0]) app->running = true;
        if (api_path == kAppPaths[1]) app->running = false;
        if (api_path == kAppPaths[2]) apps.erase(app);
    }
    return ApiAnswer{};
}

ApiAnswer PhoneAppRoutes::FileMd5(const std::string& body) {
    auto root = Members(body, {"fileMd5"});
    if (!root) return Refuse(400, kBadParameters);
    const std::string md5 = (*root)["fileMd5"].asString();
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["fileUrl"] = md5.empty() ? std::string() : urlOfMd5_(md5);
    return answer;
}

ApiAnswer PhoneAppRoutes::RegisterFile(const Owner& owner, const std::string& body) {
    auto root = Members(body, {"fileMd5", "fileName", "fileUrl", "packageName", "versionName"},
                        {"autoInstall", "fileSize", "fileType"});
    if (!root) return Refuse(400, kBadParameters);
    auto codes = OwnedCodes(owner, (*root)["instanceCodes"]);
    if (!codes) return Refuse(500, "请选择设备");
    // Only a file the store holds, with the bytes the client described, reaches phones.
    auto stored = md5OfUrl_((*root)["fileUrl"].asString());
    if (!stored || *stored != (*root)["fileMd5"].asString()) return Refuse(500, "文件不存在");
    const std::string fileName = (*root)["fileName"].asString();
    const bool install = (*root)["autoInstall"].asInt() == 1;
    std::lock_guard l(mu_);
    for (const std::string& code : *codes) {
        FileRow row;
        row.id = nextId_++;
        row.accountId = owner.accountId;
        row.instanceCode = code;
        row.instanceName = owner.phones.at(code);
        row.taskId = nextId_++;
        row.fileName = fileName;
        row.createTime = FormatTime(std::time(nullptr));
        files_.push_back(row);
        if (!install) continue;
        std::vector<App>& apps = AppsLocked(code);
        const std::string packageName = (*root)["packageName"].asString();
        std::erase_if(apps, [&](const App& a) { return a.packageName == packageName; });
        apps.push_back(App{std::to_string(row.id), packageName, FileStem(fileName), false});
    }
    return ApiAnswer{};
}

ApiAnswer PhoneAppRoutes::FileList(const Owner& owner, const std::string& body) {
    auto root = Members(body, {}, {"pageNum", "pageSize"});
    if (!root) return Refuse(400, kBadParameters);
    const Json::Value& filter = (*root)["instanceCodes"];
    std::optional<std::vector<std::string>> codes;
    if (!filter.isNull()) {
        codes = OwnedCodes(owner, filter);
        if (!codes) return Refuse(500, "设备不存在");
    }
    const int pageNum = std::max(1, (*root)["pageNum"].asInt());
    const int pageSize = std::clamp((*root)["pageSize"].asInt(), 1, 1000);
    std::lock_guard l(mu_);
    Json::Value rows(Json::arrayValue);
    int matched = 0;
    // Newest first; a row handed out once while still being handled is done by the next listing.
    for (auto row = files_.rbegin(); row != files_.rend(); ++row) {
        if (row->accountId != owner.accountId) continue;
        if (codes && std::find(codes->begin(), codes->end(), row->instanceCode) == codes->end()) continue;
        const int index = matched++;
        if (index < (pageNum - 1) * pageSize || index >= pageNum * pageSize) continue;
        if (row->listed && row->status == 0) row->status = 2;
        row->listed = true;
        Json::Value out(Json::objectValue);
        out["id"] = Json::Int64(row->id);
        out["userId"] = Json::Int64(row->accountId);
        out["instanceCode"] = row->instanceCode;
        out["instanceName"] = row->instanceName;
        out["taskId"] = Json::Int64(row->taskId);
        out["fileName"] = row->fileName;
        out["iconUrl"] = "";
        out["status"] = row->status;
        out["msg"] = "";
        out["createTime"] = row->createTime;
        out["updateTime"] = row->createTime;
        rows.append(out);
    }
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["rows"] = rows;
    answer.data["total"] = matched;
    return answer;
}

ApiAnswer PhoneAppRoutes::ModelList() {
    // A brand and a model listed twice, and a row without a brand, as the service's list has them.
    static const char* const kModels[][2] = {
        {"Xiaomi", "Mi 11"}, {"HUAWEI", "P40"},     {"Xiaomi", "Mi 11"}, {"Xiaomi", "Redmi K40"},
        {"", "Orphan"},      {"HUAWEI", "Mate 40"}, {"OPPO", "Find X3"},
    };
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    Json::Value list(Json::arrayValue);
    for (const auto& m : kModels) {
        Json::Value row(Json::objectValue);
        row["brand"] = m[0];
        row["model"] = m[1];
        list.append(row);
    }
    answer.data["modelList"] = list;
    return answer;
}

}  // namespace devservice
