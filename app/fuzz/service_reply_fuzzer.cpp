// libFuzzer entry for the service reply envelope and every record parsed from a reply:
// whatever a peer sends, evaluating and parsing it must neither crash nor throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/net/api_reply.h"
#include "core/net/sts_credentials.h"
#include "core/model/user_record.h"
#include "core/startup/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ApiReply reply = ApiReply::Evaluate(200, std::string_view(reinterpret_cast<const char*>(data), size));
    // The parsers run on the replies the envelope lets through; giving them every parsed
    // root reaches more of them.
    const Json::Value& root = reply.root;
    ParseVersionInfo(root);
    StsCredentials::FromReply(root).ObjectAddress("fuzz/object");
    UserRecord record;
    ParseLoginData(record, root);
    return 0;
}
