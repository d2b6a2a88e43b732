#pragma once

#include "ui/control/label.h"
#include "ui/control/list_box.h"

namespace ui {

class ComboDropWindow;

// A drop-down choice: the rows live in the combo's own list; the combo shows the
// selected row's text. A click on the combo (or Alt+Down, F4) opens the list in a pop-up
// window below it (above it when the screen has no room below); choosing a row there
// selects it and raises "select" on the combo. Esc, Enter, a click outside, the combo
// losing the keyboard focus or its window losing the activation close the list. Up and
// Down step through the rows from the keyboard, open or not.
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
    // Selects a row and closes the drop-down; trigger raises "select" on the combo
    // (wparam new, lparam old index) when the selection changed.
    bool SelectItem(int index, bool trigger = true);
    // The selected row's text (its own text, else its first label's); empty when none.
    std::wstring GetText() const override;
    UiSize GetDropBoxSize() const { return drop_box_size_; }
    // The drop-down list. In a window it is a pop-up window of its own (GetDropWindow).
    bool IsDropped() const { return dropped_; }
    void SetDropped(bool dropped);
    Window* GetDropWindow() const;
    // "focusedimage": drawn in place of the state images while the combo has the focus.
    const ImageAttribute& GetFocusedImage() const { return focused_image_; }
    void HandleEvent(EventArgs& event) override;
    // Hiding or disabling the combo closes its list.
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;

    void SetWindow(Window* window, Box* parent, bool init = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

private:
    friend class ComboDropWindow;
    void OpenDropWindow();
    void CloseDropWindow();
    // The pop-up went away on its own (its owner window was destroyed): the list comes back.
    void OnDropWindowGone();
    // The row `step` rows away from the selection that can be chosen; -1 when none.
    int NextSelectable(int from, int step) const;
    bool ChangeSelection(int index, bool trigger, bool close);

    std::unique_ptr<ListBox> list_;
    int cur_sel_ = -1;
    bool dropped_ = false;
    int initial_sel_ = -1;  // "cursel" read before the rows: selected once that row is added
    UiSize drop_box_size_{0, 150};
    ImageAttribute focused_image_;
    ComboDropWindow* drop_window_ = nullptr;
    bool in_select_ = false;
};

}  // namespace ui
