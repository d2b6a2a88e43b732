#pragma once

#include <string>

#include "ui/control/label.h"

namespace ui {

// The edit field as data: its text, caret and selection, and the input rules
// (length limit, digits only, password, read-only, single or multiple lines, Enter
// and Tab handling, prompt text). Typed input goes through ReplaceSel, which applies
// the rules; SetText sets the text as given, cut to the limit.
class RichEdit : public LabelTemplate<Control> {
public:
    RichEdit();
    std::wstring GetType() const override { return L"RichEdit"; }

    std::wstring GetText() const override { return text_; }
    void SetText(const std::wstring& text) override;
    // What is shown: the text, or a run of password characters in password mode.
    std::wstring GetDisplayText() const;

    int GetLimitText() const { return limit_; }
    // 0 or less: no limit. A shorter limit cuts the current text.
    void SetLimitText(int limit);
    bool IsNumberOnly() const { return number_only_; }
    void SetNumberOnly(bool on) { number_only_ = on; }
    bool IsPassword() const { return password_; }
    void SetPassword(bool on);
    wchar_t GetPasswordChar() const { return password_char_; }
    bool IsReadOnly() const { return read_only_; }
    void SetReadOnly(bool on) { read_only_ = on; }
    bool IsMultiLine() const { return !IsSingleLine(); }
    bool IsWantReturn() const { return want_return_; }
    void SetWantReturn(bool on) { want_return_ = on; }
    bool IsWantTab() const { return want_tab_; }
    bool IsRich() const { return rich_; }
    // The prompt shown while the text is empty: a literal, or a language id.
    std::wstring GetPromptText() const;
    void SetPromptText(const std::wstring& text) { prompt_ = text; Invalidate(); }
    const std::wstring& GetPromptColor() const { return prompt_color_; }

    // Caret and selection in characters, 0 <= start <= end <= length.
    int GetSelStart() const { return sel_start_; }
    int GetSelEnd() const { return sel_end_; }
    void SetSel(int start, int end);
    void SetSelAll() { SetSel(0, static_cast<int>(text_.size())); }
    std::wstring GetSelText() const;
    // Replaces the selection with typed or pasted text under the input rules: nothing
    // when read-only; digits only in number mode; line breaks dropped on a single line;
    // cut to the limit. Raises "textchange" when the text changed. Returns how many
    // characters were inserted.
    int ReplaceSel(const std::wstring& text);
    // Deletes the selection, or the character before the caret.
    bool Backspace();
    // Enter on the field: a new line where the field takes it, otherwise "return".
    void PressReturn();

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // Typing: characters, Backspace, Delete, Enter, caret keys (Home, End, Left, Right).
    void HandleEvent(EventArgs& event) override;
    UiSize EstimateContent(UiSize available) override;

    // The caret is drawn while shown: the focus and blink logic switches it.
    bool IsCaretShown() const { return caret_shown_; }
    void SetCaretShown(bool shown) {
        if (shown == caret_shown_) return;
        caret_shown_ = shown;
        Invalidate();
    }
    // Text, selection, caret, or the prompt while empty.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

private:
    void ChangeText(std::wstring text);

    int limit_ = 0;
    bool number_only_ = false;
    bool password_ = false;
    wchar_t password_char_ = L'*';
    bool read_only_ = false;
    bool want_return_ = false;
    bool want_tab_ = false;
    bool rich_ = false;
    std::wstring prompt_;
    std::wstring prompt_id_;
    std::wstring prompt_color_;
    int sel_start_ = 0;
    int sel_end_ = 0;
    bool caret_shown_ = false;
};

}  // namespace ui
