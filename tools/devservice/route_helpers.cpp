#include "devservice/route_helpers.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>

#include <json/reader.h>

namespace devservice {

ApiAnswer Refuse(int code, std::string msg) {
    ApiAnswer a;
    a.code = code;
    a.msg = std::move(msg);
    return a;
}

std::optional<Json::Value> ObjectBody(const std::string& body) {
    Json::CharReaderBuilder b;
    Json::Value root;
    std::string errors;
    std::istringstream in(body);
    if (!Json::parseFromStream(b, in, &root, &errors) || !root.isObject()) return std::nullopt;
    return root;
}

std::optional<Json::Value> Members(const std::string& body, std::initializer_list<const char*> strings,
                                   std::initializer_list<const char*> integers) {
    auto root = ObjectBody(body);
    if (!root) return std::nullopt;
    for (const char* name : strings)
        if (!(*root)[name].isString()) return std::nullopt;
    for (const char* name : integers)
        if (!(*root)[name].isIntegral()) return std::nullopt;
    return root;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    return Hex(digest, size);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string FormatTime(std::int64_t when) {
    std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool IsMobile(const std::string& mobile) {
    return mobile.size() == 11 &&
           std::all_of(mobile.begin(), mobile.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace devservice
