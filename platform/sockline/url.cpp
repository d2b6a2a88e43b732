#include "sockline/url.h"

#include <algorithm>
#include <cctype>

namespace sockline {

std::optional<WsUrl> ParseWsUrl(const std::string& url) {
    WsUrl out;
    std::string rest;
    auto starts = [&](const char* scheme) {
        std::string s(scheme);
        if (url.size() < s.size()) return false;
        return std::equal(s.begin(), s.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    if (starts("wss://")) {
        out.secure = true;
        rest = url.substr(6);
    } else if (starts("ws://")) {
        rest = url.substr(5);
    } else {
        return std::nullopt;
    }
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (out.target[0] == '?') out.target = "/" + out.target;
    if (authority.find('@') != std::string::npos) return std::nullopt;  // no credentials in URLs

    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        out.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return std::nullopt;
    if (port.empty()) {
        port = out.secure ? "443" : "80";
    } else {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return std::nullopt;
        int n = std::stoi(port);
        if (n < 1 || n > 65535) return std::nullopt;
    }
    out.port = port;
    return out;
}

}  // namespace sockline
