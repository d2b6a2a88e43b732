#include "core/net/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Outside text either parses whole or is "not JSON" with nothing left behind; the reader's
// exceptions never leave the call.
TEST(ParseJson, WholeDocumentsOnlyAndNeverAThrow) {
    const struct {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        {"object", R"({"code":200,"data":{"rows":[1,2]}})", true},
        {"nested as deep as the reader goes", Nested(900), true},
        {"nested deeper", Nested(1001), false},
        {"far deeper", Nested(100000), false},
        {"junk after the value", R"({"a":1} x)", false},
        {"cut short", R"({"a":[1,2)", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json::Value root(Json::objectValue);
        root["stale"] = 1;
        bool parsed = false;
        EXPECT_NO_THROW(parsed = ParseJson(c.text, root));
        EXPECT_EQ(parsed, c.parses);
        if (!c.parses) {
            EXPECT_TRUE(root.isNull()) << "nothing of a failed parse is kept";
        }
    }
}

}  // namespace
