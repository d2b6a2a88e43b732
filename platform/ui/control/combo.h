#pragma once

#include "ui/control/label.h"
#include "ui/control/list_box.h"

namespace ui {

// A drop-down choice: the rows live in the combo's own list (shown in a drop-down by
// the window layer); the combo shows the selected row's text.
class Combo : public LabelTemplate<Box> {
public:
    Combo();
    ~Combo() override;
    std::wstring GetType() const override { return L"Combo"; }

    ListBox* GetListBox() const { return list_.get(); }
    // Rows go into the list.
    bool Add(Control* control) override { return AddAt(control, list_->GetCount()); }
    bool AddAt(Control* control, size_t index) override;
    bool RemoveAt(size_t index) override;
    void RemoveAll() override;
    size_t GetRowCount() const { return list_->GetCount(); }
    Control* GetRowAt(size_t index) const { return list_->GetItemAt(index); }

    int GetCurSel() const { return cur_sel_; }
    // Selects a row; trigger raises "select" on the combo (wparam new, lparam old index).
    bool SelectItem(int index, bool trigger = true);
    // The selected row's text (its own text, else its first label's); empty when none.
    std::wstring GetText() const override;
    UiSize GetDropBoxSize() const { return drop_box_size_; }
    // The drop-down list: a click on the combo opens or closes it; choosing a row
    // (SelectItem) closes it.
    bool IsDropped() const { return dropped_; }
    void SetDropped(bool dropped);
    void HandleEvent(EventArgs& event) override;

    void SetWindow(Window* window, Box* parent, bool init = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    std::unique_ptr<ListBox> list_;
    int cur_sel_ = -1;
    bool dropped_ = false;
    int initial_sel_ = -1;  // "cursel" read before the rows: selected once that row is added
    UiSize drop_box_size_{0, 150};
};

}  // namespace ui
