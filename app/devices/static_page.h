#pragma once

#include <string>

namespace ui {
class Window;
}

// Opens a page of the service's static site (`staticSiteUrl` followed by `path`, e.g.
// "/app/auth_agreement.html") in the desktop's browser, through the browser control's opener
// (tests replace it with nim_comp::CefControl::SetUrlOpener), without waiting for it. When the
// desktop could not start it a box over `owner` says so, once the launcher has, unless `owner`
// has closed by then (OpenPageOrSayWhyNot). UI thread.
void OpenStaticPage(const std::string& path, ui::Window& owner);
