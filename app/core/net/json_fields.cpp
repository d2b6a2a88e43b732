#include "core/net/json_fields.h"

#include <json/json.h>

#include <charconv>

const Json::Value& JsonMember(const Json::Value& object, const char* key) {
    return object.isObject() ? object[key] : Json::Value::nullSingleton();
}

std::string JsonText(const Json::Value& object, const char* key) {
    const Json::Value& m = JsonMember(object, key);
    return m.isString() ? m.asString() : std::string();
}

std::int64_t JsonInt64(const Json::Value& object, const char* key) {
    const Json::Value& m = JsonMember(object, key);
    if (m.isInt64()) return m.asInt64();
    if (m.isBool()) return m.asBool() ? 1 : 0;
    return 0;
}

int JsonInt(const Json::Value& object, const char* key) {
    const Json::Value& m = JsonMember(object, key);
    return m.isInt() ? m.asInt() : (m.isBool() ? static_cast<int>(m.asBool()) : 0);
}

int JsonNumberText(const Json::Value& object, const char* key) {
    const Json::Value& m = JsonMember(object, key);
    if (m.isInt()) return m.asInt();
    const std::string text = JsonText(object, key);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}
