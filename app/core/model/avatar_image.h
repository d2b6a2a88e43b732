#pragma once

#include <string>

#include "core/model/user_record.h"

// The picture that stands for a user wherever an avatar is shown: the record's avatar
// when it is a web address (it holds "http" anywhere), loaded by a URL image control
// through its cache; else the skin's default picture "common/avatar.png".
std::wstring GetAvatarImage(const UserRecord& user);
