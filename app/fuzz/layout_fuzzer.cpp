// libFuzzer entry for the skin layout builder: a layout file from the input is parsed and
// built into a control tree against the program's own skin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "ui/core/control.h"
#include "ui/core/window_builder.h"
#include "ui/resource/global_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The classes, fonts and language texts that layouts refer to.
    if (!ui::GlobalManager::Instance().Startup(SKYLET_RES_DIR, {}, L"themes/default", L"lang/zh_CN")) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto node = ui::ParseLayoutXml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!node) return 0;
    ui::WindowBuilder builder;
    std::unique_ptr<ui::Control> root(builder.CreateFromNode(*node));
    return 0;
}
