#include "devices/device_request.h"

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "ui/base/task_threads.h"

void RequestOnNet(const nbase::SupportWeakCallback& owner, const std::string& path, const std::string& method,
                  std::string body, std::function<void(const Json::Value&)> onNetReply,
                  std::function<void()> onFailure) {
    HttpClient::CompletionCallback completion;
    if (onFailure) {
        completion = [failure_ui = owner.ToWeakCallback(std::move(onFailure))](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, failure_ui);
        };
    }
    HttpClient::GetInstance().Request(ConfigManager::GetInstance().GetServiceBaseUrl() + path, std::move(onNetReply),
                                      method, std::move(body), kThreadNet, std::move(completion));
}

void RequestFor(const nbase::SupportWeakCallback& owner, const std::string& path, const std::string& method,
                std::string body, std::function<void(const Json::Value&)> onReply, std::function<void()> onFailure) {
    // The net thread only copies the reply and posts; the weak binding is checked on the
    // UI thread, where the window lives and dies.
    auto reply_ui = owner.ToWeakCallback(std::move(onReply));
    RequestOnNet(
        owner, path, method, std::move(body),
        [reply_ui](const Json::Value& reply) {
            nbase::TaskThreads::Post(kThreadUI, [reply_ui, reply] { reply_ui(reply); });
        },
        std::move(onFailure));
}

std::vector<std::int64_t> TickedPhoneIds(bool unauthorizedOnly) {
    const UserData& data = UserData::GetInstance();
    std::vector<std::int64_t> ids;
    for (const std::string& code : data.orderedCodes) {
        auto pad = data.padInfos.find(code);
        if (pad == data.padInfos.end() || !pad->second || !pad->second->ticked) continue;
        if (unauthorizedOnly && pad->second->isAuthorized != 0) continue;
        ids.push_back(pad->second->id);
    }
    return ids;
}

Json::Value IdArray(const std::vector<std::int64_t>& ids, bool nullWhenNone) {
    if (ids.empty()) return nullWhenNone ? Json::Value() : Json::Value(Json::arrayValue);
    Json::Value array(Json::arrayValue);
    for (std::int64_t id : ids) array.append(Json::Int64(id));
    return array;
}

std::string JsonText(const Json::Value& value) {
    if (value.isString()) return value.asString();
    if (value.isUInt64() && !value.isInt64()) return std::to_string(value.asUInt64());
    if (value.isInt64()) return std::to_string(value.asInt64());
    return {};
}

std::int64_t JsonInt64(const Json::Value& value) { return value.isInt64() ? value.asInt64() : 0; }
