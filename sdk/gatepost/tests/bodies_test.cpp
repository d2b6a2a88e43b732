#include "bodies.h"

#include <gtest/gtest.h>

// The request bodies byte for byte: the service checks a signature over exactly
// these bytes, so their rendering (tabs, " : ", members in key order, a closing
// line feed) is part of the protocol.
namespace gatepost {
namespace {

TEST(Bodies, PhoneConnect) {
    EXPECT_EQ(BuildPhoneConnectBody({"10086", "ins-001", "dGlja2V0", "HD"}),
              "{\n"
              "\t\"clientTicket\" : \"dGlja2V0\",\n"
              "\t\"instanceNo\" : \"ins-001\",\n"
              "\t\"sdkStreamLevel\" : \"HD\",\n"
              "\t\"userId\" : \"10086\"\n"
              "}\n");
    // No stream level: the member is left out, not sent empty.
    EXPECT_EQ(BuildPhoneConnectBody({"10086", "", "dGlja2V0", ""}),
              "{\n"
              "\t\"clientTicket\" : \"dGlja2V0\",\n"
              "\t\"instanceNo\" : \"\",\n"
              "\t\"userId\" : \"10086\"\n"
              "}\n");
}

TEST(Bodies, TextsAreEscapedForJson) {
    EXPECT_EQ(BuildRefreshSessionBody("a\"b\\c\n\xe4\xb8\xad"),
              "{\n"
              "\t\"sessionId\" : \"a\\\"b\\\\c\\n\\u4e2d\"\n"
              "}\n");
}

TEST(Bodies, RefreshSessionAndLogReportConfig) {
    EXPECT_EQ(BuildRefreshSessionBody("sess-42"), "{\n\t\"sessionId\" : \"sess-42\"\n}\n");
    EXPECT_EQ(BuildLogReportConfigBody("ins-001"),
              "{\n"
              "\t\"instanceNo\" : \"ins-001\",\n"
              "\t\"sdkType\" : \"WINDOWS_SDK\"\n"
              "}\n");
}

TEST(Bodies, GroupControlConnect) {
    const char* phones[] = {"ins-1", nullptr, "ins-3"};
    EXPECT_EQ(BuildPhoneGroupControlConnectBody("10086", "dGlja2V0", phones, 3),
              "{\n"
              "\t\"clientTicket\" : \"dGlja2V0\",\n"
              "\t\"instanceNos\" : \n"
              "\t[\n"
              "\t\t\"ins-1\",\n"
              "\t\t\"\",\n"
              "\t\t\"ins-3\"\n"
              "\t],\n"
              "\t\"userId\" : \"10086\"\n"
              "}\n");
    // No phones: the array is still there, empty.
    const std::string empty =
        "{\n"
        "\t\"clientTicket\" : \"dGlja2V0\",\n"
        "\t\"instanceNos\" : [],\n"
        "\t\"userId\" : \"10086\"\n"
        "}\n";
    EXPECT_EQ(BuildPhoneGroupControlConnectBody("10086", "dGlja2V0", phones, 0), empty);
    EXPECT_EQ(BuildPhoneGroupControlConnectBody("10086", "dGlja2V0", nullptr, 5), empty);
}

TEST(Bodies, Screenshot) {
    EXPECT_EQ(BuildScreenshotBody({80, 50, -90, 3000}, {"ins-1", "ins-2"}),
              "{\n"
              "\t\"instanceNos\" : \n"
              "\t[\n"
              "\t\t\"ins-1\",\n"
              "\t\t\"ins-2\"\n"
              "\t],\n"
              "\t\"intervalTime\" : 3000,\n"
              "\t\"pictureQuality\" : 80,\n"
              "\t\"pictureRotate\" : -90,\n"
              "\t\"pictureScale\" : 50\n"
              "}\n");
}

MessageCollect SampleRecord() {
    MessageCollect r;
    r.metricType = MetricType::STAT_INFO;
    r.collectType = CollectType::IMG_DOWNLOAD_ERROR;
    r.businessType = BusinessType::CLOUD_PHONE;
    r.collectTime = 1700000000123;
    r.sessionId = "s1";
    r.instanceNo = "ins-1";
    r.port = "443";
    r.errorCode = "60701002";
    r.startPlayTime = 9007199254740993;  // beyond a double's exact range: must stay exact
    r.reconnectCount = 2;
    r.reconnectResult = -1;
    r.appName = "skylet";
    return r;
}

TEST(Bodies, MessageCollectCarriesEveryDataMember) {
    EXPECT_EQ(BuildMessageCollectBody(SampleRecord()),
              "{\n"
              "\t\"businessType\" : \"CLOUD_PHONE\",\n"
              "\t\"collectSource\" : \"WINDOWS_SDK\",\n"
              "\t\"collectTime\" : 1700000000123,\n"
              "\t\"collectType\" : \"IMG_DOWNLOAD_ERROR\",\n"
              "\t\"data\" : \n"
              "\t{\n"
              "\t\t\"appName\" : \"skylet\",\n"
              "\t\t\"controlIp\" : \"\",\n"
              "\t\t\"endPlayTime\" : 0,\n"
              "\t\t\"errorCode\" : \"60701002\",\n"
              "\t\t\"firstFrameTime\" : 0,\n"
              "\t\t\"instanceNo\" : \"ins-1\",\n"
              "\t\t\"port\" : \"443\",\n"
              "\t\t\"protocolType\" : \"\",\n"
              "\t\t\"reconnectCount\" : 2,\n"
              "\t\t\"reconnectFailTime\" : 0,\n"
              "\t\t\"reconnectResult\" : -1,\n"
              "\t\t\"reconnectStartTime\" : 0,\n"
              "\t\t\"reconnectSuccessTime\" : 0,\n"
              "\t\t\"requestUrl\" : \"\",\n"
              "\t\t\"responseBody\" : \"\",\n"
              "\t\t\"sdkType\" : \"\",\n"
              "\t\t\"sdkVersion1\" : \"\",\n"
              "\t\t\"sdkVersion2\" : \"\",\n"
              "\t\t\"sessionId\" : \"s1\",\n"
              "\t\t\"startPlayTime\" : 9007199254740993\n"
              "\t},\n"
              "\t\"metricType\" : \"STAT_INFO\",\n"
              "\t\"osInfo\" : \n"
              "\t{\n"
              "\t\t\"isPc\" : true\n"
              "\t}\n"
              "}\n");
}

TEST(Bodies, MessageCollectOptionalConfigIdAndNamedTypes) {
    MessageCollect r = SampleRecord();
    r.logReportConfigId = "cfg-7";
    r.metricType = MetricType::ERROR_INFO;
    r.collectType = CollectType::SDK_ERROR;
    r.businessType = BusinessType::CLOUD_GAME;
    std::string body = BuildMessageCollectBody(r);
    EXPECT_NE(body.find("\t\"logReportConfigId\" : \"cfg-7\",\n\t\"metricType\" : \"ERROR_INFO\""), std::string::npos);
    EXPECT_NE(body.find("\"collectType\" : \"SDK_ERROR\""), std::string::npos);
    EXPECT_NE(body.find("\"businessType\" : \"CLOUD_GAME\""), std::string::npos);
    const char* collect_names[] = {"SDK_ERROR", "START_PLAY", "FIRST_FRAME", "RECONNECT", "END_PLAY",
                                   "API_ERROR", "CONNECT_ERROR", "PLAY_ERROR", "IMG_DOWNLOAD_ERROR"};
    for (int i = 0; i < 9; ++i) {
        r.collectType = static_cast<CollectType>(i);
        EXPECT_NE(BuildMessageCollectBody(r).find(std::string("\"collectType\" : \"") + collect_names[i] + "\""),
                  std::string::npos);
    }
}

TEST(Bodies, MessageCollectRefusesUnknownTypes) {
    MessageCollect r = SampleRecord();
    r.metricType = static_cast<MetricType>(2);
    EXPECT_EQ(BuildMessageCollectBody(r), "");
    r = SampleRecord();
    r.collectType = static_cast<CollectType>(-1);
    EXPECT_EQ(BuildMessageCollectBody(r), "");
    r = SampleRecord();
    r.businessType = static_cast<BusinessType>(9);
    EXPECT_EQ(BuildMessageCollectBody(r), "");
}

}  // namespace
}  // namespace gatepost
