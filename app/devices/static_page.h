#pragma once

#include <memory>
#include <string>

namespace os {
class UrlOpener;
}

// Opens a page of the service's static site (`staticSiteUrl` followed by `path`, e.g.
// "/app/auth_agreement.html") in the desktop's browser. False when the desktop could not
// start it.
bool OpenStaticPage(const std::string& path);

// Tests: where the pages go instead of the desktop's browser; null restores the desktop's.
void SetStaticPageOpenerForTesting(std::shared_ptr<os::UrlOpener> opener);
