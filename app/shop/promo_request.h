#pragma once

#include <json/value.h>

#include <functional>
#include <string>

// Sends a service call (path below the API base) on the net thread. `onReply` runs on the
// net thread with the whole reply when the call succeeded; it reads what it needs there and
// hands the result to the UI thread under the asking window's weak flag. Failures get the
// service client's common handling only. `onAnswered`, when given, runs on the net thread
// after any answer, success or failure (a held button's `ReleaseOnAnswer`).
void SendPromoRequest(const std::string& path, const std::string& method, std::string body,
                      std::function<void(const Json::Value&)> onReply, std::function<void(bool)> onAnswered = {});
