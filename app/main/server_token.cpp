#include "main/server_token.h"

#include <json/json.h>

#include <memory>

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/net/json_fields.h"
#include "ui/base/task_threads.h"

namespace {

constexpr std::string_view kListMark = "\"controlInfoList\":[";

// The first value of `text`, ignoring what follows it; null when it does not parse.
Json::Value FirstValue(std::string_view text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = false;
    builder["stackLimit"] = 256;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return {};
    } catch (const Json::Exception&) {
        return {};
    }
    return value;
}

ControlLines LinesOf(const Json::Value& object) {
    if (!object.isObject()) return {};
    ControlLines lines;
    lines.ctLine = JsonText(object, "ctLine");
    lines.cuLine = JsonText(object, "cuLine");
    lines.cmccLine = JsonText(object, "cmccLine");
    lines.controlPort = JsonNumberText(object, "controlPort");
    return lines;
}

}  // namespace

ServerTokenReply ParseServerTokenReply(const Json::Value& reply) {
    ServerTokenReply parsed;
    const Json::Value& data = JsonMember(reply, "data");
    if (!data.isObject()) return parsed;
    parsed.id = JsonInt64(data, "id");
    parsed.instanceCode = JsonText(data, "instanceCode");
    parsed.sessionId = JsonText(data, "sessionId");
    parsed.controlIp = JsonText(data, "controlIp");
    parsed.controlPort = JsonNumberText(data, "controlPort");
    parsed.serverToken = JsonText(data, "serverToken");
    return parsed;
}

ControlLines ParseControlLines(std::string_view serverToken) {
    Json::Value whole;
    if (ParseJson(serverToken, whole)) {
        const Json::Value& list = whole.isObject() ? whole["controlInfoList"] : Json::Value::nullSingleton();
        if (list.isArray()) return list.empty() ? ControlLines{} : LinesOf(list[0]);
        return LinesOf(whole);
    }
    std::string_view rest = serverToken;
    if (const auto mark = rest.find(kListMark); mark != std::string_view::npos) {
        rest.remove_prefix(mark + kListMark.size());
        if (const auto end = rest.find(']'); end != std::string_view::npos) rest = rest.substr(0, end);
    }
    return LinesOf(FirstValue(rest));
}

bool ApplyServerTokenReply(PadInfo& pad, const ServerTokenReply& reply, bool readLines) {
    if (reply.id != pad.id) return false;
    // Sessions copy these fields on their own threads.
    std::lock_guard lock(PadServiceMutex());
    // The code is the record's key everywhere; a reply without one must not blank it.
    if (!reply.instanceCode.empty()) pad.instanceCode = reply.instanceCode;
    pad.sessionId = reply.sessionId;
    pad.controlIp = reply.controlIp;
    pad.controlPort = reply.controlPort;
    if (readLines && pad.supplierKind == kSupplierBaidu && !reply.serverToken.empty()) {
        ControlLines lines = ParseControlLines(reply.serverToken);
        pad.ctLine = std::move(lines.ctLine);
        pad.cuLine = std::move(lines.cuLine);
        pad.cmccLine = std::move(lines.cmccLine);
        pad.controlPort = lines.controlPort;
    }
    return true;
}

void RequestServerToken(const std::string& instanceCode, std::function<void(const ServerTokenReply&)> onReplyOnUi) {
    Json::Value body(Json::objectValue);
    body["instanceCode"] = instanceCode;
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/instance/serverToken",
        [onReplyOnUi = std::move(onReplyOnUi)](const Json::Value& reply) {
            nbase::TaskThreads::Post(kThreadUI,
                                     [onReplyOnUi, parsed = ParseServerTokenReply(reply)] { onReplyOnUi(parsed); });
        },
        "POST", CompactJson(body), kThreadNet);
}
