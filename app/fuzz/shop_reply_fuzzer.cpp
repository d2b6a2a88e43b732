// libFuzzer entry for the shop and promotion replies the main window reads (its shop pages,
// payments and orders, activation codes, the promotions on its buttons): whatever JSON a
// peer sends, of any root kind, every parser must neither crash nor throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <json/value.h>

#include "core/net/json_fields.h"
#include "core/net/json_parse.h"
#include "shop/activity_reminder.h"
#include "shop/article_info.h"
#include "shop/group_buying_campaign.h"
#include "shop/group_renew_form.h"
#include "shop/seckill_form.h"
#include "shop/shop_pages.h"
#include "shop/weekly_sign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::Value root;
    if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), root)) return 0;
    ShopPages::OnCustomizeGameList(root);
    ShopPages::OnVersionList(root);
    ShopPages::OnNovicePackageList(root);
    ShopPages::OnCustomizePackageList(root);
    ShopPages::OnOrderList(root);
    ShopPages::OnCreateOrder(root);
    ShopPages::OnCreateNoviceOrder(root);
    ShopPages::OnOrderInfoResponse(root);
    ShopPages::OnUseActivationCodes(root);
    ShopPages::OnExtendWithActivationCodes(root);
    ShopPages::OnActivationPackageList(root);
    ShopPages::OnRedemptionCode(root);
    ParseActivityReminder(root);
    ParseArticleList(root);
    ParseGroupRenewOffer(root);
    ParseGroupBuyingCampaign(root);
    ParseGroupBuyingPackages(root);
    // The flash sale reads one session from "data", or each element of a "data" list.
    const Json::Value& sessions = JsonMember(root, "data");
    ParseSeckillSession(sessions);
    for (Json::ArrayIndex i = 0; sessions.isArray() && i < sessions.size(); ++i) ParseSeckillSession(sessions[i]);
    ParseWeeklySignRecord(sessions, 0);
    return 0;
}
