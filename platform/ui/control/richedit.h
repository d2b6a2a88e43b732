#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/control/label.h"

namespace ui {

class IRenderContext;
class TextLayout;

// The edit field: its text, caret and selection, and the input rules (length limit,
// digits only, password, read-only, single or multiple lines, Enter and Tab handling,
// prompt text). Typed and pasted input goes through ReplaceSel, which applies the
// rules; SetText sets the text as given, cut to the limit.
//
// The user edits it with the mouse (press and drag selects, a double click selects a
// word, Shift+click extends the selection) and the keyboard (arrows, Home, End, with
// Shift to select and Ctrl to go by words; Ctrl+A; Backspace, Delete; copy, cut and
// paste with Ctrl+C/X/V, Ctrl+Insert, Shift+Delete and Shift+Insert through the
// toolkit's clipboard; Ctrl+Z takes the last edit back and, pressed again, redoes it).
// A password field never gives its text to the clipboard.
class RichEdit : public LabelTemplate<Control> {
public:
    RichEdit();
    ~RichEdit() override;
    std::wstring GetType() const override { return L"RichEdit"; }

    std::wstring GetText() const override { return text_; }
    // Replaces the text. Any change of the text drops its coloured runs.
    void SetText(const std::wstring& text) override;
    // What is shown: the text, or a run of password characters in password mode.
    std::wstring GetDisplayText() const;

    // A stretch of the text drawn in its own colour: a name of the skin's colour table
    // or a "#AARRGGBB" value. A name the table lacks draws in the text colour.
    struct ColorRun {
        size_t start = 0;  // [start, end) in the text
        size_t end = 0;
        std::wstring color;
    };
    // Adds `text` at the end of the text, drawn in `color`. The length limit applies.
    void AppendColoredText(const std::wstring& text, const std::wstring& color);
    const std::vector<ColorRun>& GetColorRuns() const { return color_runs_; }

    int GetLimitText() const { return limit_; }
    // 0 or less: no limit. A shorter limit cuts the current text.
    void SetLimitText(int limit);
    bool IsNumberOnly() const { return number_only_; }
    void SetNumberOnly(bool on) { number_only_ = on; }
    bool IsPassword() const { return password_; }
    void SetPassword(bool on);
    wchar_t GetPasswordChar() const { return password_char_; }
    bool IsReadOnly() const { return read_only_; }
    void SetReadOnly(bool on) {
        read_only_ = on;
        Invalidate();
    }
    bool IsMultiLine() const { return !IsSingleLine(); }
    bool IsWantReturn() const { return want_return_; }
    void SetWantReturn(bool on) { want_return_ = on; }
    // A field that wants Tab takes it as a character; otherwise Tab moves the focus.
    bool IsWantTab() const { return want_tab_; }
    bool TakesTab() const override { return want_tab_ && IsEnabled() && !read_only_; }
    void SetWantTab(bool on) { want_tab_ = on; }
    bool IsRich() const { return rich_; }
    // The prompt shown while the text is empty: a literal, or a language id.
    std::wstring GetPromptText() const;
    void SetPromptText(const std::wstring& text) {
        prompt_ = text;
        Invalidate();
    }
    const std::wstring& GetPromptColor() const { return prompt_color_; }
    // "focusedimage": drawn in place of the state images while the field has the focus.
    const ImageAttribute& GetFocusedImage() const { return focused_image_; }

    // Caret and selection in characters, 0 <= start <= end <= length. The selection
    // runs from its anchor (where it was started) to the caret (its moving end).
    int GetSelStart() const { return std::min(anchor_, caret_); }
    int GetSelEnd() const { return std::max(anchor_, caret_); }
    int GetCaretPos() const { return caret_; }
    // Anchor at start, caret at end; out-of-range values mean the end of the text.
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
    // Deletes the selection, or the character after the caret.
    bool Delete();
    // Enter on the field: a new line where the field takes it, otherwise "return".
    void PressReturn();
    // Clipboard: copy refuses a password field and an empty selection; cut also a
    // read-only field; paste a read-only field and a clipboard without text. Each says
    // whether it did something.
    bool Copy();
    bool Cut();
    bool Paste();
    // Takes the user's last edit back (a run of typing or deleting counts as one); a
    // second call redoes it. False when there is nothing to take back or the field is
    // read-only. Setting the text from code forgets the edit.
    bool Undo();
    bool CanUndo() const { return undo_.has_value() && !read_only_; }
    // Selects the word (or the run of blanks or punctuation) around a character index;
    // in a password field the whole text.
    void SelectWordAt(int index);

    // Where the text is: the caret index nearest to a window point, and the window
    // point in the middle of the caret's line before a character index (as drawn, with
    // the field's scrolling).
    int CharFromPos(UiPoint pt);
    UiPoint PosFromChar(int index);

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void HandleEvent(EventArgs& event) override;
    UiSize EstimateContent(UiSize available) override;
    void SetPlacement(UiRect rc) override;

    // The caret is drawn while shown (the field has the focus) and, while shown, blinks
    // on a UI timer; any caret movement shows it at once.
    bool IsCaretShown() const { return caret_shown_; }
    void SetCaretShown(bool shown);
    bool IsCaretBlinkOn() const { return blink_on_; }
    // Text, selection, caret, or the prompt while empty.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;
    // The text in its colours (see ColorRun).
    void PaintColoredText(IRenderContext& render, const TextLayout& layout, UiPoint origin, uint32_t text_color);

private:
    void ChangeText(std::wstring text);
    // Moves the caret; with extend the anchor stays (the selection grows or shrinks).
    void MoveCaret(int pos, bool extend);
    void HandleKey(uint32_t vk);
    // The text area (the control less its text padding) and the drawing style of the text.
    UiRect TextRect() const;
    uint32_t EditTextStyle() const;
    // Scrolls the text so that the caret is inside the text area when it moved, and
    // keeps the scroll offset within the text.
    void UpdateScroll();
    // The shown text laid out for the text area, built again only after the font, the
    // area's size or the style changed; a change of the shown text (the text, the
    // password mode) updates it.
    const TextLayout& Layout();
    int LineStart(int index);
    int LineEnd(int index);
    int WordLeft(int index) const;
    int WordRight(int index) const;
    void RestartBlink();
    // Runs a user edit, remembering the state before it for Undo: a run of typing (or of
    // deleting) shares the state from before its first edit; `fresh` starts a new run.
    // An edit that changed nothing leaves the remembered state alone.
    enum class EditKind { kNone, kTyping, kDeleting, kOther };
    template <typename F>
    void UserEdit(EditKind kind, bool fresh, F&& edit);

    int limit_ = 0;
    std::unique_ptr<TextLayout> layout_;
    uint64_t shown_version_ = 0;        // counts changes of the shown text
    uint64_t layout_version_ = 0;       // the shown text's version layout_ was built from
    std::vector<ColorRun> color_runs_;  // in text order, not overlapping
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
    ImageAttribute focused_image_;
    int anchor_ = 0;
    int caret_ = 0;
    bool caret_shown_ = false;
    bool blink_on_ = true;
    std::shared_ptr<int> blink_token_;  // the blink timer runs while it lives
    bool dragging_ = false;
    // Scroll offset of the text inside its area, and whether the caret moved since the
    // offset was last brought up to date.
    double scroll_x_ = 0;
    double scroll_y_ = 0;
    bool caret_moved_ = true;
    struct EditState {
        std::wstring text;
        int anchor = 0;
        int caret = 0;
    };
    std::optional<EditState> undo_;
    EditKind last_edit_ = EditKind::kNone;
};

}  // namespace ui
