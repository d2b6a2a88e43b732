#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Requests to the SDK service and its statistics service, and the records its
// answers are read into.
namespace gatepost {

// Carrier lines as the service names them.
enum IspCode : int32_t {
    ISP_CHINA_MOBILE = 0,   // "CHINA_MOBILE"
    ISP_CHINA_TELECOM = 1,  // "CHINA_TELECOM"
    ISP_CHINA_UNICOM = 2,   // "CHINA_UNICOM"
};

// ---- Requests -------------------------------------------------------------------

struct ScreenshotReq {
    int32_t pictureQuality = 0;
    int32_t pictureScale = 0;
    int32_t pictureRotate = 0;
    int32_t intervalTime = 0;
};

enum class MetricType : int32_t { ERROR_INFO = 0, STAT_INFO = 1 };

enum class CollectType : int32_t {
    SDK_ERROR = 0,
    START_PLAY = 1,
    FIRST_FRAME = 2,
    RECONNECT = 3,
    END_PLAY = 4,
    API_ERROR = 5,
    CONNECT_ERROR = 6,
    PLAY_ERROR = 7,
    IMG_DOWNLOAD_ERROR = 8,
};

enum class BusinessType : int32_t { CLOUD_GAME = 0, CLOUD_PHONE = 1 };

// One statistics record. Times are in the statistics service's units and passed
// through unchanged.
struct MessageCollect {
    MetricType metricType = MetricType::ERROR_INFO;
    CollectType collectType = CollectType::SDK_ERROR;
    BusinessType businessType = BusinessType::CLOUD_GAME;
    int64_t collectTime = 0;
    std::string sessionId;
    std::string instanceNo;
    std::string protocolType;
    std::string controlIp;
    std::string port;
    std::string errorCode;
    std::string sdkType;
    std::string sdkVersion1;
    std::string sdkVersion2;
    int64_t startPlayTime = 0;
    int64_t firstFrameTime = 0;
    int64_t endPlayTime = 0;
    int32_t reconnectCount = 0;
    int64_t reconnectStartTime = 0;
    int64_t reconnectFailTime = 0;
    int64_t reconnectSuccessTime = 0;
    int32_t reconnectResult = 0;
    std::string requestUrl;
    std::string responseBody;
    std::string appName;
    std::string logReportConfigId;  // sent only when not empty
};

// ---- Answers --------------------------------------------------------------------

// What every answer record begins with. code stays -1 unless an answer carried one.
struct RspHead {
    std::string requestPath;  // the request's path, set before the record is handed on
    int32_t code = -1;
    std::string msg;
};

struct StreamInfo {
    std::string tcpDomain;
    int32_t tcpPort = 0;
    std::string udpDomain;
    int32_t udpPort = 0;
    std::string webSocketDomain;
    int32_t webSocketPort = 0;
};

// One alternative carrier line of a phone.
struct SubStreamInfo {
    int32_t ispCode = 0;  // IspCode
    std::string label;
    std::string tcpDomain;
    int32_t tcpPort = 0;
    std::string udpDomain;
    int32_t udpPort = 0;
    std::string webSocketDomain;
    int32_t webSocketPort = 0;
};

struct PhoneConnectRsp : RspHead {
    std::string sessionId;
    std::string instanceNo;
    std::string userId;
    std::string appPackage;
    int64_t sessionSignExpireTime = 0;
    int64_t sessionExpireTime = 0;
    StreamInfo streamInfo;
    std::vector<SubStreamInfo> subStreamInfoList;
    std::vector<int32_t> streamStrategyList;
    std::string gCtrlNodeNo;
    bool preemption = false;
};

struct RefreshSessionRsp : RspHead {
    std::string sessionId;
    int64_t sessionSignExpireTime = 0;
};

struct SecurityTokenRsp : RspHead {
    std::string accessKey;
    std::string accessSecretKey;
};

struct MessageCollectRsp : RspHead {};

struct GroupControlFail {
    std::string instanceNo;
    int32_t errorCode = 0;
    std::string errorMsg;
};

struct SubServerNode {
    int32_t ispCode = 0;  // IspCode
    std::string label;
    std::string nodeIp;
    int32_t nodePort = 0;
};

struct IdcServerNode {
    std::string idcServerNodeNo;
    std::string nodeIp;
    int32_t nodePort = 0;
    std::vector<SubServerNode> subServerNodeList;
};

struct PhoneGroupControlConnectRsp : RspHead {
    std::vector<PhoneConnectRsp> successList;  // nested records keep requestPath empty, code -1
    std::vector<GroupControlFail> failList;
    std::vector<IdcServerNode> idcServerNodeList;
};

struct ScreenshotItem {
    static constexpr size_t kFieldBytes = 256;  // at most 255 bytes and a terminating zero
    char instanceNo[kFieldBytes] = {};
    char picUrl[kFieldBytes] = {};
};

struct ScreenshotRsp : RspHead {
    std::vector<ScreenshotItem> data;
};

struct UploadConfig {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;  // key, value in answer order
};

struct LogReportConfigRsp : RspHead {
    std::string logReportConfigId;
    UploadConfig uploadConfig;
};

}  // namespace gatepost
