#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a request proves who sends it: a timestamp and an HMAC over the timestamp and
// the exact body bytes, keyed with the access secret (which is never sent).
namespace gatepost {

inline constexpr char kContentTypeJsonLine[] = "Content-Type: application/json";

// Milliseconds since 1970-01-01 00:00 UTC: the one timestamp a request's date-time
// header, signature and client ticket share.
int64_t NowMs();

// hex(HMAC-SHA256(secret, timestamp "#" hex(SHA-256(body)))); empty when hashing failed.
std::string RequestSignature(const std::string& secret, int64_t timestamp, const std::string& body);

// Base64 (padded, one line) of userId ",3," sdkVersion "," timestamp.
std::string ClientTicket(const std::string& userId, const std::string& sdkVersion, int64_t timestamp);

// The four header lines of a signed request, in the order the service expects.
// False, with headers untouched, when the signature could not be made: such a
// request must not go out.
bool SignedHeaders(const std::string& accessKey, const std::string& secret, int64_t timestamp,
                   const std::string& body, std::vector<std::string>& headers);

}  // namespace gatepost
