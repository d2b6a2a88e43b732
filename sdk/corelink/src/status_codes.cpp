#include "status_codes.h"

#include <map>

#include "corelink/corelink.h"

namespace corelink {

namespace {

std::map<int, const char*>& Table() {
    static auto* table = new std::map<int, const char*>;
    return *table;
}

}  // namespace

void BuildStatusTable() {
    auto& table = Table();
    if (!table.empty()) return;
    table = {
        {QV_SUCCESS, "success"},
        {QV_WS_INIT_FAILED, "web socket init failed"},
        {QV_WS_DISCONNECT, "web socket disconnect"},
        {QV_WS_CONNECTING, "web socket connecting"},
        {QV_HTTP_PHONE_CONNECT_FAILED, "Http Req for phone-connect failed"},
        {QV_HTTP_PHONE_CONNECT_NOT_200, "Http Req for phone-connect can not get 200"},
        {QV_HTTP_REFRESH_SESSION_FAILED, "Http Req for refresh-session failed"},
        {QV_HTTP_REFRESH_SESSION_NOT_200, "Http Req for refresh-session can not get 200"},
    };
}

const char* StatusText(int code) {
    const auto& table = Table();
    auto it = table.find(code);
    return it == table.end() ? "" : it->second;
}

}  // namespace corelink
