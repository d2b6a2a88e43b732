#include "core/net/sts_credentials.h"

#include <json/value.h>

namespace {

std::string TextMember(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    return value.isConvertibleTo(Json::stringValue) ? value.asString() : std::string();
}

}  // namespace

std::string StsCredentials::EndpointHost() const {
    std::string_view rest = host;
    // A trailing "/" would otherwise leave an empty host part while the transfer itself
    // goes to the named host: the registered address would not be where the object is.
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (const size_t slash = rest.rfind('/'); slash != std::string_view::npos) rest.remove_prefix(slash + 1);
    return std::string(rest);
}

std::string StsCredentials::ObjectAddress(std::string_view objectKey) const {
    std::string address = "https://";
    address += bucket;
    address += '.';
    address += EndpointHost();
    address += '/';
    address += objectKey;
    return address;
}

StsCredentials StsCredentials::FromReply(const Json::Value& reply) {
    StsCredentials credentials;
    if (!reply.isObject()) return credentials;
    const Json::Value& data = reply["data"];
    if (!data.isObject()) return credentials;
    credentials.accessKeyId = TextMember(data, "accessKeyId");
    credentials.securityToken = TextMember(data, "securityToken");
    credentials.accessKeySecret = TextMember(data, "accessKeySecret");
    credentials.host = TextMember(data, "host");
    credentials.bucket = TextMember(data, "bucket");
    return credentials;
}
