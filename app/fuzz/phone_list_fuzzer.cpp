// libFuzzer entry for the phone-list and group-list replies the main window reads: whatever
// JSON a peer sends (of any root kind), parsing it, taking the list into a store and
// counting it must neither crash nor throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <json/value.h>

#include "core/model/user_data.h"
#include "core/net/json_parse.h"
#include "main/instance_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::Value root;
    if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), root)) return 0;
    ParseGroupList(root);
    const auto entries = ParseInstanceList(root);
    if (!entries) return 0;
    UserData store;
    // Twice, as a refresh does: the second list reuses the records of the first.
    ApplyInstanceList(store, *entries, 1700000000);
    GroupRenewReminderMode(ApplyInstanceList(store, *entries, 1700000060));
    CountStatus(store);
    return 0;
}
