#pragma once

#include <string>

#include "gatepost/records.h"

// Answer parsers. Each fills the given record from the answer text and returns 0,
// or -1 with the record left as far as it was filled. They never throw: every
// member's JSON type is checked before it is read, and any shape an answer was not
// meant to have (a root that is not an object, a list element that is not an
// object, numbers out of range) fails the parse.
namespace gatepost {

int ParsePhoneConnectRsp(PhoneConnectRsp& rsp, const std::string& text);
int ParseRefreshSessionRsp(RefreshSessionRsp& rsp, const std::string& text);
// The answer carries the statistics secret, so a failure never quotes its text.
int ParseSecurityTokenRsp(SecurityTokenRsp& rsp, const std::string& text);
int ParseMessageCollectRsp(MessageCollectRsp& rsp, const std::string& text);
int ParsePhoneGroupControlConnectRsp(PhoneGroupControlConnectRsp& rsp, const std::string& text);
int ParseScreenshotRsp(ScreenshotRsp& rsp, const std::string& text);
int ParseLogReportConfigRsp(LogReportConfigRsp& rsp, const std::string& text);

}  // namespace gatepost
