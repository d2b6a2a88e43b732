#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

// The one way the client reads JSON that comes from outside (service replies, downloaded
// pages, files): strict about what follows the value, so a text that only starts like
// JSON is not JSON, and never throwing. The reader throws on input nested deeper than
// it goes; such a text is simply not JSON here, so nothing a peer sends can end a task
// with an exception. `root` is left null on failure.
bool ParseJson(std::string_view text, Json::Value& root);

// The compact form the client sends: no indentation, UTF-8 as it is (not \u escapes).
std::string CompactJson(const Json::Value& value);
