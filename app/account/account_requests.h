#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/net/http_client.h"
#include "core/net/json_parse.h"

// What the account windows share of the service API.

// A request body of string members, written compactly (members in name order).
std::string StringBody(std::initializer_list<std::pair<const char*, std::string>> members);

// Sends `body` to the service path with `method` on the net thread. The callbacks run there:
// they post their UI work to thread 0, bound to their window.
void PostAccountRequest(const char* path, std::string body, HttpClient::ResponseCallback onResponse,
                        const char* method = "POST", HttpClient::CompletionCallback onComplete = {},
                        std::string mobileNumber = {});

// The "data"."phoneNumber" of a sign-in reply; empty when missing.
std::string ReplyPhoneNumber(const Json::Value& reply);
