#pragma once

// The request helper and control lookup of ShopPages, shared by its source files.
#include <functional>
#include <string>

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "shop/shop_pages.h"
#include "ui/base/task_threads.h"
#include "ui/core/window.h"

template <class T>
void ShopPages::Send(const std::string& path, const std::string& method, std::string body,
                     std::function<T(const Json::Value&)> parse, std::function<void(T)> apply,
                     std::function<void()> failed) {
    // Bound here, on the UI thread; the net thread only parses and posts.
    auto apply_ui = ToWeakCallback(std::move(apply));
    HttpClient::CompletionCallback completion;
    if (failed) {
        completion = [failed_ui = ToWeakCallback(std::move(failed))](bool success) {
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

template <class T>
T* ShopPages::FindAs(const wchar_t* name) const {
    return dynamic_cast<T*>(Find(name));
}
