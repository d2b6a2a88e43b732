#pragma once

#include <memory>

#include "os/clipboard.h"
#include "os/tray.h"
#include "os/url_opener.h"

// The desktop services the main window uses for itself: the clipboard it watches for the
// history, the tray it hides into and the browser the settings window opens pages in. The
// program sets them at start-up on a real display; headless (and until set) each is null,
// and the main window then goes without: no history, minimising instead of the tray.
struct MainDesktop {
    std::shared_ptr<os::Clipboard> clipboard;
    std::shared_ptr<os::TrayIcon> tray;
    std::shared_ptr<os::UrlOpener> urlOpener;
};

// Any thread; a main window created afterwards takes the new services.
void SetMainDesktop(MainDesktop desktop);
MainDesktop GetMainDesktop();
