#pragma once

#include <string>
#include <string_view>

namespace devservice {

// The SDK and statistics services' request signature, computed on the service side from the
// bytes it received. A signed request carries
//   Platform-Access-Key:        the access key
//   Platform-Request-DateTime:  milliseconds since the epoch, in decimal
//   Platform-Request-Signature: hex(HMAC-SHA256(secret, dateTime + "#" + hex(SHA-256(body))))
// with every hex text in lower case.

// Each gives an empty text when OpenSSL fails.

// Lower-case hex SHA-256 of `data`.
std::string Sha256Hex(std::string_view data);
// Lower-case hex HMAC-SHA256 of `data` keyed with `key` (any length, empty included).
std::string HmacSha256Hex(std::string_view key, std::string_view data);
// The signature a request with this date-time header text and body must carry.
std::string SdkRequestSignature(std::string_view secret, std::string_view date_time, std::string_view body);
// Compares a received signature with the expected one in time that does not depend on
// where they differ; an empty expected value matches nothing.
bool SignatureEquals(std::string_view expected, std::string_view received);

}  // namespace devservice
