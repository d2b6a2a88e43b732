#include "main/main_desktop.h"

#include <mutex>

namespace {

std::mutex g_mutex;
MainDesktop g_desktop;

}  // namespace

void SetMainDesktop(MainDesktop desktop) {
    std::lock_guard lock(g_mutex);
    g_desktop = std::move(desktop);
}

MainDesktop GetMainDesktop() {
    std::lock_guard lock(g_mutex);
    return g_desktop;
}
