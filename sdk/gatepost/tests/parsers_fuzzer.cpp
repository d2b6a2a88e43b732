// libFuzzer entry for the answer parsers: every input goes through all seven.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gatepost;
    const std::string text(reinterpret_cast<const char*>(data), size);
    PhoneConnectRsp a;
    RefreshSessionRsp b;
    SecurityTokenRsp c;
    MessageCollectRsp d;
    PhoneGroupControlConnectRsp e;
    ScreenshotRsp f;
    LogReportConfigRsp g;
    const int results[] = {ParsePhoneConnectRsp(a, text),     ParseRefreshSessionRsp(b, text),
                           ParseSecurityTokenRsp(c, text),    ParseMessageCollectRsp(d, text),
                           ParsePhoneGroupControlConnectRsp(e, text), ParseScreenshotRsp(f, text),
                           ParseLogReportConfigRsp(g, text)};
    for (int r : results)
        if (r != 0 && r != -1) std::abort();
    return 0;
}
