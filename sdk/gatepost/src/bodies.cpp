#include "bodies.h"

#include <json/json.h>

#include <array>

namespace gatepost {

namespace {

constexpr char kSdkType[] = "WINDOWS_SDK";

constexpr std::array<const char*, 2> kMetricTypes = {"ERROR_INFO", "STAT_INFO"};
constexpr std::array<const char*, 9> kCollectTypes = {
    "SDK_ERROR",  "START_PLAY",    "FIRST_FRAME", "RECONNECT",          "END_PLAY",
    "API_ERROR", "CONNECT_ERROR", "PLAY_ERROR",  "IMG_DOWNLOAD_ERROR",
};
constexpr std::array<const char*, 2> kBusinessTypes = {"CLOUD_GAME", "CLOUD_PHONE"};

template <typename Enum, size_t N>
const char* NameOf(Enum value, const std::array<const char*, N>& names) {
    auto index = static_cast<int32_t>(value);
    if (index < 0 || static_cast<size_t>(index) >= N) return nullptr;
    return names[static_cast<size_t>(index)];
}

}  // namespace

std::string BuildPhoneConnectBody(const PhoneConnectReq& req) {
    Json::Value body(Json::objectValue);
    body["userId"] = req.userId;
    body["instanceNo"] = req.instanceNo;
    body["clientTicket"] = req.clientTicket;
    if (!req.sdkStreamLevel.empty()) body["sdkStreamLevel"] = req.sdkStreamLevel;
    return body.toStyledString();
}

std::string BuildRefreshSessionBody(const std::string& sessionId) {
    Json::Value body(Json::objectValue);
    body["sessionId"] = sessionId;
    return body.toStyledString();
}

std::string BuildPhoneGroupControlConnectBody(const std::string& userId, const std::string& clientTicket,
                                              const char* const* instanceNos, unsigned int count) {
    Json::Value body(Json::objectValue);
    body["userId"] = userId;
    Json::Value& list = body["instanceNos"] = Json::Value(Json::arrayValue);
    for (unsigned int i = 0; instanceNos && i < count; ++i) list.append(instanceNos[i] ? instanceNos[i] : "");
    body["clientTicket"] = clientTicket;
    return body.toStyledString();
}

std::string BuildScreenshotBody(const ScreenshotReq& req, const std::vector<std::string>& instanceNos) {
    Json::Value body(Json::objectValue);
    Json::Value& list = body["instanceNos"] = Json::Value(Json::arrayValue);
    for (const auto& no : instanceNos) list.append(no);
    body["pictureQuality"] = req.pictureQuality;
    body["pictureScale"] = req.pictureScale;
    body["pictureRotate"] = req.pictureRotate;
    body["intervalTime"] = req.intervalTime;
    return body.toStyledString();
}

std::string BuildMessageCollectBody(const MessageCollect& r) {
    const char* metric = NameOf(r.metricType, kMetricTypes);
    const char* collect = NameOf(r.collectType, kCollectTypes);
    const char* business = NameOf(r.businessType, kBusinessTypes);
    if (!metric || !collect || !business) return {};

    Json::Value body(Json::objectValue);
    body["metricType"] = metric;
    body["collectTime"] = Json::Int64(r.collectTime);
    body["collectSource"] = kSdkType;
    body["collectType"] = collect;
    body["businessType"] = business;

    Json::Value& data = body["data"] = Json::Value(Json::objectValue);
    data["sessionId"] = r.sessionId;
    data["instanceNo"] = r.instanceNo;
    data["protocolType"] = r.protocolType;
    data["controlIp"] = r.controlIp;
    data["port"] = r.port;
    data["errorCode"] = r.errorCode;
    data["sdkType"] = r.sdkType;
    data["sdkVersion1"] = r.sdkVersion1;
    data["sdkVersion2"] = r.sdkVersion2;
    data["startPlayTime"] = Json::Int64(r.startPlayTime);
    data["firstFrameTime"] = Json::Int64(r.firstFrameTime);
    data["endPlayTime"] = Json::Int64(r.endPlayTime);
    data["reconnectCount"] = r.reconnectCount;
    data["reconnectStartTime"] = Json::Int64(r.reconnectStartTime);
    data["reconnectFailTime"] = Json::Int64(r.reconnectFailTime);
    data["reconnectSuccessTime"] = Json::Int64(r.reconnectSuccessTime);
    data["reconnectResult"] = r.reconnectResult;
    data["requestUrl"] = r.requestUrl;
    data["responseBody"] = r.responseBody;
    data["appName"] = r.appName;

    Json::Value& os = body["osInfo"] = Json::Value(Json::objectValue);
    os["isPc"] = true;
    if (!r.logReportConfigId.empty()) body["logReportConfigId"] = r.logReportConfigId;
    return body.toStyledString();
}

std::string BuildLogReportConfigBody(const std::string& instanceNo) {
    Json::Value body(Json::objectValue);
    body["instanceNo"] = instanceNo;
    body["sdkType"] = kSdkType;
    return body.toStyledString();
}

}  // namespace gatepost
