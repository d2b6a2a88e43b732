#include "devices/board_item.h"

#include <algorithm>

#include "ui/resource/global_manager.h"

namespace {

// What a row shows of an entry: one line (line breaks and tabs as spaces) of its first
// characters, which the label cuts with "…" at its column's width. A long entry (a
// megabyte pasted) is never laid out whole for a row that shows a few dozen characters.
constexpr std::size_t kShownChars = 256;

std::wstring OneLine(const std::wstring& text) {
    std::wstring line;
    line.reserve(std::min(text.size(), kShownChars) + 1);
    for (wchar_t c : text) {
        if (line.size() == kShownChars) {
            line += L'…';
            break;
        }
        line += (c == L'\r' || c == L'\n' || c == L'\t') ? L' ' : c;
    }
    return line;
}

}  // namespace

BoardItem::~BoardItem() = default;

BoardItem* BoardItem::Create() {
    auto* row = new BoardItem();
    if (!ui::GlobalManager::Instance().FillBox(row, kLayout)) {
        delete row;
        return nullptr;
    }
    return row;
}

void BoardItem::InitItem(const std::wstring& text) {
    option_flag_ = dynamic_cast<ui::Option*>(FindSubControl(L"option_flag"));
    label_content_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_content"));
    text_ = text;
    if (label_content_) {
        // One line inside the column: never drawn over the boxes beside it.
        label_content_->SetSingleLine(true);
        label_content_->SetTextStyle((label_content_->GetTextStyle() | ui::DT_END_ELLIPSIS) & ~ui::DT_NOCLIP);
        label_content_->SetText(OneLine(text));
    }
}
