#pragma once

#include "base/log.h"

// The thread that answers the windows must never wait without a bound: a window that
// stops answering looks like a hung program. That thread says so while its loop runs, and
// every wait of the toolkit and of the desktop services that has no bound of its own asks
// first. In a build with assertions (the test build) a wait there ends the program with a
// message that names it; otherwise the wait goes on.
namespace base {

// For the calling thread.
BASE_API void SetBlockingWaitsForbidden(bool forbidden);
BASE_API bool AreBlockingWaitsForbidden();

// Called as a wait without a bound (`wait` names it) is entered.
BASE_API void CheckMayBlock(const char* wait);

}  // namespace base
