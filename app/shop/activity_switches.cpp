#include "shop/activity_switches.h"

#include <cstdlib>

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "core/model/window_messages.h"
#include "shop/group_buying_campaign.h"
#include "shop/price.h"
#include "shop/shop_pages.h"
#include "ui/base/task_threads.h"
#include "ui/core/window.h"

long long ParseCInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

std::string ConfigText(const Json::Value& data) {
    if (data.isString()) return data.asString();
    if (data.isBool()) return data.asBool() ? "true" : "false";
    if (data.isNumeric()) return data.asString();
    return {};
}

bool FullReductionOn(const Json::Value& data) { return ParseCInteger(ConfigText(data)) == 0; }

bool GroupBuyingOn(const Json::Value& data) {
    const std::string text = ConfigText(data);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) return ParseCInteger(text.substr(start, end - start)) == 0;
        start = end + 1;
    }
    return false;
}

namespace {

const Json::Value& Data(const Json::Value& reply) {
    static const Json::Value kNull;
    return reply.isObject() ? reply["data"] : kNull;
}

void RequestSwitch(const char* key, std::function<void(const Json::Value&)> onReply) {
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/common/getSysConfigByConfigKey?configKey=" + key,
        std::move(onReply), "GET", std::string(), kThreadNet);
}

}  // namespace

void OnFullReductionConfig(const Json::Value& reply, std::function<void(bool)> apply) {
    nbase::TaskThreads::Post(kThreadUI, [apply = std::move(apply), on = FullReductionOn(Data(reply))] { apply(on); });
}

void OnMultiGroupBuyConfig(const Json::Value& reply, std::function<void(bool)> apply) {
    nbase::TaskThreads::Post(kThreadUI, [apply = std::move(apply), on = GroupBuyingOn(Data(reply))] { apply(on); });
}

void ApplyGroupBuyingSwitch(const nbase::SupportWeakCallback& owner, ui::HWND mainWindow, bool on) {
    GroupBuyingActive = on;
    if (on) RequestNewestGroupBuying(owner, mainWindow);
}

void RequestSysConfig(const nbase::SupportWeakCallback& owner, ui::HWND mainWindow) {
    auto fullReduction = owner.ToWeakCallback([](bool on) { FullReductionActive = on; });
    RequestSwitch("full.reduction.activity",
                  [fullReduction](const Json::Value& reply) { OnFullReductionConfig(reply, fullReduction); });
    auto groupBuying =
        owner.ToWeakCallback([&owner, mainWindow](bool on) { ApplyGroupBuyingSwitch(owner, mainWindow, on); });
    RequestSwitch("multi_group_buy",
                  [groupBuying](const Json::Value& reply) { OnMultiGroupBuyConfig(reply, groupBuying); });
}

void OnNewestGroupBuying(const Json::Value& reply, std::function<void(std::int64_t, bool)> show) {
    const std::int64_t seconds = ParseGroupBuyingCampaign(reply).value_or(GroupBuyingCampaign{}).countdown;
    const std::int64_t shown = seconds > 0 ? seconds : 0;
    nbase::TaskThreads::Post(kThreadUI, [show = std::move(show), shown] { show(shown, shown == 0); });
}

void RequestNewestGroupBuying(const nbase::SupportWeakCallback& owner, ui::HWND mainWindow) {
    auto show = owner.ToWeakCallback([mainWindow](std::int64_t seconds, bool ended) {
        ui::SendMessage(mainWindow, WM_MAIN_SHOW_GROUP_BUYING_COUNTDOWN, static_cast<ui::WPARAM>(seconds),
                        ended ? 1 : 0);
    });
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/group/booking/geTnewest618GroupBuyingData",
        [show](const Json::Value& reply) { OnNewestGroupBuying(reply, show); }, "GET", std::string(), kThreadNet,
        [show](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, [show] { show(0, false); });
        });
}
