#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

// The clipboard as the toolkit's controls use it: plain Unicode text. The program plugs
// the desktop's clipboard in with SetClipboard; until then (and in tests) an in-process
// clipboard holds the text, so copy and paste between controls of one process work.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // The text on the clipboard; nothing when it holds no text.
    virtual std::optional<std::wstring> GetText() = 0;
    // Replaces the clipboard's content with the text. False when it could not be set.
    virtual bool SetText(const std::wstring& text) = 0;
};

// Keeps the text in memory.
class InProcessClipboard : public IClipboard {
public:
    std::optional<std::wstring> GetText() override { return text_; }
    bool SetText(const std::wstring& text) override {
        text_ = text;
        return true;
    }

private:
    std::optional<std::wstring> text_;
};

// Installs the clipboard (null restores a fresh in-process one). UI thread.
void SetClipboard(std::shared_ptr<IClipboard> clipboard);
IClipboard& GetClipboard();

}  // namespace ui
