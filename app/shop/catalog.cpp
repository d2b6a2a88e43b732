#include "shop/catalog.h"

#include <algorithm>
#include <charconv>

#include "base/text_convert.h"

namespace {

std::string Text(const Json::Value& v, const char* key) {
    if (!v.isObject()) return {};
    const Json::Value& m = v[key];
    return m.isString() ? m.asString() : std::string();
}

int Int(const Json::Value& v, const char* key) {
    if (!v.isObject()) return 0;
    const Json::Value& m = v[key];
    return m.isInt() ? m.asInt() : 0;
}

double Double(const Json::Value& v, const char* key) {
    if (!v.isObject()) return 0;
    const Json::Value& m = v[key];
    return m.isNumeric() && !m.isBool() ? m.asDouble() : 0;
}

const Json::Value& Array(const Json::Value& v, const char* key) {
    static const Json::Value kEmpty(Json::arrayValue);
    if (!v.isObject()) return kEmpty;
    const Json::Value& m = v[key];
    return m.isArray() ? m : kEmpty;
}

// The service sends the sale status as text; a number is taken too. Anything else is 0.
int StatusNumber(const Json::Value& v, const char* key) {
    if (!v.isObject()) return 0;
    const Json::Value& m = v[key];
    if (m.isInt()) return m.asInt();
    const std::string text = Text(v, key);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

PackageInfo ParsePackage(const Json::Value& p, const VipTierInfo& tier, const SystemVersionInfo& system) {
    PackageInfo package;
    package.vipCode = tier.vipCode;
    package.vipName = tier.vipName;
    package.vipDescription = tier.vipDescription;
    package.deviceVersionCode = system.deviceVersionCode;
    package.deviceVersionName = system.deviceVersionName;
    package.id = Int(p, "id");
    package.packageType = Int(p, "packageType");
    package.packageName = Text(p, "packageName");
    package.originPrice = Double(p, "originPrice");
    package.salePrice = Double(p, "salePrice");
    package.avgPrice = Double(p, "avgPrice");
    package.buyDay = Int(p, "buyDay");
    package.promotionType = Int(p, "promotionType");
    package.promotionName = Text(p, "promotionName");
    package.promotionDescription = Text(p, "promotionDescription");
    package.limitCount = Int(p, "limitCount");
    package.minCount = Int(p, "minCount");
    return package;
}

}  // namespace

int CatalogSupplierKind(std::string_view supplier) {
    if (supplier == "baidu") return 0;
    if (supplier == "intelligent") return 1;
    if (supplier == "huoshan") return 2;
    if (supplier == "huawei") return 3;
    return kCatalogSupplierOther;
}

std::vector<VipTierInfo> ParseVersionList(const Json::Value& reply) {
    std::vector<VipTierInfo> tiers;
    for (const Json::Value& t : Array(reply, "data")) {
        VipTierInfo tier;
        tier.vipCode = Text(t, "vipCode");
        tier.vipName = Text(t, "vipName");
        tier.vipDescription = Text(t, "vipDescription");
        for (const Json::Value& pv : Array(t, "productVersionVos")) {
            ProductVersionInfo product;
            product.supplier = Text(pv, "supplier");
            product.supplierKind = CatalogSupplierKind(product.supplier);
            product.alias = Text(pv, "alias");
            for (const Json::Value& sv : Array(pv, "systemVersion")) {
                SystemVersionInfo system;
                system.saleStatus = StatusNumber(sv, "saleStatus");
                system.deviceVersionCode = Text(sv, "deviceVersionCode");
                system.deviceVersionName = Text(sv, "deviceVersionName");
                for (const Json::Value& p : Array(sv, "packageList")) {
                    system.packages.push_back(ParsePackage(p, tier, system));
                }
                if (!system.packages.empty()) product.systemVersions.push_back(std::move(system));
            }
            tier.productVersions.push_back(std::move(product));
        }
        std::stable_sort(
            tier.productVersions.begin(), tier.productVersions.end(),
            [](const ProductVersionInfo& a, const ProductVersionInfo& b) { return a.supplierKind < b.supplierKind; });
        tiers.push_back(std::move(tier));
    }
    return tiers;
}

std::vector<CustomGameInfo> ParseCustomGameList(const Json::Value& reply) {
    std::vector<CustomGameInfo> games;
    if (!reply.isObject()) return games;
    for (const Json::Value& g : Array(reply, "data")) {
        CustomGameInfo game;
        game.labelType = Int(g, "labelType");
        game.vipCode = Text(g, "vipCode");
        game.vipName = Text(g, "vipName");
        game.iconUrl = Text(g, "iconUrl");
        game.gamePicture = Text(g, "gamePicture");
        game.gameName = Utf8ToWide(Text(g, "gameName"));
        games.push_back(std::move(game));
    }
    return games;
}

void StoreCustomGames(UserData& data, const std::vector<CustomGameInfo>& games) {
    for (const CustomGameInfo& game : games) {
        auto& entries = data.customGames[game.gameName];
        if (entries.empty() && std::find(data.customGameTiers.begin(), data.customGameTiers.end(), game.gameName) ==
                                   data.customGameTiers.end()) {
            data.customGameTiers.push_back(game.gameName);
        }
        entries.push_back(game);
    }
}

bool IsGeneralTier(std::string_view code) {
    return code == "VIP1" || code == "VIP2" || code == "VIP3" || code == "VIP4";
}

std::wstring GameNameOfTier(const UserData& data, std::string_view code) {
    for (const std::wstring& name : data.customGameTiers) {
        auto it = data.customGames.find(name);
        if (it == data.customGames.end()) continue;
        for (const CustomGameInfo& game : it->second) {
            if (game.vipCode == code) return game.gameName;
        }
    }
    return {};
}

std::string FirstIndexedTier(const UserData& data) {
    for (const std::string& code : data.orderedCodes) {
        auto pad = data.padInfos.find(code);
        if (pad == data.padInfos.end() || !pad->second) continue;
        if (data.ownedSystemsByTier.count(pad->second->vipCode)) return pad->second->vipCode;
    }
    // Phones and index out of step (not expected): any tier of the index.
    return data.ownedSystemsByTier.empty() ? std::string() : data.ownedSystemsByTier.begin()->first;
}

bool SelectDefaultTier(PurchasePage& page, const UserData& data) {
    std::string chosen;
    std::shared_ptr<PadInfo> target;
    if (!page.renewTarget.empty()) {
        auto it = data.padInfos.find(page.renewTarget);
        if (it != data.padInfos.end()) target = it->second;
    }
    if (target) {
        page.currentTier = target->vipCode;
        page.currentSupplier = target->channelCode;
        chosen = page.currentTier;
        (IsGeneralTier(chosen) ? page.lastGeneralTier : page.lastCustomTier) = chosen;
    } else if (!page.currentTier.empty()) {
        page.selectGeneralModeAfterFill = false;
        page.selectCustomModeAfterFill = false;
        return false;
    } else {
        if (!data.ownedSystemsByTier.empty()) {
            page.currentTier = FirstIndexedTier(data);
            auto entries = data.ownedSystemsByTier.find(page.currentTier);
            if (entries != data.ownedSystemsByTier.end() && !entries->second.empty()) {
                page.currentSupplier = entries->second.front().channelCode;
            }
        } else {
            page.currentTier = "VIP1";
            page.currentSupplier = "baidu";
        }
        chosen = page.currentTier;
        (IsGeneralTier(chosen) ? page.lastGeneralTier : page.lastCustomTier) = chosen;
        if (page.lastGeneralTier.empty()) {
            for (const std::string& code : data.orderedCodes) {
                auto pad = data.padInfos.find(code);
                if (pad == data.padInfos.end() || !pad->second) continue;
                const std::string& tier = pad->second->vipCode;
                if (IsGeneralTier(tier) && data.ownedSystemsByTier.count(tier)) {
                    page.lastGeneralTier = tier;
                    break;
                }
            }
            if (page.lastGeneralTier.empty()) {
                page.currentTier = "VIP1";
                page.lastGeneralTier = "VIP1";
            }
        }
    }
    page.currentGame = GameNameOfTier(data, page.lastCustomTier);
    page.selectGeneralModeAfterFill = IsGeneralTier(chosen);
    page.selectCustomModeAfterFill = !page.selectGeneralModeAfterFill;
    return true;
}
