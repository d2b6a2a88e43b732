#pragma once

#include <string>

#include "os/desktop_types.h"
#include "ui/core/window_types.h"

namespace os {
class UrlOpener;
}
namespace ui {
class Window;
}

// What a box says of a web page the browser did not open: an address the desktop was never
// handed (not http or https) is refused as the browser control refuses it; otherwise the whole
// address follows the note, and is on the clipboard for the user to open by hand unless the
// clipboard refused it.
inline constexpr const wchar_t* kPageNotOpenedCopiedNote = L"无法在浏览器中打开此页面，地址已复制：";
inline constexpr const wchar_t* kPageNotOpenedNote = L"无法在浏览器中打开此页面，请手动访问：";

// Says over `owner` that `url` was not opened in the browser (`verdict` is the failure).
// UI thread.
void SayPageNotOpened(ui::HWND owner, const std::string& url, os::DesktopError verdict);

// Hands the web page `url` to `opener` and returns at once, the UI thread never waiting for the
// desktop's launcher. A failure, once the launcher has given it, is said over `owner`
// (SayPageNotOpened) unless `owner` has closed by then; an opened page says nothing. UI thread.
void OpenPageOrSayWhyNot(os::UrlOpener& opener, const std::string& url, ui::Window& owner);
// The same through the browser control's opener (nim_comp::CefControl::OpenInBrowser), where
// the pages the client opens outright go.
void OpenPageOrSayWhyNot(const std::string& url, ui::Window& owner);
