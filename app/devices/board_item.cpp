#include "devices/board_item.h"

#include "ui/resource/global_manager.h"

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
    if (label_content_) label_content_->SetText(text);
}

std::wstring BoardItem::GetText() const { return label_content_ ? label_content_->GetText() : std::wstring(); }
