#pragma once

#include <map>
#include <string>

namespace devservice {

// The object store's request signature, computed on the service side: Base64 of
// HMAC-SHA1 keyed with the access secret over
//   VERB \n Content-MD5 \n Content-Type \n Date \n
//   every "x-oss-" header as lower-case "name:value\n", sorted by name,
//   "/" bucket "/" key
// and sent as "Authorization: OSS <accessKeyId>:<signature>".
std::string StorageStringToSign(const std::string& verb, const std::string& content_md5,
                                const std::string& content_type, const std::string& date,
                                const std::map<std::string, std::string>& oss_headers,
                                const std::string& bucket, const std::string& key);
std::string StorageSignature(const std::string& secret, const std::string& string_to_sign);

// Seconds since the epoch of an RFC 1123 date ("Sun, 06 Nov 1994 08:49:37 GMT"); -1 when malformed.
long long ParseHttpDate(const std::string& text);

}  // namespace devservice
