#pragma once

// The shop pages' service request, shared by their source files.
#include <json/value.h>

#include <functional>
#include <string>

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"
#include "ui/base/weak_callback.h"

// A service call: `parse` runs on the net thread, `apply` on the UI thread while `owner`
// lives; `failed`, when set, on the UI thread after a failure.
template <class T>
void SendShopRequest(const nbase::SupportWeakCallback& owner, const std::string& path, const std::string& method,
                     std::string body, std::function<T(const Json::Value&)> parse, std::function<void(T)> apply,
                     std::function<void()> failed) {
    // Bound here, on the UI thread; the net thread only parses and posts.
    auto apply_ui = owner.ToWeakCallback(std::move(apply));
    HttpClient::CompletionCallback completion;
    if (failed) {
        completion = [failed_ui = owner.ToWeakCallback(std::move(failed))](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, failed_ui);
        };
    }
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + path,
        [parse = std::move(parse), apply_ui](const Json::Value& reply) {
            nbase::TaskThreads::Post(kThreadUI,
                                     [apply_ui, value = parse(reply)]() mutable { apply_ui(std::move(value)); });
        },
        method, std::move(body), kThreadNet, std::move(completion));
}
