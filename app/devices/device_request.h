#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/json_parse.h"
#include "ui/base/weak_callback.h"

// Sends a service call (path below the API base) on the net thread. On success `onReply`
// runs on the UI thread with the whole reply while `owner` lives; `onFailure`, when
// given, likewise after a failure (the common error report has gone out by then). Both
// are bound to `owner` here, on the UI thread, so a reply for a closed window is dropped.
void RequestFor(const nbase::SupportWeakCallback& owner, const std::string& path, const std::string& method,
                std::string body, std::function<void(const Json::Value&)> onReply,
                std::function<void()> onFailure = {});

// The ids of the phones ticked in the main list, in the order of the phone list; with
// `unauthorizedOnly` only phones that are neither authorized to others nor by others.
std::vector<std::int64_t> TickedPhoneIds(bool unauthorizedOnly);

// A reply member as text: a string as it is, a number as its decimal digits, anything else
// (absent, null, an object...) empty.
std::string JsonText(const Json::Value& value);
// A reply member as a 64-bit integer: an integral number as it is, anything else 0.
std::int64_t JsonInt64(const Json::Value& value);

// The ids as a JSON array of integers; none gives JSON null when `nullWhenNone`, else [].
Json::Value IdArray(const std::vector<std::int64_t>& ids, bool nullWhenNone);
