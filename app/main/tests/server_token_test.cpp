#include "main/server_token.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include "core/net/json_parse.h"

namespace {

struct LinesCase {
    const char* name;
    const char* token;
    ControlLines want;
};

TEST(ServerToken, CarrierLinesFromEveryShapeOfToken) {
    const LinesCase cases[] = {
        {"several objects: the first",
         R"({"controlInfoList":[{"ctLine":"127.0.0.2","cuLine":"127.0.0.3","cmccLine":"127.0.0.4","controlPort":9001},)"
         R"({"ctLine":"10.0.0.9","cuLine":"","cmccLine":"","controlPort":1}],"x":1})",
         {"127.0.0.2", "127.0.0.3", "127.0.0.4", 9001}},
        {"no list mark: the object itself",
         R"({"ctLine":"a","cuLine":"b","cmccLine":"c","controlPort":"77"})",
         {"a", "b", "c", 77}},
        {"keys missing", R"({"controlInfoList":[{"other":1}]})", {"", "", "", 0}},
        {"empty list", R"({"controlInfoList":[]})", {"", "", "", 0}},
        {"not JSON: the older cut, first value of the list",
         R"(token;"controlInfoList":[{"ctLine":"x","controlPort":5},{"ctLine":"y"}];tail)",
         {"x", "", "", 5}},
        {"not JSON and no mark", "garbage", {"", "", "", 0}},
        {"a port that is not a number", R"({"ctLine":"a","controlPort":"80x"})", {"a", "", "", 0}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ControlLines got = ParseControlLines(c.token);
        EXPECT_EQ(got.ctLine, c.want.ctLine);
        EXPECT_EQ(got.cuLine, c.want.cuLine);
        EXPECT_EQ(got.cmccLine, c.want.cmccLine);
        EXPECT_EQ(got.controlPort, c.want.controlPort);
    }
}

ServerTokenReply Reply(const char* json) {
    Json::Value root;
    EXPECT_TRUE(ParseJson(json, root));
    return ParseServerTokenReply(root);
}

PadInfo Pad(int supplierKind) {
    PadInfo pad;
    pad.id = 7;
    pad.instanceCode = "CODE7";
    pad.supplierKind = supplierKind;
    pad.ctLine = "old-ct";
    pad.cuLine = "old-cu";
    pad.cmccLine = "old-cmcc";
    pad.controlPort = 1;
    return pad;
}

TEST(ServerToken, TheRecordTakesOnlyItsOwnReply) {
    const char* tokenReply =
        R"({"code":200,"data":{"id":7,"instanceCode":"CODE7","sessionId":"s2","controlIp":"127.0.0.1",)"
        R"("controlPort":"8443","serverToken":"{\"controlInfoList\":[{\"ctLine\":\"c\",\"cuLine\":\"u\",)"
        R"(\"cmccLine\":\"m\",\"controlPort\":9000}]}"}})";

    PadInfo tile = Pad(kSupplierBaidu);
    ASSERT_TRUE(ApplyServerTokenReply(tile, Reply(tokenReply), true));
    EXPECT_EQ(tile.sessionId, "s2");
    EXPECT_EQ(tile.controlIp, "127.0.0.1");
    EXPECT_EQ(tile.ctLine, "c");
    EXPECT_EQ(tile.cmccLine, "m");
    EXPECT_EQ(tile.controlPort, 9000);  // the token's port wins over the reply's

    PadInfo row = Pad(kSupplierBaidu);  // a list row's open action leaves the lines alone
    ASSERT_TRUE(ApplyServerTokenReply(row, Reply(tokenReply), false));
    EXPECT_EQ(row.ctLine, "old-ct");
    EXPECT_EQ(row.controlPort, 8443);

    PadInfo other = Pad(kSupplierHuoshan);  // only kind 0 reads lines
    ASSERT_TRUE(ApplyServerTokenReply(other, Reply(tokenReply), true));
    EXPECT_EQ(other.cuLine, "old-cu");

    PadInfo emptyToken = Pad(kSupplierBaidu);
    ASSERT_TRUE(ApplyServerTokenReply(
        emptyToken, Reply(R"({"data":{"id":7,"instanceCode":"CODE7","controlPort":"12","serverToken":""}})"), true));
    EXPECT_EQ(emptyToken.ctLine, "old-ct");
    EXPECT_EQ(emptyToken.controlPort, 12);

    PadInfo stale = Pad(kSupplierBaidu);
    EXPECT_FALSE(
        ApplyServerTokenReply(stale, Reply(R"({"data":{"id":8,"instanceCode":"CODE8","sessionId":"x"}})"), true));
    EXPECT_EQ(stale.instanceCode, "CODE7");
    EXPECT_TRUE(stale.sessionId.empty());

    PadInfo noCode = Pad(kSupplierBaidu);  // the key of the record never goes blank
    ASSERT_TRUE(ApplyServerTokenReply(noCode, Reply(R"({"data":{"id":7,"sessionId":"s3"}})"), false));
    EXPECT_EQ(noCode.instanceCode, "CODE7");
    EXPECT_EQ(noCode.sessionId, "s3");
}

// Replies reach the parser as the envelope left them, but a root of another kind (from any
// other caller) is a failed answer, not an exception.
TEST(ServerToken, ARootThatIsNotAnObjectIsAFailedAnswer) {
    for (const char* text : {R"([{"data":{"id":7}}])", R"("data")", "7", "true", "null"}) {
        SCOPED_TRACE(text);
        const ServerTokenReply parsed = Reply(text);
        EXPECT_EQ(parsed.id, 0);
        EXPECT_TRUE(parsed.sessionId.empty());
        PadInfo pad = Pad(kSupplierBaidu);  // no record takes it
        EXPECT_FALSE(ApplyServerTokenReply(pad, parsed, true));
        EXPECT_EQ(pad.ctLine, "old-ct");
    }
}

}  // namespace
