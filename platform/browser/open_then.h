#pragma once

#include <string>

#include "os/url_opener.h"

namespace browser {

// Hands `url` to `opener` without waiting for its launcher: `done` gets the verdict on the
// calling thread's task loop, posted there from whichever thread the opener gave it on. A
// thread without a loop has nowhere to take it back, and waits for it instead.
void OpenUrlThen(os::UrlOpener& opener, const std::string& url, os::UrlOpener::Verdict done);

}  // namespace browser
