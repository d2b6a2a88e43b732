#include "ui/control/richedit.h"

#include <algorithm>
#include <cwctype>

#include "ui/core/clipboard.h"
#include "ui/core/key_state.h"
#include "ui/core/timer_manager.h"
#include "ui/render/bitmap.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

constexpr unsigned kCaretBlinkMs = 500;

// Word characters for double clicks and Ctrl+arrows: letters, digits, the underscore
// and every character beyond ASCII that is not a blank (CJK text has no spaces).
enum class CharKind { kBlank, kWord, kOther };
CharKind KindOf(wchar_t c) {
    if (std::iswspace(static_cast<wint_t>(c))) return CharKind::kBlank;
    if (c == L'_' || std::iswalnum(static_cast<wint_t>(c)) || c >= 0x80) return CharKind::kWord;
    return CharKind::kOther;
}

bool IsShiftHeld(const EventArgs& e) { return (e.wParam & MK_SHIFT) != 0 || IsKeyDown(VK_SHIFT); }

}  // namespace

RichEdit::RichEdit() {
    SetFixedWidth(kLengthStretch, false, false);
    SetFixedHeight(kLengthStretch, false, false);
    SetCursorType(kCursorIBeam);
}

RichEdit::~RichEdit() = default;

void RichEdit::ChangeText(std::wstring text) {
    caret_moved_ = true;
    if (text == text_) {
        Invalidate();
        return;
    }
    text_ = std::move(text);
    ++shown_version_;
    color_runs_.clear();  // an edit leaves no stretch where it was
    RelayoutOrRedraw();
    SendEvent(kEventTextChange);
}

void RichEdit::SetText(const std::wstring& text) {
    std::wstring t = text;
    if (limit_ > 0 && t.size() > static_cast<size_t>(limit_)) t.resize(static_cast<size_t>(limit_));
    anchor_ = caret_ = static_cast<int>(t.size());
    undo_.reset();
    last_edit_ = EditKind::kNone;
    color_runs_.clear();
    ChangeText(std::move(t));
}

void RichEdit::AppendColoredText(const std::wstring& text, const std::wstring& color) {
    std::wstring t = text_ + text;
    if (limit_ > 0 && t.size() > static_cast<size_t>(limit_)) t.resize(static_cast<size_t>(limit_));
    std::vector<ColorRun> runs = color_runs_;
    if (t.size() > text_.size()) runs.push_back(ColorRun{text_.size(), t.size(), color});
    anchor_ = caret_ = static_cast<int>(t.size());
    auto alive = GetWeakFlag();
    ChangeText(std::move(t));
    if (!alive.expired()) color_runs_ = std::move(runs);
}

std::wstring RichEdit::GetDisplayText() const {
    if (password_) return std::wstring(text_.size(), password_char_);
    return text_;
}

void RichEdit::SetLimitText(int limit) {
    limit_ = limit > 0 ? limit : 0;
    if (limit_ > 0 && text_.size() > static_cast<size_t>(limit_)) {
        std::wstring t = text_.substr(0, static_cast<size_t>(limit_));
        anchor_ = std::min(anchor_, limit_);
        caret_ = std::min(caret_, limit_);
        ChangeText(std::move(t));
    }
}

void RichEdit::SetPassword(bool on) {
    if (on != password_) ++shown_version_;
    password_ = on;
    caret_moved_ = true;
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
    if (start == anchor_ && end == caret_) return;
    anchor_ = start;
    caret_ = end;
    last_edit_ = EditKind::kNone;  // a caret move ends a run of typing
    caret_moved_ = true;
    blink_on_ = true;
    // The selection and the caret are drawn.
    Invalidate();
}

void RichEdit::MoveCaret(int pos, bool extend) { SetSel(extend ? anchor_ : pos, pos); }

std::wstring RichEdit::GetSelText() const {
    return text_.substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelEnd() - GetSelStart()));
}

int RichEdit::ReplaceSel(const std::wstring& input) {
    if (read_only_) return 0;
    std::wstring accepted;
    for (size_t i = 0; i < input.size(); ++i) {
        wchar_t c = input[i];
        if (c == L'\r') {
            // A CR LF pair or a lone CR is one line break.
            if (i + 1 < input.size() && input[i + 1] == L'\n') continue;
            c = L'\n';
        }
        if (number_only_ && (c < L'0' || c > L'9')) continue;
        if (c == L'\n' && IsSingleLine()) continue;
        accepted += c;
    }
    const int start = GetSelStart(), end = GetSelEnd();
    const size_t kept = text_.size() - static_cast<size_t>(end - start);
    if (limit_ > 0) {
        size_t room = kept >= static_cast<size_t>(limit_) ? 0 : static_cast<size_t>(limit_) - kept;
        if (accepted.size() > room) accepted.resize(room);
    }
    if (accepted.empty() && start == end) return 0;
    std::wstring t = text_;
    t.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), accepted);
    anchor_ = caret_ = start + static_cast<int>(accepted.size());
    blink_on_ = true;
    ChangeText(std::move(t));
    return static_cast<int>(accepted.size());
}

bool RichEdit::Backspace() {
    if (read_only_) return false;
    if (anchor_ == caret_) {
        if (caret_ == 0) return false;
        anchor_ = caret_ - 1;
    }
    ReplaceSel(std::wstring());
    return true;
}

bool RichEdit::Delete() {
    if (read_only_) return false;
    if (anchor_ == caret_) {
        if (caret_ >= static_cast<int>(text_.size())) return false;
        anchor_ = caret_ + 1;
    }
    ReplaceSel(std::wstring());
    return true;
}

void RichEdit::PressReturn() {
    if (IsMultiLine() && want_return_ && !read_only_) {
        ReplaceSel(L"\n");
        return;
    }
    SendEvent(kEventReturn);
}

bool RichEdit::Copy() {
    if (password_ || anchor_ == caret_) return false;
    return GetClipboard().SetText(GetSelText());
}

bool RichEdit::Cut() {
    if (read_only_ || !Copy()) return false;
    ReplaceSel(std::wstring());
    return true;
}

bool RichEdit::Paste() {
    if (read_only_) return false;
    std::optional<std::wstring> text = GetClipboard().GetText();
    if (!text) return false;
    const std::wstring before = text_;
    auto alive = GetWeakFlag();
    ReplaceSel(*text);
    // A "textchange" handler may have removed the field.
    return alive.expired() || text_ != before;
}

template <typename F>
void RichEdit::UserEdit(EditKind kind, bool fresh, F&& edit) {
    if (read_only_) return;
    std::optional<EditState> before = undo_;
    const EditKind before_kind = last_edit_;
    const bool new_run = fresh || kind == EditKind::kOther || kind != last_edit_ || !undo_;
    if (new_run) undo_ = EditState{text_, anchor_, caret_};
    const std::wstring old_text = text_;
    auto alive = GetWeakFlag();
    edit();
    // The edit's events ("textchange", "return") may have removed the field.
    if (alive.expired()) return;
    if (text_ == old_text) {
        undo_ = std::move(before);
        last_edit_ = before_kind;
        return;
    }
    last_edit_ = kind;
}

bool RichEdit::Undo() {
    if (!CanUndo()) return false;
    EditState back = std::move(*undo_);
    undo_ = EditState{text_, anchor_, caret_};
    last_edit_ = EditKind::kNone;
    const int len = static_cast<int>(back.text.size());
    anchor_ = std::clamp(back.anchor, 0, len);
    caret_ = std::clamp(back.caret, 0, len);
    blink_on_ = true;
    ChangeText(std::move(back.text));
    return true;
}

int RichEdit::WordLeft(int index) const {
    if (password_) return 0;
    int i = std::clamp(index, 0, static_cast<int>(text_.size()));
    while (i > 0 && KindOf(text_[static_cast<size_t>(i - 1)]) == CharKind::kBlank) --i;
    if (i == 0) return 0;
    const CharKind kind = KindOf(text_[static_cast<size_t>(i - 1)]);
    while (i > 0 && KindOf(text_[static_cast<size_t>(i - 1)]) == kind) --i;
    return i;
}

int RichEdit::WordRight(int index) const {
    const int len = static_cast<int>(text_.size());
    if (password_) return len;
    int i = std::clamp(index, 0, len);
    if (i < len) {
        const CharKind kind = KindOf(text_[static_cast<size_t>(i)]);
        while (i < len && KindOf(text_[static_cast<size_t>(i)]) == kind) ++i;
    }
    while (i < len && KindOf(text_[static_cast<size_t>(i)]) == CharKind::kBlank &&
           text_[static_cast<size_t>(i)] != L'\n')
        ++i;
    return i;
}

void RichEdit::SelectWordAt(int index) {
    const int len = static_cast<int>(text_.size());
    if (password_) {
        SetSel(0, len);
        return;
    }
    index = std::clamp(index, 0, len);
    if (len == 0) return;
    // The character under the pointer: the one after the index, or the last one at the end.
    const int at = index < len ? index : len - 1;
    const CharKind kind = KindOf(text_[static_cast<size_t>(at)]);
    if (text_[static_cast<size_t>(at)] == L'\n') {
        SetSel(at, at);
        return;
    }
    int start = at, end = at + 1;
    while (start > 0 && KindOf(text_[static_cast<size_t>(start - 1)]) == kind &&
           text_[static_cast<size_t>(start - 1)] != L'\n')
        --start;
    while (end < len && KindOf(text_[static_cast<size_t>(end)]) == kind && text_[static_cast<size_t>(end)] != L'\n')
        ++end;
    SetSel(start, end);
}

UiRect RichEdit::TextRect() const {
    UiRect rc = GetPos();
    rc.Deflate(text_padding_);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

uint32_t RichEdit::EditTextStyle() const {
    // An edit field never cuts its text with "…": the caret must reach every character.
    uint32_t style = text_style_ & ~DT_END_ELLIPSIS;
    // A one-line field shows its line in the middle of its height, as a desktop edit does.
    if (single_line_) return (style & ~(DT_BOTTOM)) | DT_SINGLELINE | DT_JOINLINES | DT_VCENTER;
    return (style & ~DT_SINGLELINE) | DT_WORDBREAK;
}

const TextLayout& RichEdit::Layout() {
    const UiRect rc = TextRect();
    const UiSize box{rc.GetWidth(), rc.GetHeight()};
    const FontInfo& font = GlobalManager::Instance().GetFont(font_id_);
    const uint32_t style = EditTextStyle();
    if (layout_ && layout_->Fits(font, box, style)) {
        // A change of the text lays out again only the parts of it that changed.
        if (layout_version_ != shown_version_) layout_->SetText(GetDisplayText());
    } else {
        layout_.reset();  // one long text at a time
        layout_ = std::make_unique<TextLayout>(GetDisplayText(), font, box, style);
    }
    layout_version_ = shown_version_;
    return *layout_;
}

void RichEdit::UpdateScroll() {
    const UiRect rc = TextRect();
    if (text_.empty() || rc.IsEmpty()) {
        scroll_x_ = scroll_y_ = 0;
        caret_moved_ = false;
        return;
    }
    const TextLayout& layout = Layout();
    const UiRect end = layout.GetCaretRect(layout.GetLength());
    if (single_line_) {
        // A line longer than the field scrolls; never further than its end needs.
        const double room = rc.GetWidth() - 1;
        if (caret_moved_) {
            const double x = layout.GetCaretRect(static_cast<size_t>(caret_)).left;
            if (x - scroll_x_ > room) scroll_x_ = x - room;
            if (x - scroll_x_ < 0) scroll_x_ = x;
        }
        scroll_x_ = std::clamp(scroll_x_, 0.0, std::max(0.0, end.left - room));
        scroll_y_ = 0;
    } else {
        const double room = rc.GetHeight();
        if (caret_moved_) {
            const UiRect caret = layout.GetCaretRect(static_cast<size_t>(caret_));
            if (caret.bottom - scroll_y_ > room) scroll_y_ = caret.bottom - room;
            if (caret.top - scroll_y_ < 0) scroll_y_ = caret.top;
        }
        scroll_y_ = std::clamp(scroll_y_, 0.0, std::max(0.0, end.bottom - room));
        scroll_x_ = 0;
    }
    caret_moved_ = false;
}

int RichEdit::CharFromPos(UiPoint pt) {
    UpdateScroll();
    if (text_.empty()) return 0;
    const UiRect rc = TextRect();
    const size_t index = Layout().IndexAt(UiPoint{pt.x + scroll_x_ - rc.left, pt.y + scroll_y_ - rc.top});
    return static_cast<int>(std::min(index, text_.size()));
}

UiPoint RichEdit::PosFromChar(int index) {
    UpdateScroll();
    index = std::clamp(index, 0, static_cast<int>(text_.size()));
    const UiRect rc = TextRect();
    const UiRect caret = Layout().GetCaretRect(static_cast<size_t>(index));
    return UiPoint{rc.left + caret.left - scroll_x_, rc.top + (caret.top + caret.bottom) / 2 - scroll_y_};
}

int RichEdit::LineStart(int index) {
    if (single_line_) return 0;
    const UiPoint p = PosFromChar(index);
    return CharFromPos(UiPoint{TextRect().left - scroll_x_ - 1e6, p.y});
}

int RichEdit::LineEnd(int index) {
    const int len = static_cast<int>(text_.size());
    if (single_line_) return len;
    const UiPoint p = PosFromChar(index);
    return CharFromPos(UiPoint{TextRect().right + 1e6, p.y});
}

void RichEdit::SetPlacement(UiRect rc) {
    if (!(rc == GetPos())) caret_moved_ = true;
    LabelTemplate<Control>::SetPlacement(rc);
}

void RichEdit::SetCaretShown(bool shown) {
    if (shown == caret_shown_) return;
    caret_shown_ = shown;
    blink_on_ = true;
    if (shown)
        RestartBlink();
    else
        blink_token_.reset();
    Invalidate();
}

void RichEdit::RestartBlink() {
    blink_token_ = std::make_shared<int>(0);
    TimerManager::GetInstance()->AddCancelableTimer(
        std::weak_ptr<int>(blink_token_),
        [this] {
            blink_on_ = !blink_on_;
            Invalidate();
        },
        kCaretBlinkMs);
}

void RichEdit::HandleKey(uint32_t vk) {
    const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
    const int len = static_cast<int>(text_.size());
    const bool has_sel = anchor_ != caret_;
    switch (vk) {
        case VK_BACK:
            UserEdit(EditKind::kDeleting, has_sel, [this] { Backspace(); });
            break;
        case VK_RETURN:
            UserEdit(EditKind::kTyping, has_sel, [this] { PressReturn(); });
            break;
        case VK_TAB:
            if (want_tab_ && !ctrl) {
                UserEdit(EditKind::kTyping, has_sel, [this] { ReplaceSel(L"\t"); });
            }
            break;
        case VK_HOME:
            MoveCaret(ctrl ? 0 : LineStart(caret_), shift);
            break;
        case VK_END:
            MoveCaret(ctrl ? len : LineEnd(caret_), shift);
            break;
        case VK_LEFT:
            if (has_sel && !shift)
                MoveCaret(GetSelStart(), false);
            else
                MoveCaret(ctrl ? WordLeft(caret_) : std::max(0, caret_ - 1), shift);
            break;
        case VK_RIGHT:
            if (has_sel && !shift)
                MoveCaret(GetSelEnd(), false);
            else
                MoveCaret(ctrl ? WordRight(caret_) : std::min(len, caret_ + 1), shift);
            break;
        case VK_UP:
        case VK_DOWN: {
            if (single_line_) {
                MoveCaret(vk == VK_UP ? 0 : len, shift);
                break;
            }
            const UiPoint p = PosFromChar(caret_);
            const double line = GlobalManager::Instance().GetFont(font_id_).size;
            MoveCaret(CharFromPos(UiPoint{p.x, vk == VK_UP ? p.y - line : p.y + line}), shift);
            break;
        }
        case VK_DELETE:
            if (shift)
                UserEdit(EditKind::kOther, true, [this] { Cut(); });
            else
                UserEdit(EditKind::kDeleting, has_sel, [this] { Delete(); });
            break;
        case VK_INSERT:
            if (ctrl)
                Copy();
            else if (shift)
                UserEdit(EditKind::kOther, true, [this] { Paste(); });
            break;
        case VK_KEY_A:
            if (ctrl) SetSelAll();
            break;
        case VK_KEY_C:
            if (ctrl) Copy();
            break;
        case VK_KEY_X:
            if (ctrl) UserEdit(EditKind::kOther, true, [this] { Cut(); });
            break;
        case VK_KEY_V:
            if (ctrl) UserEdit(EditKind::kOther, true, [this] { Paste(); });
            break;
        case VK_KEY_Z:
            if (ctrl) Undo();
            break;
        default:
            break;
    }
}

void RichEdit::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventChar:
            // Control characters and Ctrl+key combinations are handled as keys (Ctrl+Alt
            // is AltGr, which types characters on many keyboards).
            if (event.chKey >= 32 && event.chKey != 127 && !(IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU))) {
                const wchar_t ch = event.chKey;
                UserEdit(EditKind::kTyping, anchor_ != caret_, [this, ch] { ReplaceSel(std::wstring(1, ch)); });
            }
            return;
        case kEventKeyDown:
            HandleKey(static_cast<uint32_t>(event.wParam));
            return;
        case kEventSetFocus:
            SetCaretShown(true);
            return;
        case kEventKillFocus:
            dragging_ = false;
            SetCaretShown(false);
            return;
        case kEventMouseButtonDown: {
            const int pos = CharFromPos(event.ptMouse);
            MoveCaret(pos, IsShiftHeld(event));
            dragging_ = true;
            return;
        }
        case kEventMouseMove:
            if (dragging_) MoveCaret(CharFromPos(event.ptMouse), true);
            return;
        case kEventMouseButtonUp:
            dragging_ = false;
            return;
        case kEventMouseDoubleClick:
            dragging_ = false;
            SelectWordAt(CharFromPos(event.ptMouse));
            return;
        case kEventMouseScrollWheel: {
            // A multi-line field scrolls its lines; at either end (and on a single line)
            // the wheel goes to the parent.
            if (single_line_) break;
            UpdateScroll();
            const double before = scroll_y_;
            const int delta = static_cast<int>(static_cast<intptr_t>(event.wParam));
            const double line = GlobalManager::Instance().GetFont(font_id_).size;
            scroll_y_ -= (delta / 120.0) * 3 * line;  // three lines a notch
            UpdateScroll();
            if (scroll_y_ != before) {
                Invalidate();
                return;
            }
            break;
        }
        default:
            break;
    }
    LabelTemplate<Control>::HandleEvent(event);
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
        if (!value.empty() && value[0] != password_char_) {
            password_char_ = value[0];
            ++shown_version_;
        }
    } else if (name == L"readonly") {
        if (auto b = ParseBool(value)) SetReadOnly(*b);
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
    } else if (name == L"focusedimage") {
        focused_image_ = ImageAttribute::Parse(value);
        Invalidate();
    } else {
        LabelTemplate<Control>::ApplyAttribute(name, value);
    }
}

UiSize RichEdit::EstimateContent(UiSize available) {
    std::wstring shown = GetDisplayText();
    if (shown.empty())
        return UiSize{GetTextPadding().left + GetTextPadding().right, GetTextPadding().top + GetTextPadding().bottom};
    double limit = IsSingleLine() ? 0 : std::max(1.0, available.cx - GetTextPadding().left - GetTextPadding().right);
    UiSize s = GlobalManager::Instance().GetTextMeasurer().MeasureText(
        shown, GlobalManager::Instance().GetFont(GetFont()), limit, IsSingleLine());
    return UiSize{s.cx + GetTextPadding().left + GetTextPadding().right,
                  s.cy + GetTextPadding().top + GetTextPadding().bottom};
}

}  // namespace ui
