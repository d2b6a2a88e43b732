#pragma once

#include <cstdint>
#include <vector>

#include "ui/control/button.h"
#include "ui/control/scrollable_box.h"

namespace ui {

// What a list offers its elements.
class IListOwner {
public:
    virtual ~IListOwner() = default;
    virtual int CurrentIndex() const = 0;
    virtual void SetCurrentIndex(int index) = 0;
    virtual bool SelectOne(int index, bool take_focus, bool raise_event) = 0;
    virtual bool SelectMulti(int index, bool take_focus, bool raise_event, bool mark_only, bool force) = 0;
    virtual bool Unselect(int index, bool raise_event, bool mark_only) = 0;
    virtual void ForwardEvent(EventArgs& event) = 0;
    // Scrolls just enough to show a rectangle given in content coordinates.
    virtual void MakeVisible(const UiRect& content_rect) = 0;
    virtual void StopScrolling() = 0;
};

// A row of a list: a button box that knows its index and its list, and selects
// itself through the list.
class ListContainerElement : public ButtonBox {
public:
    std::wstring GetType() const override { return L"ListContainerElement"; }

    int GetListIndex() const { return index_; }
    void SetListIndex(int index) { index_ = index; }
    IListOwner* GetOwner() const { return owner_; }
    void SetOwner(IListOwner* owner) { owner_ = owner; }
    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group);

    // The element's select operation: nothing while disabled; sets the flag and tells
    // the list (select: SelectMulti mark-only; unselect: Unselect mark-only).
    void Selected(bool select, bool trigger) override;
    void ApplySelection(bool select, bool trigger) { Selected(select, trigger); }
    // Hidden while selected: the flag is cleared and the list's current selection
    // is dropped.
    void SetVisible(bool visible) override;
    bool Activate() override;
    void SetWindow(Window* window, Box* parent, bool init = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    ~ListContainerElement() override;

    // The look of a selected row: "selectednormalimage", "selectedhotimage", ... and
    // "selectednormalcolor", "selectedhotcolor", ... in place of the ordinary ones.
    const StateImages& GetSelectedLook() const { return selected_look_; }
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

private:
    StateImages selected_look_;
    int index_ = -1;
    IListOwner* owner_ = nullptr;
    std::wstring group_;
};

// A scrolling list of items (any controls; list elements among them select through
// the list). Single-select by default.
class ListBox : public ScrollableBox, public IListOwner {
public:
    explicit ListBox(std::unique_ptr<Layout> layout = std::make_unique<VLayout>());
    std::wstring GetType() const override { return L"ListBox"; }

    // IListOwner
    int CurrentIndex() const override { return cur_sel_; }
    void SetCurrentIndex(int index) override;
    bool SelectOne(int index, bool take_focus, bool raise_event) override;
    bool SelectMulti(int index, bool take_focus, bool raise_event, bool mark_only, bool force) override;
    bool Unselect(int index, bool raise_event, bool mark_only) override;
    void ForwardEvent(EventArgs& event) override { HandleEvent(event); }
    void MakeVisible(const UiRect& content_rect) override { MakeRectVisible(content_rect); }
    void StopScrolling() override {}

    int GetCurSel() const { return cur_sel_; }
    bool SelectItem(int index, bool take_focus = false, bool trigger = true) { return SelectOne(index, take_focus, trigger); }
    std::vector<int> GetSelectedIndexes() const;
    virtual void SelectAll(bool select);
    // Index of the last visible, enabled item whose rectangle holds the point (content
    // coordinates: pointer plus scroll offset); -1 when none.
    int HitTestItem(UiPoint content_point, UiRect* item_rect = nullptr) const;
    bool ScrollToItemNamed(const std::wstring& name);
    // Sorts the items: compare returns < 0, 0 or > 0 for (a, b) like qsort's. Every
    // element is renumbered and unselected without events, the current selection is
    // dropped (raising the list's events) and the list is laid out again. Lists of
    // fewer than two items stay as they are.
    using CompareFunc = int (*)(Control* a, Control* b, void* user_data);
    void SortByCompare(CompareFunc compare, void* user_data);
    Control* TopItemInView() const;

    bool IsSingleSelect() const { return single_select_; }
    virtual void SetSingleSelect(bool single) { single_select_ = single; }
    bool IsScrollSelect() const { return scroll_select_; }
    bool IsBoxSelect() const { return box_select_; }
    void SetBoxSelect(bool on) { box_select_ = on; }
    int GetBoxSelectBorderSize() const { return band_border_size_; }
    uint32_t GetBoxSelectBorderColor() const { return band_border_color_; }
    uint32_t GetBoxSelectColor() const { return band_color_; }
    bool GetSelectNextWhenActiveRemoved() const { return select_next_on_remove_; }
    void SetSelectNextWhenActiveRemoved(bool on) { select_next_on_remove_ = on; }

    bool AddAt(Control* control, size_t index) override;
    bool RemoveAt(size_t index) override;
    void RemoveAll() override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    bool IsSelectable(int index) const;
    void RenumberFrom(size_t first);

    int cur_sel_ = -1;
    bool single_select_ = true;
    bool scroll_select_ = false;
    bool box_select_ = false;
    bool select_next_on_remove_ = true;
    int band_border_size_ = 1;
    uint32_t band_border_color_ = 0xFF3399FFu;
    uint32_t band_color_ = 0x70AACCEEu;
};

class VListBox : public ListBox {
public:
    VListBox() : ListBox(std::make_unique<VLayout>()) {}
    std::wstring GetType() const override { return L"VListBox"; }
};

class HListBox : public ListBox {
public:
    HListBox() : ListBox(std::make_unique<HLayout>()) {
        scroll_vertical_ = false;
        scroll_horizontal_ = true;
    }
    std::wstring GetType() const override { return L"HListBox"; }
};

class TileListBox : public ListBox {
public:
    TileListBox() : ListBox(std::make_unique<TileLayout>()) {}
    std::wstring GetType() const override { return L"TileListBox"; }
};

}  // namespace ui
