#pragma once

#include <string>

#include "gatepost/records.h"
#include "tallybox/tallybox.h"

// The process's one statistics client: the collector's reports become statistics
// messages sent with a request client of their own, which outlives every session.
namespace corelink {

// The first call starts the client with this address and account and makes it the
// collector's delivery; later calls change nothing. The statistics service's address
// is the library setting, or apiUrl when that is empty.
void StartStatClient(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                     const std::string& accessSecretKey);
// Stops the client when the library unloads.
void StopStatClient();

gatepost::MessageCollect ToMessageCollect(const tallybox::CollectInfo& info, const std::string& sdkType);

}  // namespace corelink
