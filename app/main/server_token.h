#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/pad_info.h"

namespace Json {
class Value;
}

// A phone's fresh control address, as POST /app/instance/serverToken answers it.
struct ServerTokenReply {
    std::int64_t id = 0;
    std::string instanceCode;
    std::string sessionId;
    std::string controlIp;
    int controlPort = 0;      // sent as decimal text
    std::string serverToken;  // the carrier lines, for phones served by the outside library
};

// The carrier lines and control port a serverToken text carries.
struct ControlLines {
    std::string ctLine;
    std::string cuLine;
    std::string cmccLine;
    int controlPort = 0;
};

ServerTokenReply ParseServerTokenReply(const Json::Value& reply);

// The text is read as JSON first, taking the first object of its "controlInfoList" (or the
// text itself when it is an object without one). Text that does not parse falls back to
// the cut the service's older replies need: what follows "\"controlInfoList\":[" up to the
// first "]", read as one value. Keys that are absent read as empty and 0.
ControlLines ParseControlLines(std::string_view serverToken);

// UI thread: takes the reply into `pad` when it is for the same id (a reply for an older
// record changes nothing). With `readLines` (a preview tile's open action), a phone of
// supplier kind 0 also takes the carrier lines and port of a non-empty serverToken.
// True when the record took the reply.
bool ApplyServerTokenReply(PadInfo& pad, const ServerTokenReply& reply, bool readLines);

// Asks for `instanceCode`'s control address on the net thread and hands the parsed reply to
// `onReplyOnUi` on the UI thread, where the record may be written. A failed call reaches
// only the API client's common error path. Bind `onReplyOnUi` weakly to its owner.
void RequestServerToken(const std::string& instanceCode, std::function<void(const ServerTokenReply&)> onReplyOnUi);
