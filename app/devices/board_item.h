#pragma once

#include <cstdint>
#include <string>

#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"

// One clipboard-history row of the paste board ("formDeck/board_item.xml"): the option that
// marks the selected row, the entry's text and the lock box that pins it. The row keeps the
// entry's id, and its data id holds the pinned flag as "0" or "1".
class BoardItem : public ui::ListContainerElement {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/board_item.xml";

    ~BoardItem() override;

    // A row built from its layout; null when the layout cannot be read.
    static BoardItem* Create();

    // Finds the row's parts and shows the text on one line, cut to the column.
    void InitItem(const std::wstring& text);
    // The entry's whole text (what a paste gives), not just what the row shows. The row
    // itself has no text of its own to draw: its label shows the entry.
    const std::wstring& entryText() const { return text_; }

    std::int64_t entryId() const { return entryId_; }
    void setEntryId(std::int64_t id) { entryId_ = id; }
    bool pinned() const { return GetDataID() == L"1"; }
    void setPinned(bool pinned) { SetDataID(pinned ? L"1" : L"0"); }
    ui::Option* optionFlag() const { return option_flag_; }

private:
    ui::Option* option_flag_ = nullptr;
    ui::Label* label_content_ = nullptr;
    std::wstring text_;
    std::int64_t entryId_ = 0;
};
