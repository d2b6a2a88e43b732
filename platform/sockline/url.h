#pragma once

#include <optional>
#include <string>

namespace sockline {

struct WsUrl {
    bool secure = false;
    std::string host;    // without brackets for IPv6
    std::string port;    // always set: the default of the scheme when the URL has none
    std::string target;  // path and query, at least "/"
};

// ws:// and wss:// only; nullopt for anything else or a malformed authority.
std::optional<WsUrl> ParseWsUrl(const std::string& url);

}  // namespace sockline
