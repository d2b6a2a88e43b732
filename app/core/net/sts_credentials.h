#pragma once

#include <string>
#include <string_view>

namespace Json {
class Value;
}

// Temporary object-storage credentials as the service hands them out (GET /app/upload/getSts).
// They are secrets of the signed-in user: kept in memory only, never written or logged.
struct StsCredentials {
    std::string accessKeyId;
    std::string securityToken;
    std::string accessKeySecret;
    std::string host;    // the storage endpoint, with or without a scheme in front
    std::string bucket;

    bool operator==(const StsCredentials&) const = default;

    // True when a transfer could be addressed at all.
    bool IsUsable() const { return !host.empty() && !bucket.empty(); }

    // The endpoint's host name: `host` without a scheme, without a trailing "/", and
    // without anything up to the last "/" that remains.
    std::string EndpointHost() const;

    // "https://<bucket>.<endpoint host>/<objectKey>", the address callers register with
    // the service; the key goes in as it is.
    std::string ObjectAddress(std::string_view objectKey) const;

    // The five members of reply["data"] as texts; a member that is missing, a list or an
    // object gives an empty text.
    static StsCredentials FromReply(const Json::Value& reply);
};
