#pragma once

// What the stand-in's account, profile and device routes share: their common refusals,
// reading a request body, and the small text helpers.
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "devservice/accounts.h"

namespace devservice {

inline constexpr const char* kExpiredText = "登录已过期，请重新登录";
inline constexpr const char* kBadParameters = "参数错误";

ApiAnswer Refuse(int code, std::string msg);

// The body as a JSON object; nothing when it is not one.
std::optional<Json::Value> ObjectBody(const std::string& body);
// The body as an object whose named members are strings and integers; nothing otherwise.
std::optional<Json::Value> Members(const std::string& body, std::initializer_list<const char*> strings,
                                   std::initializer_list<const char*> integers = {});

std::string Hex(const unsigned char* bytes, std::size_t size);
std::string Md5Hex(const std::string& text);
// Constant-time comparison, so a secret cannot be guessed byte by byte.
bool SameText(const std::string& a, const std::string& b);
// "yyyy-MM-dd HH:mm:ss" in local time, as the service writes moments.
std::string FormatTime(std::int64_t when);
// Eleven digits.
bool IsMobile(const std::string& mobile);

}  // namespace devservice
