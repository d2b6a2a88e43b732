#include "parsers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "answers.h"
#include "log_capture.h"

namespace gatepost {
namespace {

using namespace answers;

// Replaces the first occurrence of from in text; the case fails when it is absent.
std::string Edit(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture lacks: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Parsers, PhoneConnectReadsEveryMember) {
    PhoneConnectRsp r;
    ASSERT_EQ(ParsePhoneConnectRsp(r, kPhoneConnect), 0);
    EXPECT_EQ(r.requestPath, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.msg, "success");
    EXPECT_EQ(r.sessionId, "sess-1");
    EXPECT_EQ(r.instanceNo, "ins-001");
    EXPECT_EQ(r.userId, "10086");
    EXPECT_EQ(r.appPackage, "com.example.game");
    EXPECT_EQ(r.sessionSignExpireTime, 1700000000);
    EXPECT_EQ(r.sessionExpireTime, 1700003600);
    EXPECT_EQ(r.gCtrlNodeNo, "node-9");
    EXPECT_TRUE(r.preemption);
    EXPECT_EQ(r.streamInfo.tcpDomain, "t.example");
    EXPECT_EQ(r.streamInfo.tcpPort, 9000);
    EXPECT_EQ(r.streamInfo.udpDomain, "u.example");
    EXPECT_EQ(r.streamInfo.udpPort, 9001);
    EXPECT_EQ(r.streamInfo.webSocketDomain, "ws.example");
    EXPECT_EQ(r.streamInfo.webSocketPort, 8443);
    EXPECT_EQ(r.streamStrategyList, (std::vector<int32_t>{3, 1, 2}));
    ASSERT_EQ(r.subStreamInfoList.size(), 3u);
    EXPECT_EQ(r.subStreamInfoList[0].ispCode, ISP_CHINA_MOBILE);
    EXPECT_EQ(r.subStreamInfoList[1].ispCode, ISP_CHINA_TELECOM);
    EXPECT_EQ(r.subStreamInfoList[2].ispCode, ISP_CHINA_UNICOM);
    EXPECT_EQ(r.subStreamInfoList[1].label, "telecom");
    EXPECT_EQ(r.subStreamInfoList[1].tcpDomain, "tt.example");
    EXPECT_EQ(r.subStreamInfoList[1].tcpPort, 7);
    EXPECT_EQ(r.subStreamInfoList[1].webSocketPort, 2);
}

TEST(Parsers, GroupControlReadsEveryList) {
    PhoneGroupControlConnectRsp r;
    ASSERT_EQ(ParsePhoneGroupControlConnectRsp(r, kGroupControl), 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.msg, "");
    ASSERT_EQ(r.successList.size(), 2u);
    EXPECT_EQ(r.successList[0].sessionId, "g-1");
    EXPECT_EQ(r.successList[0].code, -1);
    EXPECT_EQ(r.successList[0].streamInfo.webSocketDomain, "a.example");
    // An element that lacks both times has both 0, whatever the element before held.
    EXPECT_EQ(r.successList[1].sessionSignExpireTime, 0);
    EXPECT_EQ(r.successList[1].sessionExpireTime, 0);
    EXPECT_EQ(r.successList[1].streamInfo.webSocketPort, 0);
    ASSERT_EQ(r.failList.size(), 1u);
    EXPECT_EQ(r.failList[0].instanceNo, "ins-x");
    EXPECT_EQ(r.failList[0].errorCode, 60102029);
    EXPECT_EQ(r.failList[0].errorMsg, "busy");
    ASSERT_EQ(r.idcServerNodeList.size(), 1u);
    EXPECT_EQ(r.idcServerNodeList[0].nodePort, 7000);
    ASSERT_EQ(r.idcServerNodeList[0].subServerNodeList.size(), 1u);
    EXPECT_EQ(r.idcServerNodeList[0].subServerNodeList[0].ispCode, ISP_CHINA_UNICOM);
    EXPECT_EQ(r.idcServerNodeList[0].subServerNodeList[0].nodeIp, "127.0.0.12");
}

TEST(Parsers, OtherAnswersReadEveryMember) {
    RefreshSessionRsp refresh;
    ASSERT_EQ(ParseRefreshSessionRsp(refresh, kRefreshSession), 0);
    EXPECT_EQ(refresh.sessionId, "sess-2");
    EXPECT_EQ(refresh.sessionSignExpireTime, 1700007200);

    SecurityTokenRsp token;
    ASSERT_EQ(ParseSecurityTokenRsp(token, kSecurityToken), 0);
    EXPECT_EQ(token.accessKey, "stat-ak");
    EXPECT_EQ(token.accessSecretKey, "abcSTATSECRET12345");

    MessageCollectRsp collect;
    ASSERT_EQ(ParseMessageCollectRsp(collect, kMessageCollect), 0);
    EXPECT_EQ(collect.msg, "ok");

    ScreenshotRsp shot;
    ASSERT_EQ(ParseScreenshotRsp(shot, kScreenshot), 0);
    ASSERT_EQ(shot.data.size(), 2u);
    EXPECT_STREQ(shot.data[1].instanceNo, "ins-2");
    EXPECT_STREQ(shot.data[1].picUrl, "https://img.example/2.png");

    LogReportConfigRsp config;
    ASSERT_EQ(ParseLogReportConfigRsp(config, kLogReportConfig), 0);
    EXPECT_EQ(config.logReportConfigId, "cfg-7");
    EXPECT_EQ(config.uploadConfig.url, "https://up.example/log");
    EXPECT_EQ(config.uploadConfig.method, "PUT");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(config.uploadConfig.headers, (Pairs{{"x-a", "1"}, {"x-b", "2"}}));
}

// One row: a parser, an answer, the expected result, the log line it must write
// ("" for none at all), and a check of the record.
enum class Kind { PhoneConnect, Refresh, Token, Collect, Group, Screenshot, LogConfig };

struct Row {
    const char* name;
    Kind kind;
    std::string text;
    int result;
    std::string log;  // a fragment of the one expected line; "" for no line
    std::function<void(const void*)> check = nullptr;
};

template <typename T>
std::function<void(const void*)> On(std::function<void(const T&)> fn) {
    return [fn](const void* record) { fn(*static_cast<const T*>(record)); };
}

// Parses text with the parser of kind and runs check on the record.
int ParseRow(const Row& row) {
    auto go = [&](auto record, auto parser) {
        int result = parser(record, row.text);
        if (row.check) row.check(&record);
        return result;
    };
    switch (row.kind) {
        case Kind::PhoneConnect: return go(PhoneConnectRsp{}, ParsePhoneConnectRsp);
        case Kind::Refresh: return go(RefreshSessionRsp{}, ParseRefreshSessionRsp);
        case Kind::Token: return go(SecurityTokenRsp{}, ParseSecurityTokenRsp);
        case Kind::Collect: return go(MessageCollectRsp{}, ParseMessageCollectRsp);
        case Kind::Group: return go(PhoneGroupControlConnectRsp{}, ParsePhoneGroupControlConnectRsp);
        case Kind::Screenshot: return go(ScreenshotRsp{}, ParseScreenshotRsp);
        case Kind::LogConfig: return go(LogReportConfigRsp{}, ParseLogReportConfigRsp);
    }
    return 99;
}

std::vector<Row> Rows() {
    const std::string long_url(300, 'p');
    return {
        // "msg" is required only in four answers.
        {"phone connect without msg", Kind::PhoneConnect, Edit(kPhoneConnect, R"("msg": "success",)", ""), -1,
         "[GATEPOST]Json Get [root][msg] failed"},
        {"refresh with a number for msg", Kind::Refresh, Edit(kRefreshSession, R"("ok")", "1"), -1,
         "Json Get [root][msg] failed"},
        {"collect without msg", Kind::Collect, R"({"code": 0})", -1, "Json Get [root][msg] failed"},
        {"group without msg", Kind::Group, kGroupControl, 0, ""},
        {"screenshot without msg", Kind::Screenshot, kScreenshot, 0, ""},
        {"log config without msg", Kind::LogConfig, kLogReportConfig, 0, ""},
        {"optional msg of another type is skipped", Kind::Group, Edit(kGroupControl, R"("code": 0,)", R"("code": 0, "msg": 5,)"),
         0, "", On<PhoneGroupControlConnectRsp>([](auto& r) { EXPECT_EQ(r.msg, ""); })},

        // "code": a 32-bit JSON integer.
        {"code as a string", Kind::PhoneConnect, Edit(kPhoneConnect, R"("code": 0)", R"("code": "0")"), -1,
         "[GATEPOST]Json Get [root][code] failed", On<PhoneConnectRsp>([](auto& r) { EXPECT_EQ(r.code, -1); })},
        {"code beyond 32 bits", Kind::Collect, R"({"code": 4294967296, "msg": ""})", -1, "Json Get [root][code] failed"},
        {"code huge", Kind::Collect, R"({"code": 1e300, "msg": ""})", -1, "Json Get [root][code] failed"},
        {"code a service error", Kind::Collect, R"({"code": 60103013, "msg": "expired"})", 0, "",
         On<MessageCollectRsp>([](auto& r) { EXPECT_EQ(r.code, 60103013); })},
        {"root an array", Kind::Screenshot, "[1, 2]", -1, "Json Get [root][code] failed"},
        {"root a number", Kind::Token, "42", -1, "Json Get [root][code] failed"},

        // "data".
        {"phone connect without data", Kind::PhoneConnect, R"({"code": 0, "msg": ""})", -1, "",
         On<PhoneConnectRsp>([](auto& r) { EXPECT_EQ(r.code, 0); })},
        {"phone connect data a string", Kind::PhoneConnect, R"({"code": 0, "msg": "", "data": "x"})", -1, ""},
        {"log config data an array", Kind::LogConfig, R"({"code": 0, "data": []})", -1, ""},
        {"screenshot data an object", Kind::Screenshot, R"({"code": 0, "data": {"instanceNo": "a"}})", 0, "",
         On<ScreenshotRsp>([](auto& r) { EXPECT_TRUE(r.data.empty()); })},
        {"screenshot without data", Kind::Screenshot, R"({"code": 0})", 0, ""},
        {"collect ignores data", Kind::Collect, R"({"code": 0, "msg": "", "data": [1]})", 0, ""},

        // The stream endpoints.
        {"phone connect without webSocketPort", Kind::PhoneConnect, Edit(kPhoneConnect, R"(, "webSocketPort": 8443)", ""),
         -1, "[GATEPOST]Json Get [streamInfo][webSocketPort] failed"},
        {"group element without webSocketPort", Kind::Group,
         Edit(kGroupControl, R"(, "webSocketPort": 1)", ""), 0, "",
         On<PhoneGroupControlConnectRsp>([](auto& r) { EXPECT_EQ(r.successList[0].streamInfo.webSocketPort, 0); })},
        {"phone connect without streamInfo", Kind::PhoneConnect, Edit(kPhoneConnect, R"("streamInfo")", R"("streamInfoX")"),
         -1, "[GATEPOST]Json Get streamInfo failed"},
        {"phone connect streamInfo a string", Kind::PhoneConnect,
         R"({"code": 0, "msg": "", "data": {"sessionId": "s", "streamInfo": "ws://x"}})", -1, "Json Get streamInfo failed"},
        {"optional port of another type is skipped", Kind::PhoneConnect, Edit(kPhoneConnect, "9000", R"("9000")"), 0, "",
         On<PhoneConnectRsp>([](auto& r) { EXPECT_EQ(r.streamInfo.tcpPort, 0); })},

        // Group-control node.
        {"group element without gCtrlNodeNo", Kind::Group, Edit(kGroupControl, R"(, "gCtrlNodeNo": "n2")", ""), -1,
         "[GATEPOST]Json Get [successList][gCtrlNodeNo] failed",
         On<PhoneGroupControlConnectRsp>([](auto& r) { EXPECT_EQ(r.successList.size(), 2u); })},
        {"phone connect without gCtrlNodeNo", Kind::PhoneConnect, Edit(kPhoneConnect, R"("gCtrlNodeNo": "node-9",)", ""),
         0, "", On<PhoneConnectRsp>([](auto& r) { EXPECT_EQ(r.gCtrlNodeNo, ""); })},
        {"fail element without errorCode", Kind::Group, Edit(kGroupControl, R"("errorCode": 60102029, )", ""), -1,
         "Json Get [failList][errorCode] failed"},
        {"idc node without nodePort", Kind::Group, Edit(kGroupControl, R"(, "nodePort": 7001)", ""), -1,
         "Json Get [subServerNodeList][nodePort] failed"},

        // Carrier lines.
        {"carrier code in lower case", Kind::PhoneConnect, Edit(kPhoneConnect, "CHINA_MOBILE", "china_mobile"), -1,
         "[GATEPOST]Unknown isp code [china_mobile]"},
        {"carrier code a number", Kind::PhoneConnect, Edit(kPhoneConnect, R"("CHINA_MOBILE")", "0"), -1,
         "Json Get [subStreamInfoList][ispCode] failed"},
        {"sub-server carrier unknown", Kind::Group, Edit(kGroupControl, "CHINA_UNICOM", "CHINA_UNICOM "), -1,
         "Unknown isp code [CHINA_UNICOM ]"},
        {"failure leaves the list at full length", Kind::PhoneConnect, Edit(kPhoneConnect, R"("label": "telecom", )", ""),
         -1, "Json Get [subStreamInfoList][label] failed", On<PhoneConnectRsp>([](auto& r) {
             EXPECT_EQ(r.sessionId, "sess-1");
             ASSERT_EQ(r.subStreamInfoList.size(), 3u);
             EXPECT_EQ(r.subStreamInfoList[0].label, "mobile");
             EXPECT_EQ(r.subStreamInfoList[2].label, "");
         })},

        // Flags and lists.
        {"preemption the number 1", Kind::PhoneConnect, Edit(kPhoneConnect, R"("preemption": true)", R"("preemption": 1)"),
         0, "", On<PhoneConnectRsp>([](auto& r) { EXPECT_FALSE(r.preemption); })},
        {"strategy list null, bool and fraction", Kind::PhoneConnect, Edit(kPhoneConnect, "[3, 1, 2]", "[null, true, 2.9]"),
         0, "", On<PhoneConnectRsp>([](auto& r) { EXPECT_EQ(r.streamStrategyList, (std::vector<int32_t>{0, 1, 2})); })},
        {"strategy list element a string", Kind::PhoneConnect, Edit(kPhoneConnect, "[3, 1, 2]", R"([3, "1"])"), -1,
         "Json Get [streamStrategyList][1] failed"},
        {"strategy list element huge", Kind::PhoneConnect, Edit(kPhoneConnect, "[3, 1, 2]", "[1e99]"), -1,
         "Json Get [streamStrategyList][0] failed"},
        {"sub stream element a number", Kind::PhoneConnect,
         R"({"code":0,"msg":"","data":{"sessionId":"s","streamInfo":{"webSocketDomain":"d","webSocketPort":1},"subStreamInfoList":[7]}})",
         -1, "Json Get [subStreamInfoList][0] failed"},
        {"success list element a string", Kind::Group, R"({"code":0,"data":{"successList":["x"]}})", -1,
         "Json Get [successList][0] failed"},
        {"optional list of another type is skipped", Kind::Group, R"({"code":0,"data":{"failList":{"a":1}}})", 0, ""},

        // Times.
        {"time text 42", Kind::Refresh, Edit(kRefreshSession, "1700007200", "42"), 0, "",
         On<RefreshSessionRsp>([](auto& r) { EXPECT_EQ(r.sessionSignExpireTime, 42); })},
        {"time text blank minus 7 letter", Kind::PhoneConnect, Edit(kPhoneConnect, R"("1700000000")", R"(" -7a")"), 0, "",
         On<PhoneConnectRsp>([](auto& r) { EXPECT_EQ(r.sessionSignExpireTime, -7); })},
        {"only the sign expiry given", Kind::PhoneConnect, Edit(kPhoneConnect, R"("sessionExpireTime": "1700003600",)", ""),
         0, "", On<PhoneConnectRsp>([](auto& r) {
             EXPECT_EQ(r.sessionSignExpireTime, 1700000000);
             EXPECT_EQ(r.sessionExpireTime, 0);
         })},
        {"time as a number is not read", Kind::Refresh, Edit(kRefreshSession, R"("1700007200")", "1700007200"), 0, "",
         On<RefreshSessionRsp>([](auto& r) { EXPECT_EQ(r.sessionSignExpireTime, 0); })},
        {"time beyond 64 bits", Kind::Refresh, Edit(kRefreshSession, "1700007200", "99999999999999999999"), 0, "",
         On<RefreshSessionRsp>([](auto& r) { EXPECT_EQ(r.sessionSignExpireTime, 0); })},
        {"time at the 64-bit limits", Kind::Group,
         R"({"code":0,"data":{"successList":[{"sessionId":"a","gCtrlNodeNo":"n","sessionSignExpireTime":"9223372036854775807","sessionExpireTime":"-9223372036854775808"}]}})",
         0, "", On<PhoneGroupControlConnectRsp>([](auto& r) {
             EXPECT_EQ(r.successList[0].sessionSignExpireTime, INT64_MAX);
             EXPECT_EQ(r.successList[0].sessionExpireTime, INT64_MIN);
         })},

        // Screenshots and uploads.
        {"screenshot url of 300 bytes", Kind::Screenshot,
         R"({"code":0,"data":[{"instanceNo":"i","picUrl":")" + long_url + R"("}]})", 0, "",
         On<ScreenshotRsp>([long_url](auto& r) { EXPECT_EQ(std::string(r.data[0].picUrl), long_url.substr(0, 255)); })},
        {"screenshot item without picUrl", Kind::Screenshot, R"({"code":0,"data":[{"instanceNo":"i"}]})", -1,
         "Json Get [data][picUrl] failed"},
        {"upload header without key", Kind::LogConfig, Edit(kLogReportConfig, R"("key": "x-b", )", ""), 0, "",
         On<LogReportConfigRsp>([](auto& r) {
             ASSERT_EQ(r.uploadConfig.headers.size(), 2u);
             EXPECT_EQ(r.uploadConfig.headers[1].first, "");
             EXPECT_EQ(r.uploadConfig.headers[1].second, "2");
         })},
        {"upload header element a number", Kind::LogConfig, Edit(kLogReportConfig, R"({"key": "x-a", "value": "1"})", "1"), -1,
         "Json Get [headers][0] failed"},
        {"upload config a string is skipped", Kind::LogConfig, R"({"code":0,"data":{"uploadConfig":"x"}})", 0, ""},

        // Not JSON.
        {"not json", Kind::Refresh, "<html>502</html>", -1, "[GATEPOST]parse json[<html>502</html>] failed"},
        {"empty answer", Kind::Collect, "", -1, "parse json[] failed"},
        {"comments are allowed", Kind::Collect, "// note\n{\"code\": 0, /* x */ \"msg\": \"\"}", 0, ""},
        {"nesting beyond the reader's limit", Kind::Group, std::string(100000, '[') + std::string(100000, ']'), -1,
         "parse json["},
    };
}

TEST(Parsers, Table) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        EXPECT_EQ(ParseRow(row), row.result);
        auto lines = log.Texts();
        if (row.log.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(row.log), std::string::npos) << lines[0];
            EXPECT_EQ(log.Lines()[0].level, 60);
        }
    }
}

TEST(Parsers, FailureLinesQuoteOnlyTheHeadOfAnAnswer) {
    LogCapture log;
    PhoneConnectRsp r;
    EXPECT_EQ(ParsePhoneConnectRsp(r, std::string(100000, 'x')), -1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_LT(log.Lines()[0].text.size(), 700u);
}

TEST(Parsers, SecurityTokenFailureNeverQuotesTheAnswer) {
    LogCapture log;
    SecurityTokenRsp r;
    // A truncated answer that already holds the secret.
    EXPECT_EQ(ParseSecurityTokenRsp(r, R"({"code":0,"msg":"","data":{"accessSecretKey":"TOPSECRET")"), -1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "[GATEPOST]parse json[] failed");
}

}  // namespace
}  // namespace gatepost
