#pragma once

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

// Members of service replies read leniently: a member of the wrong type (or absent) reads
// as the empty text or 0, so one odd field never rejects a whole reply. A value that is not
// an object has no members: the reader's own lookup throws on one.
const Json::Value& JsonMember(const Json::Value& object, const char* key);  // null when absent
std::string JsonText(const Json::Value& object, const char* key);
std::int64_t JsonInt64(const Json::Value& object, const char* key);  // integers and booleans
int JsonInt(const Json::Value& object, const char* key);             // integers and booleans
// A number the service sends as text (or as a number): the whole text as a decimal
// integer, else 0.
int JsonNumberText(const Json::Value& object, const char* key);
