#include "account/account_requests.h"

#include <json/json.h>

#include "core/store/config_manager.h"
#include "core/threads/thread_id.h"

std::string StringBody(std::initializer_list<std::pair<const char*, std::string>> members) {
    Json::Value root(Json::objectValue);
    for (const auto& [name, value] : members) root[name] = value;
    return CompactJson(root);
}

void PostAccountRequest(const char* path, std::string body, HttpClient::ResponseCallback onResponse, const char* method,
                        HttpClient::CompletionCallback onComplete, std::string mobileNumber) {
    HttpClient::GetInstance().Request(ConfigManager::GetInstance().GetServiceBaseUrl() + path, std::move(onResponse),
                                      method, std::move(body), kThreadNet, std::move(onComplete),
                                      std::move(mobileNumber));
}

std::string ReplyPhoneNumber(const Json::Value& reply) {
    if (!reply.isObject()) return {};
    const Json::Value& data = reply["data"];
    if (!data.isObject() || !data["phoneNumber"].isString()) return {};
    return data["phoneNumber"].asString();
}
