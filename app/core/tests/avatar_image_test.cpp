#include <gtest/gtest.h>

#include "core/model/avatar_image.h"
#include "core/model/tier_logo.h"

namespace {

TEST(AvatarImage, WebAddressAnywhereElseDefaultPicture) {
    const struct {
        const char* avatar;
        const wchar_t* image;
    } cases[] = {
        {"", L"common/avatar.png"},
        {"avatar/10001/head.png", L"common/avatar.png"},      // a storage key without a scheme
        {"HTTPS://cdn.example/a.png", L"common/avatar.png"},  // the match is case-sensitive
        {"https://cdn.example/头像.png", L"https://cdn.example/头像.png"},
        {"cdn.example/redirect?to=http", L"cdn.example/redirect?to=http"},  // not at the start
    };
    for (const auto& c : cases) {
        UserRecord user;
        user.avatar = c.avatar;
        EXPECT_EQ(GetAvatarImage(user), c.image) << c.avatar;
    }
}

TEST(TierLogo, FourGeneralTiersByNameEveryOtherCodeCustom) {
    const struct {
        const char* code;
        const wchar_t* image;
    } cases[] = {
        {"VIP1", L"pay/VIP1_LOGO.png"},       {"VIP4", L"pay/VIP4_LOGO.png"},   {"VIP5", L"pay/VIP_CUSTOM_LOGO.png"},
        {"vip1", L"pay/VIP_CUSTOM_LOGO.png"}, {"", L"pay/VIP_CUSTOM_LOGO.png"}, {"CUSTOM1", L"pay/VIP_CUSTOM_LOGO.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(TierLogoImage(c.code), c.image) << c.code;
}

}  // namespace
