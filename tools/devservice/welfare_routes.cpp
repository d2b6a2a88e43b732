#include "devservice/welfare_routes.h"

#include <openssl/evp.h>

#include <chrono>

#include "devservice/route_helpers.h"
#include "devservice/shop_routes.h"
#include "devservice/static_pictures.h"

namespace devservice {
namespace {

constexpr std::int64_t kDefaultCampaignSeconds = 2 * 3600 + 5 * 60;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The catalogue's package of that id, its supplier named as the offers name it.
Json::Value CataloguePackage(int id) {
    Json::Value found = ShopService::FindPackage(id);
    if (!found.isNull()) found["channelCode"] = found["supplier"];
    return found;
}

// Group-buying offers: month packages (the catalogue's "月卡", id tier*1000 + system base + 1)
// of both suppliers' Android 12, the first tier for the standard models, the others custom.
Json::Value GroupBuyingPackages() {
    Json::Value list(Json::arrayValue);
    for (int id : {1221, 2221, 3221, 1121, 2121, 4121}) {
        const Json::Value p = CataloguePackage(id);
        Json::Value row(Json::objectValue);
        for (const char* key : {"id", "vipCode", "vipName", "packageName", "channelCode", "originPrice", "salePrice"}) {
            row[key] = p[key];
        }
        list.append(row);
    }
    return list;
}

Json::Value NoviceOffer(int packageId, const char* title, std::int64_t minutes) {
    const Json::Value p = CataloguePackage(packageId);
    Json::Value row(Json::objectValue);
    row["id"] = Json::Int64(packageId);
    row["vipCode"] = p["vipCode"];
    row["deviceVersionCode"] = p["deviceVersionCode"];
    row["title"] = title;
    row["salePrice"] = p["salePrice"];
    row["originPrice"] = p["originPrice"];
    row["buyTime"] = Json::Int64(minutes);
    row["iconUrl"] = "";
    return row;
}

Json::Value Group(int gameType, const char* title, Json::Value packages) {
    Json::Value g(Json::objectValue);
    g["gameType"] = gameType;
    g["gameTitle"] = title;
    g["packageList"] = std::move(packages);
    return g;
}

// The novice list: two tier offers and the custom game's; the custom list: the custom game's.
Json::Value PackageGroups(bool novice) {
    Json::Value groups(Json::arrayValue);
    if (novice) {
        Json::Value tiers(Json::arrayValue);
        tiers.append(NoviceOffer(1221, "畅玩型体验", 30 * 1440));
        tiers.append(NoviceOffer(2121, "标准型体验", 720));
        groups.append(Group(99, "新人专享", tiers));
    }
    Json::Value games(Json::arrayValue);
    games.append(NoviceOffer(9001, "王者定制体验", 3 * 1440));
    groups.append(Group(3, "游戏定制", games));
    return groups;
}

std::string Base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Seven-segment strokes of the digits: a top, b top right, c bottom right, d bottom,
// e bottom left, f top left, g middle.
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

}  // namespace

WelfareRoutes::WelfareRoutes(AccountService& accounts) : accounts_(accounts) {
    config_["full.reduction.activity"] = "1";
    config_["multi_group_buy"] = "0,1";
    campaignEndsMs_ = NowMs() + kDefaultCampaignSeconds * 1000;
}

void WelfareRoutes::SetConfig(const std::string& key, Json::Value data) {
    std::lock_guard l(mu_);
    config_[key] = std::move(data);
}

void WelfareRoutes::SetCampaign(std::int64_t secondsLeft, bool isEnd) {
    std::lock_guard l(mu_);
    campaignEndsMs_ = NowMs() + secondsLeft * 1000;
    campaignEnded_ = isEnd;
}

void WelfareRoutes::SetWelfareType(std::int64_t accountId, int type) {
    std::lock_guard l(mu_);
    welfareTypes_[accountId] = type;
}

std::vector<std::string> WelfareRoutes::welfare_targets() const {
    std::lock_guard l(mu_);
    return welfareTargets_;
}

std::string WelfareRoutes::CaptchaCode(const std::string& uuid) const {
    std::lock_guard l(mu_);
    auto it = captchas_.find(uuid);
    return it == captchas_.end() ? std::string() : it->second;
}

std::string WelfareRoutes::CaptchaPng(const std::string& digits) {
    constexpr int kDigitW = 24, kDigitH = 40, kStroke = 4, kGap = 8, kMargin = 8;
    const int width = kMargin * 2 + static_cast<int>(digits.size()) * (kDigitW + kGap);
    const int height = kMargin * 2 + kDigitH;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFFF4F6FAu);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) pixels[static_cast<std::size_t>(y) * width + x] = 0xFF1F4FA0u;
        }
    };
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') continue;
        const unsigned char s = kSegments[digits[i] - '0'];
        const int x = kMargin + static_cast<int>(i) * (kDigitW + kGap), y = kMargin, half = kDigitH / 2;
        if (s & 0x01) fill(x, y, kDigitW, kStroke);
        if (s & 0x02) fill(x + kDigitW - kStroke, y, kStroke, half);
        if (s & 0x04) fill(x + kDigitW - kStroke, y + half, kStroke, half);
        if (s & 0x08) fill(x, y + kDigitH - kStroke, kDigitW, kStroke);
        if (s & 0x10) fill(x, y + half, kStroke, half);
        if (s & 0x20) fill(x, y, kStroke, half);
        if (s & 0x40) fill(x, y + half - kStroke / 2, kDigitW, kStroke);
    }
    return MakePng(width, height, pixels);
}

ApiAnswer WelfareRoutes::Captcha() {
    // Four digits from a simple generator: the stand-in needs variety, not secrecy.
    captchaSeed_ = captchaSeed_ * 1103515245u + 12345u;
    const std::string digits = std::to_string(1000 + (captchaSeed_ >> 8) % 9000);
    const std::string uuid = "cap-" + std::to_string(nextCaptcha_++);
    captchas_[uuid] = digits;
    ApiAnswer a;
    a.data["uuid"] = uuid;
    a.data["img"] = Base64(CaptchaPng(digits));
    return a;
}

ApiAnswer WelfareRoutes::Receive(std::int64_t accountId, const std::string& body) {
    auto sent = Members(body, {"uuid", "code"});
    if (!sent) return Refuse(400, kBadParameters);
    auto it = captchas_.find((*sent)["uuid"].asString());
    if (it == captchas_.end() || !SameText(it->second, (*sent)["code"].asString())) {
        return Refuse(500, "验证码错误");
    }
    captchas_.erase(it);  // each picture answers once
    if (!granted_.insert(accountId).second) return Refuse(500, "您已领取过了");
    const int n = nextPhone_++;
    accounts_.AddPhoneToAccount(accountId, AccountService::GiftPhone(890000 + n, "FREE-DEV-" + std::to_string(n),
                                                                     "免费云手机" + std::to_string(n)));
    return ApiAnswer{};
}

std::optional<ApiAnswer> WelfareRoutes::Handle(const std::string& api_path, const std::string& method,
                                               const std::string& token, const std::string& body,
                                               const std::string& target,
                                               const std::multimap<std::string, std::string>& query) {
    static const char* const kRoutes[] = {
        "/common/getSysConfigByConfigKey",
        "/app/group/booking/get618GroupBuyingAllPackageType",
        "/app/group/booking/geTnewest618GroupBuyingData",
        "/app/vip/v4/novice/package/list",
        "/app/vip/customize/package/list",
        "/app/activity/regWelfare",
        "/app/activity/captchaImage",
        "/app/activity/receive",
    };
    if (std::find(std::begin(kRoutes), std::end(kRoutes), api_path) == std::end(kRoutes)) return std::nullopt;
    const auto account = accounts_.AccountOfToken(token);
    if (!account) return Refuse(401, kExpiredText);
    std::lock_guard l(mu_);
    ApiAnswer a;
    if (api_path == "/app/activity/receive") {
        return method == "POST" ? Receive(*account, body) : Refuse(405, "请求方法不支持");
    }
    if (method != "GET") return Refuse(405, "请求方法不支持");
    if (api_path == "/common/getSysConfigByConfigKey") {
        auto key = query.find("configKey");
        auto value = key == query.end() ? config_.end() : config_.find(key->second);
        if (value != config_.end()) a.data = value->second;
    } else if (api_path == "/app/group/booking/get618GroupBuyingAllPackageType") {
        a.data = GroupBuyingPackages();
    } else if (api_path == "/app/group/booking/geTnewest618GroupBuyingData") {
        const std::int64_t left = std::max<std::int64_t>(0, campaignEndsMs_ - NowMs());
        a.data["id"] = Json::Int64(kCampaignId);
        a.data["isEnd"] = campaignEnded_ || left == 0;
        a.data["countdown"] = Json::Int64(left);
        a.data["cumulativePurchaseQuantity"] = 1500;
        a.data["currentPrice"] = 29.9;
        a.data["intelligentCurrentPrice"] = 29.9;
        a.data["respellQuantity"] = 12;
        a.data["fullReductionAmount"] = 2.5;
        a.data["soldPercentage"] = 62.5;
    } else if (api_path == "/app/vip/v4/novice/package/list") {
        a.data = PackageGroups(true);
    } else if (api_path == "/app/vip/customize/package/list") {
        a.data = PackageGroups(false);
    } else if (api_path == "/app/activity/regWelfare") {
        welfareTargets_.push_back(target);
        // A type a test set wins; an account that took its free phone sees its phones; then
        // the data set's promotion of the account; any other account the free-phone page.
        auto type = welfareTypes_.find(*account);
        const std::optional<int> given = accounts_.WelfareOf(*account);
        a.data["type"] = type != welfareTypes_.end() ? type->second
                         : granted_.count(*account)  ? kPhoneListType
                         : given                     ? *given
                                                     : kDefaultWelfareType;
    } else {
        return Captcha();
    }
    return a;
}

}  // namespace devservice
