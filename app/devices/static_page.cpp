#include "devices/static_page.h"

#include "core/store/config_manager.h"
#include "ui_ext/page_opener.h"

void OpenStaticPage(const std::string& path, ui::Window& owner) {
    OpenPageOrSayWhyNot(ConfigManager::GetInstance().GetStaticSiteUrl() + path, owner);
}
