#include "shop/promo_request.h"

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"

void SendPromoRequest(const std::string& path, const std::string& method, std::string body,
                      std::function<void(const Json::Value&)> onReply, std::function<void(bool)> onAnswered) {
    HttpClient::GetInstance().Request(ConfigManager::GetInstance().GetServiceBaseUrl() + path, std::move(onReply),
                                      method, std::move(body), kThreadNet, std::move(onAnswered));
}
