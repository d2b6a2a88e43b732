#include "shop/shop_tables.h"

const std::array<GeneralTier, 4>& GeneralTierTable() {
    static const std::array<GeneralTier, 4> table{{
        {"VIP1", L"畅玩型"},
        {"VIP2", L"标准型"},
        {"VIP3", L"高级型"},
        {"VIP4", L"旗舰型"},
    }};
    return table;
}

const std::array<const wchar_t*, 3>* TierTips(std::string_view code) {
    static const std::array<const wchar_t*, 3> vip1{L"轻度挂机", L"日常签到", L"入门之选"};
    static const std::array<const wchar_t*, 3> vip2{L"手游多开", L"流畅挂机", L"性价比高"};
    static const std::array<const wchar_t*, 3> vip3{L"大型手游", L"高帧运行", L"稳定不卡"};
    static const std::array<const wchar_t*, 3> vip4{L"旗舰性能", L"独享资源", L"全能之选"};
    if (code == "VIP1") return &vip1;
    if (code == "VIP2") return &vip2;
    if (code == "VIP3") return &vip3;
    if (code == "VIP4") return &vip4;
    return nullptr;
}

SystemFeatures SystemFeatureTable(std::string_view tier, std::string_view version) {
    SystemFeatures f;
    if (version == "V8") {
        f.android = L"安卓8.1系统";
        f.cpu = L"8核处理器";
    } else if (version == "V10") {
        f.android = L"安卓10系统";
        f.cpu = L"8核高性能处理器";
    } else {
        // A newer system ("V13", "V14", ...) names its own version; any other code is the
        // current flagship system.
        const bool numbered = version.size() > 1 && version[0] == 'V' && version.size() <= 4 &&
                              version.find_first_not_of("0123456789", 1) == std::string_view::npos;
        f.android = numbered && version != "V12" ? L"安卓" + std::wstring(version.begin() + 1, version.end()) + L"系统"
                                                 : std::wstring(L"安卓12系统");
        f.cpu = L"8核旗舰处理器";
    }
    const bool v8 = version == "V8";
    if (tier == "VIP1") {
        f.memory = v8 ? L"2G运行内存" : L"3G运行内存";
        f.storage = v8 ? L"16G存储空间" : L"32G存储空间";
    } else if (tier == "VIP2") {
        f.memory = v8 ? L"3G运行内存" : L"4G运行内存";
        f.storage = v8 ? L"32G存储空间" : L"64G存储空间";
    } else if (tier == "VIP3") {
        f.memory = v8 ? L"4G运行内存" : L"6G运行内存";
        f.storage = v8 ? L"64G存储空间" : L"128G存储空间";
    } else if (tier == "VIP4") {
        f.keepLayoutTexts = v8;
        f.showMachine = !v8;
        f.memory = L"8G运行内存";
        f.storage = L"128G存储空间";
    } else {
        f.memory = L"游戏专属配置";
        f.storage = L"按需定制存储";
    }
    return f;
}
