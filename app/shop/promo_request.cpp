#include "shop/promo_request.h"

#include "core/config_manager.h"
#include "core/http_client.h"
#include "core/thread_id.h"

void SendPromoRequest(const std::string& path, const std::string& method, std::string body,
                      std::function<void(const Json::Value&)> onReply) {
    HttpClient::GetInstance().Request(ConfigManager::GetInstance().GetServiceBaseUrl() + path, std::move(onReply),
                                      method, std::move(body), kThreadNet);
}
