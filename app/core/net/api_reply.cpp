#include "core/net/api_reply.h"

#include "base/text_convert.h"
#include "core/net/json_parse.h"

ApiReply ApiReply::Evaluate(int httpStatus, std::string_view body) {
    ApiReply reply;
    if (httpStatus != 200) {
        reply.outcome = Outcome::kNetworkError;
        return reply;
    }
    reply.outcome = Outcome::kMalformed;
    Json::Value root;
    if (!ParseJson(body, root)) return reply;
    if (root.isNull()) root = Json::Value(Json::objectValue);
    if (!root.isObject()) return reply;

    const Json::Value& envelope = root;  // const: reading must not add members
    const Json::Value& code = envelope["code"];
    const Json::Value& msg = envelope["msg"];
    // A code that is a text, a list or out of range, or a msg that is a list or an object,
    // is not an envelope the rules can judge.
    if (!code.isConvertibleTo(Json::intValue) || !msg.isConvertibleTo(Json::stringValue)) return reply;
    reply.code = code.asInt();
    const std::string msgUtf8 = msg.asString();
    reply.msg = Utf8ToWide(msgUtf8);
    reply.root = std::move(root);

    if (reply.code == 200 || reply.code == 10002 || (reply.code == 0 && msgUtf8 == "OK")) {
        reply.outcome = Outcome::kSuccess;
    } else if (reply.code == 401 || reply.code == 405) {
        reply.outcome = Outcome::kSignInExpired;
    } else {
        reply.outcome = Outcome::kServiceError;
    }
    return reply;
}
