#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetchline/http_handle.h"

namespace fetchline {

// The message type of received libcurl frame flags: close wins over binary, binary over
// text; none of the three (a ping or a pong) is kWsControl.
inline int WsMessageType(unsigned flags) {
    if (flags & CURLWS_CLOSE) return kWsClose;
    if (flags & CURLWS_BINARY) return kWsBinary;
    if (flags & CURLWS_TEXT) return kWsText;
    return kWsControl;
}

// libcurl's send flags for a message type of SendWSData; -1 for an unknown type.
inline int WsSendFlags(int type) {
    switch (type) {
        case kWsText: return CURLWS_TEXT;
        case kWsBinary: return CURLWS_BINARY;
        case kWsClose: return CURLWS_CLOSE;
        default: return -1;
    }
}

// Puts received websocket chunks together into whole messages. A chunk of a frame that
// is continued (flags carry CURLWS_CONT) or not yet complete (bytesLeft > 0) is kept in
// `pending`; the chunk that ends a message is delivered with everything kept before it,
// as deliver(data, length, type), and `pending` is emptied.
template <typename Deliver>
void WsCollect(std::string& pending, const char* data, size_t length, unsigned flags, int64_t bytesLeft,
               Deliver&& deliver) {
    if ((flags & CURLWS_CONT) || bytesLeft > 0) {
        pending.append(data, length);
        return;
    }
    const int type = WsMessageType(flags);
    if (pending.empty()) {
        deliver(data, length, type);
        return;
    }
    pending.append(data, length);
    deliver(pending.data(), pending.size(), type);
    pending.clear();
}

}  // namespace fetchline
