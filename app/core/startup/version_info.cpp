#include "core/startup/version_info.h"

#include <json/value.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

const Json::Value& Member(const Json::Value& object, const char* name) {
  static const Json::Value kNull;
  if (!object.isObject()) return kNull;
  const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
  return found != nullptr ? *found : kNull;
}

std::string TextOf(const Json::Value& data, const char* name) {
  const Json::Value& value = Member(data, name);
  return value.isString() ? value.asString() : std::string();
}

// The integer a member holds as a number or as decimal text, when it lies in [lo, hi].
std::int64_t IntegerOf(const Json::Value& data, const char* name, std::int64_t lo, std::int64_t hi) {
  const Json::Value& value = Member(data, name);
  std::int64_t result = 0;
  if (value.isInt64()) {
    result = value.asInt64();
  } else if (value.isString()) {
    const std::string text = value.asString();
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, result);
    if (ec != std::errc() || end != last || first == last) return 0;
  } else {
    return 0;  // missing, null, boolean, fraction, out of range, array or object
  }
  return result < lo || result > hi ? 0 : result;
}

}  // namespace

// Compared as versionCode > code + 1, the same as versionCode - 1 > code without the
// overflow at the lowest value.
bool ShouldOfferUpdate(std::int64_t versionCode) { return versionCode > std::int64_t{kClientVersionCode} + 1; }

VersionInfo ParseVersionInfo(const Json::Value& reply) {
  const Json::Value& data = Member(reply, "data");
  constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  VersionInfo info;
  info.id = IntegerOf(data, "id", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  info.version = TextOf(data, "version");
  info.versionCode = static_cast<std::int32_t>(IntegerOf(data, "versionCode", kInt32Min, kInt32Max));
  info.channelCode = TextOf(data, "channelCode");
  info.fileUrl = TextOf(data, "fileUrl");
  info.content = TextOf(data, "content");
  info.forceUpdate = static_cast<std::int32_t>(IntegerOf(data, "forceUpdate", kInt32Min, kInt32Max));
  return info;
}
