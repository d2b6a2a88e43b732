#pragma once

#include <string>
#include <string_view>

// The skin picture of a phone's service tier: "pay/<code>_LOGO.png" for the four general
// tiers "VIP1" to "VIP4" (exactly), "pay/VIP_CUSTOM_LOGO.png" for any other code, the
// custom tiers included.
std::wstring TierLogoImage(std::string_view vipCode);
