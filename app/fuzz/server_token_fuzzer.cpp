// libFuzzer entry for the control-address reply the main window reads before it opens a
// phone: the reply (of any root kind) and the serverToken text inside it are read, and the
// record takes what they hold, without a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <json/value.h>

#include "core/model/pad_info.h"
#include "core/net/json_parse.h"
#include "main/server_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The token text is read on its own too: its older form is not JSON at all.
    ParseControlLines(text);
    Json::Value root;
    if (!ParseJson(text, root)) return 0;
    const ServerTokenReply reply = ParseServerTokenReply(root);
    PadInfo pad;
    pad.id = reply.id;
    pad.supplierKind = kSupplierBaidu;
    ApplyServerTokenReply(pad, reply, true);
    return 0;
}
