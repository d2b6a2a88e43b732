#include "core/model/user_record.h"

#include <json/value.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "os/profile_file.h"

namespace {

// A member as text: strings as they are, numbers and booleans in their text form,
// anything else (missing, null, arrays, objects) empty.
std::string TextOf(const Json::Value& data, const char* name) {
  const Json::Value& value = data[name];
  if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
  return {};
}

// The decimal integer a member holds, whether sent as a number or as text; 0 otherwise.
int IntOf(const Json::Value& data, const char* name) { return os::ParseLeadingInt(TextOf(data, name)); }

std::int64_t Int64Of(const Json::Value& data, const char* name) {
  const Json::Value& value = data[name];
  if (value.isInt64()) return value.asInt64();
  if (value.isUInt64()) return static_cast<std::int64_t>(value.asUInt64());
  if (value.isDouble()) {
    double d = value.asDouble();
    bool fits = std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18;
    return fits ? static_cast<std::int64_t>(d) : 0;
  }
  if (value.isString()) {
    std::string text = value.asString();
    long long parsed = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%lld%c", &parsed, &extra) == 1) return parsed;
  }
  return 0;
}

}  // namespace

void ParseLoginData(UserRecord& record, const Json::Value& root) {
  static const Json::Value kEmpty;
  const Json::Value& data = root.isObject() && root["data"].isObject() ? root["data"] : kEmpty;
  record.md5pwd = TextOf(data, "password");
  record.token = TextOf(data, "token");
  record.id = Int64Of(data, "id");
  record.uuid = TextOf(data, "uuid");
  record.phoneNumber = TextOf(data, "phoneNumber");
  record.nickName = TextOf(data, "nickName");
  record.avatar = TextOf(data, "avatar");
  record.loginIp = TextOf(data, "loginIp");
  record.status = IntOf(data, "status");
  record.sex = IntOf(data, "sex");
  record.isVoice = IntOf(data, "isVoice");
  record.isMic = IntOf(data, "isMic");
  record.isCamera = IntOf(data, "isCamera");
  record.isFull = IntOf(data, "isFull");
  record.channelCode = TextOf(data, "channelCode");
  record.loginDate = FormatLoginDate(std::time(nullptr));
}

std::string FormatLoginDate(std::time_t when) {
  std::tm local{};
  char text[64];
  if (when == static_cast<std::time_t>(-1) || localtime_r(&when, &local) == nullptr) {
    return "0000-00-00 00:00:00";
  }
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
