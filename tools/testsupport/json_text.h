#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>

namespace testsupport {

// The JSON value of a text the test expects to be JSON; a test failure (and null) when it is not.
inline Json::Value ParseJsonOrFail(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << "\n" << text;
    return value;
}

}  // namespace testsupport
