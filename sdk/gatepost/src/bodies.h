#pragma once

#include <string>
#include <vector>

#include "gatepost/records.h"

// Request bodies. Each is a JSON object in the JSON library's styled rendering; the
// signature covers exactly these bytes, so nothing may change them after building.
namespace gatepost {

struct PhoneConnectReq {
    std::string userId;
    std::string instanceNo;
    std::string clientTicket;
    std::string sdkStreamLevel;  // left out of the body when empty
};

std::string BuildPhoneConnectBody(const PhoneConnectReq& req);
std::string BuildRefreshSessionBody(const std::string& sessionId);
// instanceNos holds count entries; a null entry counts as an empty text.
std::string BuildPhoneGroupControlConnectBody(const std::string& userId, const std::string& clientTicket,
                                              const char* const* instanceNos, unsigned int count);
std::string BuildScreenshotBody(const ScreenshotReq& req, const std::vector<std::string>& instanceNos);
// Empty when the record's metric, collect or business type is outside its list:
// the statistics service would refuse a body with an invented name.
std::string BuildMessageCollectBody(const MessageCollect& record);
std::string BuildLogReportConfigBody(const std::string& instanceNo);

}  // namespace gatepost
