#include "core/model/tier_logo.h"

#include "base/text_convert.h"

std::wstring TierLogoImage(std::string_view vipCode) {
    if (vipCode == "VIP1" || vipCode == "VIP2" || vipCode == "VIP3" || vipCode == "VIP4") {
        return L"pay/" + Utf8ToWide(vipCode) + L"_LOGO.png";
    }
    return L"pay/VIP_CUSTOM_LOGO.png";
}
