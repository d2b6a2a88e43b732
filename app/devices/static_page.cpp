#include "devices/static_page.h"

#include <mutex>

#include "core/store/config_manager.h"
#include "os/url_opener.h"

namespace {

std::mutex g_mutex;
std::shared_ptr<os::UrlOpener> g_opener;

std::shared_ptr<os::UrlOpener> Opener() {
    std::lock_guard lock(g_mutex);
    if (!g_opener) g_opener = os::CreateDesktopUrlOpener();
    return g_opener;
}

}  // namespace

bool OpenStaticPage(const std::string& path) {
    return Opener()->Open(ConfigManager::GetInstance().GetStaticSiteUrl() + path) == os::DesktopError::kNone;
}

void SetStaticPageOpenerForTesting(std::shared_ptr<os::UrlOpener> opener) {
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}
