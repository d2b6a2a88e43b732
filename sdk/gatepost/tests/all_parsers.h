#pragma once

#include <array>
#include <string>

#include "parsers.h"

namespace gatepost {

// Feeds one answer text to all seven parsers; their results in a fixed order.
inline std::array<int, 7> ParseWithEveryParser(const std::string& text) {
    PhoneConnectRsp a;
    RefreshSessionRsp b;
    SecurityTokenRsp c;
    MessageCollectRsp d;
    PhoneGroupControlConnectRsp e;
    ScreenshotRsp f;
    LogReportConfigRsp g;
    return {ParsePhoneConnectRsp(a, text),     ParseRefreshSessionRsp(b, text),
            ParseSecurityTokenRsp(c, text),    ParseMessageCollectRsp(d, text),
            ParsePhoneGroupControlConnectRsp(e, text), ParseScreenshotRsp(f, text),
            ParseLogReportConfigRsp(g, text)};
}

}  // namespace gatepost
