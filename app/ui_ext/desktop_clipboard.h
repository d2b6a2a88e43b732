#pragma once

#include <memory>

#include "os/clipboard.h"
#include "ui/core/clipboard.h"

namespace ui {

// The toolkit's clipboard on the desktop's: the controls' copy and paste reach other
// programs. Text crosses as UTF-8.
class DesktopClipboard : public IClipboard {
public:
    explicit DesktopClipboard(std::shared_ptr<os::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}

    std::optional<std::wstring> GetText() override;
    bool SetText(const std::wstring& text) override;

private:
    std::shared_ptr<os::Clipboard> clipboard_;
};

}  // namespace ui
