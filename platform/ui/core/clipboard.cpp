#include "ui/core/clipboard.h"

namespace ui {

namespace {

std::shared_ptr<IClipboard>& Current() {
    static std::shared_ptr<IClipboard> clipboard = std::make_shared<InProcessClipboard>();
    return clipboard;
}

}  // namespace

void SetClipboard(std::shared_ptr<IClipboard> clipboard) {
    Current() = clipboard ? std::move(clipboard) : std::make_shared<InProcessClipboard>();
}

IClipboard& GetClipboard() { return *Current(); }

}  // namespace ui
