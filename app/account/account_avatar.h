#pragma once

#include <string>

#include "base/text_convert.h"

// The picture an avatar address shows: the address itself when it is a web address, the
// skin's default avatar otherwise (an empty address included).
inline std::wstring GetAvatarImage(const std::string& avatar) {
    if (avatar.find("http") == std::string::npos) return L"common/avatar.png";
    return Utf8ToWide(avatar);
}
