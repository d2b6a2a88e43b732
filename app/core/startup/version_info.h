#pragma once

#include <cstdint>
#include <string>

#include "core/util/app_version.h"

namespace Json {
class Value;
}

// kClientVersionCode (core/util/app_version.h) is sent with the version check and compared with
// the service's newest code.

// The answer of the version check, shared by its opener and the update window. Texts are
// UTF-8.
struct VersionInfo {
  std::int64_t id = 0;
  std::string version;  // shown to the user, e.g. "2.0.57"
  std::int32_t versionCode = 0;  // the service's newest version code
  std::string channelCode;
  std::string fileUrl;  // object key of the installer
  std::string content;  // release notes
  std::int32_t forceUpdate = 0;  // 1: the update is mandatory

  bool operator==(const VersionInfo&) const = default;
};

// Whether the service's newest version code calls for an update: versionCode - 1 above
// this client's code, so from 91 up (90 does not).
bool ShouldOfferUpdate(std::int64_t versionCode);

// Fills a record from the reply's "data". A missing member, or one of a type that does not
// fit (an integer out of range, an object, an array), reads as 0 or as empty text; integers
// sent as decimal text are read as numbers. Never throws.
VersionInfo ParseVersionInfo(const Json::Value& reply);
