#include "ui/control/richedit.h"

#include <algorithm>

namespace ui {

RichEdit::RichEdit() {
    SetFixedWidth(kLengthStretch, false, false);
    SetFixedHeight(kLengthStretch, false, false);
}

void RichEdit::ChangeText(std::wstring text) {
    if (text == text_) return;
    text_ = std::move(text);
    RelayoutOrRedraw();
    SendEvent(kEventTextChange);
}

void RichEdit::SetText(const std::wstring& text) {
    std::wstring t = text;
    if (limit_ > 0 && t.size() > static_cast<size_t>(limit_)) t.resize(static_cast<size_t>(limit_));
    sel_start_ = sel_end_ = static_cast<int>(t.size());
    ChangeText(std::move(t));
}

std::wstring RichEdit::GetDisplayText() const {
    if (password_) return std::wstring(text_.size(), password_char_);
    return text_;
}

void RichEdit::SetLimitText(int limit) {
    limit_ = limit > 0 ? limit : 0;
    if (limit_ > 0 && text_.size() > static_cast<size_t>(limit_)) {
        std::wstring t = text_.substr(0, static_cast<size_t>(limit_));
        SetSel(std::min(sel_start_, limit_), std::min(sel_end_, limit_));
        ChangeText(std::move(t));
    }
}

void RichEdit::SetPassword(bool on) {
    password_ = on;
    Invalidate();
}

std::wstring RichEdit::GetPromptText() const {
    if (!prompt_.empty() || prompt_id_.empty()) return prompt_;
    return GetStringViaID(prompt_id_);
}

void RichEdit::SetSel(int start, int end) {
    const int len = static_cast<int>(text_.size());
    if (start < 0 || start > len) start = len;
    if (end < 0 || end > len) end = len;
    if (std::min(start, end) == sel_start_ && std::max(start, end) == sel_end_) return;
    sel_start_ = std::min(start, end);
    sel_end_ = std::max(start, end);
    // The selection and the caret are drawn.
    Invalidate();
}

std::wstring RichEdit::GetSelText() const { return text_.substr(static_cast<size_t>(sel_start_), static_cast<size_t>(sel_end_ - sel_start_)); }

int RichEdit::ReplaceSel(const std::wstring& input) {
    if (read_only_) return 0;
    std::wstring accepted;
    for (wchar_t c : input) {
        if (number_only_ && (c < L'0' || c > L'9')) continue;
        if ((c == L'\r' || c == L'\n') && (IsSingleLine() || !want_return_)) continue;
        if (c == L'\r') continue;
        accepted += c;
    }
    const size_t kept = text_.size() - static_cast<size_t>(sel_end_ - sel_start_);
    if (limit_ > 0) {
        size_t room = kept >= static_cast<size_t>(limit_) ? 0 : static_cast<size_t>(limit_) - kept;
        if (accepted.size() > room) accepted.resize(room);
    }
    if (accepted.empty() && sel_start_ == sel_end_) return 0;
    std::wstring t = text_;
    t.replace(static_cast<size_t>(sel_start_), static_cast<size_t>(sel_end_ - sel_start_), accepted);
    sel_start_ = sel_end_ = sel_start_ + static_cast<int>(accepted.size());
    ChangeText(std::move(t));
    return static_cast<int>(accepted.size());
}

bool RichEdit::Backspace() {
    if (read_only_) return false;
    if (sel_start_ == sel_end_) {
        if (sel_start_ == 0) return false;
        --sel_start_;
    }
    std::wstring t = text_;
    t.erase(static_cast<size_t>(sel_start_), static_cast<size_t>(sel_end_ - sel_start_));
    sel_end_ = sel_start_;
    ChangeText(std::move(t));
    return true;
}

void RichEdit::PressReturn() {
    if (IsMultiLine() && want_return_ && !read_only_) {
        ReplaceSel(L"\n");
        return;
    }
    SendEvent(kEventReturn);
}

void RichEdit::HandleEvent(EventArgs& event) {
    const int len = static_cast<int>(text_.size());
    switch (event.Type) {
        case kEventChar:
            if (event.chKey >= 32 && event.chKey != 127) ReplaceSel(std::wstring(1, event.chKey));
            return;
        case kEventKeyDown:
            switch (event.wParam) {
                case 0x08: Backspace(); break;                   // Backspace
                case 0x0D: PressReturn(); break;                 // Enter
                case 0x24: SetSel(0, 0); break;                  // Home
                case 0x23: SetSel(len, len); break;              // End
                case 0x25: {                                     // Left
                    int p = sel_start_ == sel_end_ ? std::max(0, sel_start_ - 1) : sel_start_;
                    SetSel(p, p);
                    break;
                }
                case 0x27: {                                     // Right
                    int p = sel_start_ == sel_end_ ? std::min(len, sel_end_ + 1) : sel_end_;
                    SetSel(p, p);
                    break;
                }
                case 0x2E:                                       // Delete
                    if (read_only_) break;
                    if (sel_start_ == sel_end_) {
                        if (sel_end_ >= len) break;
                        SetSel(sel_start_, sel_start_ + 1);
                    }
                    Backspace();
                    break;
                default: break;
            }
            return;
        case kEventSetFocus:
            SetCaretShown(true);
            return;
        case kEventKillFocus:
            SetCaretShown(false);
            return;
        case kEventMouseButtonDown:
        case kEventMouseButtonUp:
        case kEventMouseDoubleClick:
            return;  // the click gave the field the focus; the caret stays where it was
        default:
            LabelTemplate<Control>::HandleEvent(event);
    }
}

void RichEdit::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"text") {
        SetText(value);
    } else if (name == L"multiline") {
        if (auto b = ParseBool(value)) SetSingleLine(!*b);
    } else if (name == L"limittext" || name == L"maxchar") {
        if (auto v = ParseInt(value)) SetLimitText(*v);
    } else if (name == L"number") {
        if (auto b = ParseBool(value)) number_only_ = *b;
    } else if (name == L"password") {
        if (auto b = ParseBool(value)) SetPassword(*b);
    } else if (name == L"passwordchar") {
        if (!value.empty()) password_char_ = value[0];
    } else if (name == L"readonly") {
        if (auto b = ParseBool(value)) read_only_ = *b;
    } else if (name == L"wantreturn" || name == L"wantreturnmsg") {
        if (auto b = ParseBool(value)) want_return_ = *b;
    } else if (name == L"wanttab") {
        if (auto b = ParseBool(value)) want_tab_ = *b;
    } else if (name == L"rich") {
        if (auto b = ParseBool(value)) rich_ = *b;
    } else if (name == L"prompttext") {
        SetPromptText(value);
    } else if (name == L"prompttextid") {
        prompt_id_ = value;
    } else if (name == L"promptcolor") {
        prompt_color_ = value;
    } else {
        LabelTemplate<Control>::ApplyAttribute(name, value);
    }
}

UiSize RichEdit::EstimateContent(UiSize available) {
    std::wstring shown = GetDisplayText();
    if (shown.empty()) return UiSize{GetTextPadding().left + GetTextPadding().right, GetTextPadding().top + GetTextPadding().bottom};
    double limit = IsSingleLine() ? 0 : std::max(1.0, available.cx - GetTextPadding().left - GetTextPadding().right);
    UiSize s = GlobalManager::Instance().GetTextMeasurer().MeasureText(shown, GlobalManager::Instance().GetFont(GetFont()), limit, IsSingleLine());
    return UiSize{s.cx + GetTextPadding().left + GetTextPadding().right, s.cy + GetTextPadding().top + GetTextPadding().bottom};
}

}  // namespace ui
