#include "os/desktop_services.h"

namespace os {

DesktopServices CreateDesktopServices(const std::string& display) {
    return {CreateDesktopClipboard(display), CreateDesktopHotKeys(display), CreateDesktopTrayIcon(display),
            CreateDesktopFileDialog(display),  CreateDesktopUrlOpener(display), CreateDesktopKeyStates(display),
            std::make_shared<DesktopInputMethod>()};
}

}  // namespace os
