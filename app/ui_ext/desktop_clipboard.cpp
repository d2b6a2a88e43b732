#include "ui_ext/desktop_clipboard.h"

#include "base/text_convert.h"

namespace ui {

std::optional<std::wstring> DesktopClipboard::GetText() {
    std::string utf8;
    // A paste runs on the UI thread: a program that holds the clipboard and answers slowly
    // or never costs a short pause, and nothing is pasted.
    if (!clipboard_ || clipboard_->GetText(&utf8, os::Clipboard::kUiThreadReadTimeout) != os::DesktopError::kNone) {
        return std::nullopt;
    }
    return Utf8ToWide(utf8);
}

bool DesktopClipboard::SetText(const std::wstring& text) {
    return clipboard_ && clipboard_->SetText(WideToUtf8(text)) == os::DesktopError::kNone;
}

}  // namespace ui
