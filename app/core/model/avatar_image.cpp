#include "core/model/avatar_image.h"

#include "base/text_convert.h"

std::wstring GetAvatarImage(const UserRecord& user) {
    // An object-storage key without a scheme is no picture the client can load.
    if (user.avatar.find("http") != std::string::npos) return Utf8ToWide(user.avatar);
    return L"common/avatar.png";
}
