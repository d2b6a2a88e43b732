#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

// The text shown when a service call got no reply or an HTTP status other than 200.
inline constexpr const wchar_t* kNetworkErrorText = L"网络错误，请检查网络重试";

// The envelope of every service API reply, {"code": int, "msg": text, "data": ...}, and the
// rules that decide what a finished transfer means to the caller and to the user.
struct ApiReply {
    enum class Outcome {
        kSuccess,        // HTTP 200; code 200 or 10002, or code 0 with msg exactly "OK"
        kNetworkError,   // no reply, or an HTTP status other than 200: kNetworkErrorText
        kMalformed,      // HTTP 200, but not a JSON object (or null), or an unusable code or msg:
                         // a failure the user is not told about
        kServiceError,   // any other code: the service's msg is shown, also when empty
        kSignInExpired,  // code 401 or 405: the re-login prompt instead of msg
    };

    Outcome outcome = Outcome::kNetworkError;
    // The whole parsed reply, always an object when the body parsed (a null root counts as
    // an empty object); what the caller's response callback receives.
    Json::Value root;
    int code = 0;       // missing: 0
    std::wstring msg;   // missing: empty

    bool ok() const { return outcome == Outcome::kSuccess; }

    // Applies the rules to a finished transfer (status 0: no reply at all).
    static ApiReply Evaluate(int httpStatus, std::string_view body);
};
