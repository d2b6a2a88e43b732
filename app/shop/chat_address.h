#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Who visits the customer-service chat.
struct ChatVisitor {
    bool signedIn = false;
    std::string nickName;
    std::string uuid;
    std::string phoneNumber;
    std::int64_t id = 0;
    // The phones in list order, each "vipName-deviceVersionName-instanceCode"; the first 10
    // are sent.
    std::vector<std::string> devices;
};

// What makes one visit unique: drawn anew for every address.
struct ChatVisitStamp {
    std::string nonce;  // 16 upper-case hex digits
    std::int64_t timestampMs = 0;
    std::string guid;  // the web token of a visitor who is not signed in
};

inline constexpr std::size_t kChatMaxDevices = 10;

// A fresh stamp: the nonce and the GUID from the system's cryptographic random source, the
// time from the clock.
ChatVisitStamp NewChatVisitStamp();

// The chat page's address: `pageUrl` (whose query holds the plug-in id) followed by the
// visitor's parameters, each name and value encoded on its own (UrlEncodeValue) and joined
// by "&" and "=", and the signature: the upper-case SHA-1 of
// "nonce=<nonce>&timestamp=<ms>&web_token=<token>&<key>".
std::string BuildChatAddress(const std::string& pageUrl, const std::string& key, const ChatVisitor& visitor,
                             const ChatVisitStamp& stamp);

// The visitor as the client knows it now: the signed-in user and the first phones of the
// list (UI thread, which owns the list).
ChatVisitor CurrentChatVisitor();
