#include "parsers.h"

#include <json/json.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "gp_log.h"

namespace gatepost {

namespace {

// ---- JSON access that never throws ------------------------------------------------
// jsoncpp asserts (throws) when a value is read as the wrong type, so every read
// below checks the type first, and objects are only searched once known to be
// objects.

bool ParseJson(const std::string& text, Json::Value& root, bool quote_text) {
    // Never destroyed: an answer may still be read on a transport thread while the
    // process exits and destroys its static objects.
    static const Json::CharReaderBuilder& builder = *[] {
        auto* b = new Json::CharReaderBuilder;
        (*b)["collectComments"] = false;  // comments are allowed in answers but never needed
        return b;
    }();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool ok = false;
    try {
        // The reader throws when nesting exceeds its depth limit.
        ok = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) SKYSDK_LOG(kLogTag, kLogError, "parse json[%s] failed", quote_text ? LogQuote(text).c_str() : "");
    return ok;
}

const Json::Value* Member(const Json::Value& object, const char* key) {
    return object.find(key, key + std::strlen(key));
}

void LogMissing(const char* parent, const char* key) { SKYSDK_LOG(kLogTag, kLogError, "Json Get [%s][%s] failed", parent, key); }

bool RequiredString(const Json::Value& object, const char* parent, const char* key, std::string& out) {
    const Json::Value* v = Member(object, key);
    if (!v || !v->isString()) {
        LogMissing(parent, key);
        return false;
    }
    out = v->asString();
    return true;
}

bool RequiredInt(const Json::Value& object, const char* parent, const char* key, int32_t& out) {
    const Json::Value* v = Member(object, key);
    if (!v || !v->isInt()) {
        LogMissing(parent, key);
        return false;
    }
    out = v->asInt();
    return true;
}

void OptionalString(const Json::Value& object, const char* key, std::string& out) {
    const Json::Value* v = Member(object, key);
    if (v && v->isString()) out = v->asString();
}

void OptionalInt(const Json::Value& object, const char* key, int32_t& out) {
    const Json::Value* v = Member(object, key);
    if (v && v->isInt()) out = v->asInt();
}

// Times come as decimal text: leading white space and a sign are accepted and
// reading stops at the first non-digit. Text that holds no number, or a number that
// does not fit in 64 bits, gives 0.
int64_t DecimalTime(std::string_view s) {
    size_t i = 0;
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < s.size() && is_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{std::numeric_limits<int64_t>::max()};
    uint64_t magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        auto digit = static_cast<uint64_t>(s[i] - '0');
        if (magnitude > (limit - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

void OptionalTime(const Json::Value& object, const char* key, int64_t& out) {
    const Json::Value* v = Member(object, key);
    if (v && v->isString()) out = DecimalTime(v->asString());
}

const Json::Value* DataObject(const Json::Value& root) {
    const Json::Value* v = Member(root, "data");
    return v && v->isObject() ? v : nullptr;
}

// Reads "code" and "msg" of the answer's root.
bool ReadHead(const Json::Value& root, bool msg_required, RspHead& rsp) {
    if (!root.isObject()) {
        LogMissing("root", "code");
        return false;
    }
    if (!RequiredInt(root, "root", "code", rsp.code)) return false;
    if (msg_required) return RequiredString(root, "root", "msg", rsp.msg);
    OptionalString(root, "msg", rsp.msg);
    return true;
}

// A list of records, sized to the JSON array before its elements are read, so a
// failure leaves a list of full length. A missing list, or one of another type, is
// left empty.
template <typename T, typename ReadElement>
bool ReadList(const Json::Value& object, const char* key, std::vector<T>& out, ReadElement read_element) {
    const Json::Value* list = Member(object, key);
    if (!list || !list->isArray()) return true;
    out.resize(list->size());
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const Json::Value& element = (*list)[i];
        if (!element.isObject()) {
            SKYSDK_LOG(kLogTag, kLogError, "Json Get [%s][%u] failed", key, i);
            return false;
        }
        if (!read_element(element, key, out[i])) return false;
    }
    return true;
}

bool ReadIspCode(const Json::Value& object, const char* parent, int32_t& out) {
    std::string text;
    if (!RequiredString(object, parent, "ispCode", text)) return false;
    if (text == "CHINA_MOBILE") {
        out = ISP_CHINA_MOBILE;
    } else if (text == "CHINA_TELECOM") {
        out = ISP_CHINA_TELECOM;
    } else if (text == "CHINA_UNICOM") {
        out = ISP_CHINA_UNICOM;
    } else {
        SKYSDK_LOG(kLogTag, kLogError, "Unknown isp code [%s]", LogQuote(text).c_str());
        return false;
    }
    return true;
}

// The endpoints shared by a stream and its alternative carrier lines. The websocket
// endpoint is what a session connects to, so a phone-connect answer must have it.
template <typename Endpoints>
bool ReadEndpoints(const Json::Value& object, const char* parent, bool websocket_required, Endpoints& out) {
    OptionalString(object, "tcpDomain", out.tcpDomain);
    OptionalInt(object, "tcpPort", out.tcpPort);
    OptionalString(object, "udpDomain", out.udpDomain);
    OptionalInt(object, "udpPort", out.udpPort);
    if (!websocket_required) {
        OptionalString(object, "webSocketDomain", out.webSocketDomain);
        OptionalInt(object, "webSocketPort", out.webSocketPort);
        return true;
    }
    return RequiredString(object, parent, "webSocketDomain", out.webSocketDomain) &&
           RequiredInt(object, parent, "webSocketPort", out.webSocketPort);
}

bool ReadSubStream(const Json::Value& object, const char* parent, SubStreamInfo& out) {
    return ReadIspCode(object, parent, out.ispCode) && RequiredString(object, parent, "label", out.label) &&
           ReadEndpoints(object, parent, true, out);
}

// A stream-strategy entry: integers as they are; null, booleans and in-range
// fractions as a numeric reading of them gives; anything else fails.
bool StrategyValue(const Json::Value& v, int32_t& out) {
    if (v.isNull()) {
        out = 0;
    } else if (v.isBool()) {
        out = v.asBool() ? 1 : 0;
    } else if (v.isInt()) {
        out = v.asInt();
    } else if (v.isDouble() && std::isfinite(v.asDouble()) &&
               std::trunc(v.asDouble()) >= std::numeric_limits<int32_t>::min() &&
               std::trunc(v.asDouble()) <= std::numeric_limits<int32_t>::max()) {
        out = static_cast<int32_t>(std::trunc(v.asDouble()));
    } else {
        return false;
    }
    return true;
}

// The connection data of one phone: the "data" of a phone-connect answer, or one
// element of a group-control answer's success list, which may leave out the stream
// endpoints but must name its group-control node.
bool ReadConnection(const Json::Value& object, const char* parent, bool group_element, PhoneConnectRsp& out) {
    if (!RequiredString(object, parent, "sessionId", out.sessionId)) return false;
    OptionalString(object, "instanceNo", out.instanceNo);
    OptionalString(object, "userId", out.userId);
    OptionalString(object, "appPackage", out.appPackage);
    OptionalTime(object, "sessionSignExpireTime", out.sessionSignExpireTime);
    OptionalTime(object, "sessionExpireTime", out.sessionExpireTime);
    if (group_element) {
        if (!RequiredString(object, parent, "gCtrlNodeNo", out.gCtrlNodeNo)) return false;
    } else {
        OptionalString(object, "gCtrlNodeNo", out.gCtrlNodeNo);
    }
    if (const Json::Value* v = Member(object, "preemption"); v && v->isBool()) out.preemption = v->asBool();

    const Json::Value* stream = Member(object, "streamInfo");
    if (stream && stream->isObject()) {
        if (!ReadEndpoints(*stream, "streamInfo", !group_element, out.streamInfo)) return false;
    } else if (!group_element) {
        SKYSDK_LOG(kLogTag, kLogError, "Json Get streamInfo failed");
        return false;
    }

    if (const Json::Value* list = Member(object, "streamStrategyList"); list && list->isArray()) {
        for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
            int32_t value = 0;
            if (!StrategyValue((*list)[i], value)) {
                SKYSDK_LOG(kLogTag, kLogError, "Json Get [streamStrategyList][%u] failed", i);
                return false;
            }
            out.streamStrategyList.push_back(value);
        }
    }
    return ReadList(object, "subStreamInfoList", out.subStreamInfoList, ReadSubStream);
}

bool ReadGroupFail(const Json::Value& object, const char* parent, GroupControlFail& out) {
    if (!RequiredString(object, parent, "instanceNo", out.instanceNo)) return false;
    if (!RequiredInt(object, parent, "errorCode", out.errorCode)) return false;
    OptionalString(object, "errorMsg", out.errorMsg);
    return true;
}

bool ReadSubServerNode(const Json::Value& object, const char* parent, SubServerNode& out) {
    return ReadIspCode(object, parent, out.ispCode) && RequiredString(object, parent, "label", out.label) &&
           RequiredString(object, parent, "nodeIp", out.nodeIp) &&
           RequiredInt(object, parent, "nodePort", out.nodePort);
}

bool ReadIdcServerNode(const Json::Value& object, const char* parent, IdcServerNode& out) {
    return RequiredString(object, parent, "idcServerNodeNo", out.idcServerNodeNo) &&
           RequiredString(object, parent, "nodeIp", out.nodeIp) &&
           RequiredInt(object, parent, "nodePort", out.nodePort) &&
           ReadList(object, "subServerNodeList", out.subServerNodeList, ReadSubServerNode);
}

bool ReadScreenshotItem(const Json::Value& object, const char* parent, ScreenshotItem& out) {
    auto copy = [](char (&field)[ScreenshotItem::kFieldBytes], const std::string& text) {
        size_t n = std::min(text.size(), ScreenshotItem::kFieldBytes - 1);
        std::memcpy(field, text.data(), n);
        field[n] = '\0';
    };
    std::string text;
    if (!RequiredString(object, parent, "instanceNo", text)) return false;
    copy(out.instanceNo, text);
    if (!RequiredString(object, parent, "picUrl", text)) return false;
    copy(out.picUrl, text);
    return true;
}

bool ReadUploadConfig(const Json::Value& object, UploadConfig& out) {
    OptionalString(object, "url", out.url);
    OptionalString(object, "method", out.method);
    const Json::Value* list = Member(object, "headers");
    if (!list || !list->isArray()) return true;
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const Json::Value& element = (*list)[i];
        if (!element.isObject()) {
            SKYSDK_LOG(kLogTag, kLogError, "Json Get [headers][%u] failed", i);
            return false;
        }
        auto& [key, value] = out.headers.emplace_back();
        OptionalString(element, "key", key);
        OptionalString(element, "value", value);
    }
    return true;
}

// Runs one parser body. Nothing escapes a parser: an allocation failure on a
// hostile answer fails the parse like any other bad shape.
template <typename Body>
int Guarded(Body body) {
    try {
        return body() ? 0 : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

int ParsePhoneConnectRsp(PhoneConnectRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        if (!ParseJson(text, root, true) || !ReadHead(root, true, rsp)) return false;
        const Json::Value* data = DataObject(root);
        return data && ReadConnection(*data, "data", false, rsp);
    });
}

int ParseRefreshSessionRsp(RefreshSessionRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        if (!ParseJson(text, root, true) || !ReadHead(root, true, rsp)) return false;
        const Json::Value* data = DataObject(root);
        if (!data || !RequiredString(*data, "data", "sessionId", rsp.sessionId)) return false;
        OptionalTime(*data, "sessionSignExpireTime", rsp.sessionSignExpireTime);
        return true;
    });
}

int ParseSecurityTokenRsp(SecurityTokenRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        if (!ParseJson(text, root, false) || !ReadHead(root, true, rsp)) return false;
        const Json::Value* data = DataObject(root);
        if (!data || !RequiredString(*data, "data", "accessKey", rsp.accessKey)) return false;
        OptionalString(*data, "accessSecretKey", rsp.accessSecretKey);
        return true;
    });
}

int ParseMessageCollectRsp(MessageCollectRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        return ParseJson(text, root, true) && ReadHead(root, true, rsp);
    });
}

int ParsePhoneGroupControlConnectRsp(PhoneGroupControlConnectRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        if (!ParseJson(text, root, true) || !ReadHead(root, false, rsp)) return false;
        const Json::Value* data = DataObject(root);
        if (!data) return false;
        auto read_success = [](const Json::Value& object, const char* parent, PhoneConnectRsp& out) {
            return ReadConnection(object, parent, true, out);
        };
        return ReadList(*data, "successList", rsp.successList, read_success) &&
               ReadList(*data, "failList", rsp.failList, ReadGroupFail) &&
               ReadList(*data, "idcServerNodeList", rsp.idcServerNodeList, ReadIdcServerNode);
    });
}

int ParseScreenshotRsp(ScreenshotRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        if (!ParseJson(text, root, true) || !ReadHead(root, false, rsp)) return false;
        // The items come as the root's "data" array; "data" in any other form means
        // no items.
        return ReadList(root, "data", rsp.data, ReadScreenshotItem);
    });
}

int ParseLogReportConfigRsp(LogReportConfigRsp& rsp, const std::string& text) {
    return Guarded([&] {
        Json::Value root;
        if (!ParseJson(text, root, true) || !ReadHead(root, false, rsp)) return false;
        const Json::Value* data = DataObject(root);
        if (!data) return false;
        OptionalString(*data, "logReportConfigId", rsp.logReportConfigId);
        const Json::Value* upload = Member(*data, "uploadConfig");
        return !upload || !upload->isObject() || ReadUploadConfig(*upload, rsp.uploadConfig);
    });
}

}  // namespace gatepost
