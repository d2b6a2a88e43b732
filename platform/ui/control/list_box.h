#pragma once

#include <cstdint>
#include <vector>

#include "ui/base/weak_callback.h"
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
    // The row's selection operation. Nothing while disabled. `by_list`: the list selects
    // or unselects the row on the user's behalf (a click, a Ctrl+click, a band, a range,
    // select-all) and keeps its own books and events afterwards, so only the state is
    // stored; otherwise the row reports the change to its list as Selected does. Row
    // classes refine it to keep state of their own in step with the list's selection.
    virtual void ApplySelection(bool select, bool raise_event, bool by_list);
    // Hidden while selected: the flag is cleared and the list's current selection
    // is dropped.
    void SetVisible(bool visible) override;
    // A click selects the row through its list; a Ctrl+click on a selected row of a
    // multi-select list unselects it.
    bool Activate() override;
    // Presses, moves and keys also go to the list (range and rubber-band selection,
    // arrow keys); a press that became a band or a Shift range is no click. Enter
    // activates and raises "return"; the toolkit's internal double-click and
    // context-menu events become "doubleclick" and (after selecting the row) "menu".
    // A double click on the row is also raised on its list.
    void HandleEvent(EventArgs& event) override;
    void SetWindow(Window* window, Box* parent, bool init = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    ~ListContainerElement() override;

    // The look of a selected row: "selectednormalimage", "selectedhotimage", ... and
    // "selectednormalcolor", "selectedhotcolor", ... in place of the ordinary ones.
    const StateImages& GetSelectedLook() const { return selected_look_; }
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

private:
    StateImages selected_look_;
    bool ctrl_click_ = false;  // the click being handled came from a Ctrl+press
    bool double_press_ = false;  // the button is down for the second press of a double click
    int index_ = -1;
    IListOwner* owner_ = nullptr;
    std::wstring group_;
};

// A scrolling list of items (any controls; list elements among them select through
// the list). Single-select by default. A multi-select list keeps clicked rows
// selected, selects a range with Shift+click, everything with Ctrl+A and, with box
// select on, the rows a rubber band dragged with the mouse touches (scrolling on its
// own while the pointer is held outside the list).
class ListBox : public ScrollableBox, public IListOwner {
public:
    explicit ListBox(std::unique_ptr<Layout> layout = std::make_unique<VLayout>());
    ~ListBox() override;
    std::wstring GetType() const override { return L"ListBox"; }

    // IListOwner
    int CurrentIndex() const override { return cur_sel_; }
    // Ignored while Shift is held (a range is being chosen), except for -1.
    void SetCurrentIndex(int index) override;
    bool SelectOne(int index, bool take_focus, bool raise_event) override;
    bool SelectMulti(int index, bool take_focus, bool raise_event, bool mark_only, bool force) override;
    bool Unselect(int index, bool raise_event, bool mark_only) override;
    void ForwardEvent(EventArgs& event) override { HandleEvent(event); }
    void MakeVisible(const UiRect& content_rect) override { MakeRectVisible(content_rect); }
    void StopScrolling() override {}

    // Operations each list kind may refine, in this order.
    virtual bool ScrollToItemNamed(const std::wstring& name);
    virtual Control* TopItemInView() const;
    // A row that keeps its state when a band misses it: a tree row whose parent row
    // the band touches.
    virtual bool IsNodeInRect(Control* item, const UiRect& band, UiSize scroll) const;
    // Selects the items whose rectangles (window coordinates) the band touches and
    // unselects the others; hidden and disabled items are left alone.
    virtual bool SelectItemsInRect(const UiRect& band, bool take_focus, bool raise_event);
    // The band between two content points: kept for painting (clip) and applied.
    virtual void UpdateBoxSelection(UiPoint anchor, UiPoint current, bool clip);
    virtual void SetSingleSelect(bool single) { single_select_ = single; }
    virtual bool IsSingleSelect() const { return single_select_; }
    // Every visible, enabled item selected or unselected; one "select" event (wparam
    // -1, lparam the current index) for a non-empty list.
    virtual void SelectAll(bool select);
    // The band to paint (window coordinates); empty unless a band is being dragged.
    virtual UiRect GetBoxSelectRect() const;
    // Index of the last visible, enabled item whose rectangle holds the point (content
    // coordinates: pointer plus scroll offset); -1 when none.
    virtual int HitTestItem(UiPoint content_point, UiRect* item_rect = nullptr) const;
    virtual void SetBoxSelect(bool on) { box_select_ = on; }
    virtual bool IsBoxSelect() const { return box_select_; }
    virtual void SetBoxSelectBorderSize(int width) { band_border_size_ = width; }
    virtual void SetBoxSelectBorderColor(uint32_t argb) { band_border_color_ = argb; }
    virtual void SetBoxSelectColor(uint32_t argb) { band_color_ = argb; }
    // Draws the band over the list's content.
    virtual void PaintBoxSelect(IRenderContext& render, const UiRect& paint_rect);
    // Extends the band; scrolls one line towards the pointer while it is held outside
    // the list, again every 50 ms for as long as that lasts.
    virtual void OnBoxSelectTimer();

    int GetCurSel() const { return cur_sel_; }
    bool SelectItem(int index, bool take_focus = false, bool trigger = true) { return SelectOne(index, take_focus, trigger); }
    std::vector<int> GetSelectedIndexes() const;
    // Sorts the items: compare returns < 0, 0 or > 0 for (a, b) like qsort's. Every
    // element is renumbered and unselected without events, the current selection is
    // dropped (raising the list's events) and the list is laid out again. Lists of
    // fewer than two items stay as they are.
    using CompareFunc = int (*)(Control* a, Control* b, void* user_data);
    void SortByCompare(CompareFunc compare, void* user_data);

    bool IsScrollSelect() const { return scroll_select_; }
    int GetBoxSelectBorderSize() const { return band_border_size_; }
    uint32_t GetBoxSelectBorderColor() const { return band_border_color_; }
    uint32_t GetBoxSelectColor() const { return band_color_; }
    bool GetSelectNextWhenActiveRemoved() const { return select_next_on_remove_; }
    void SetSelectNextWhenActiveRemoved(bool on) { select_next_on_remove_ = on; }
    // A rubber band is being dragged.
    bool IsBoxSelecting() const { return box_selecting_; }
    // The item the next Shift+press ranges from; -1 until a press on an item (and again
    // after Shift is released).
    int GetRangeAnchor() const { return anchor_index_; }
    // The press being released made a selection of its own (a band or a Shift range),
    // so the row under it does not take it as a click.
    bool PressMadeSelection() const { return box_selecting_ || range_press_; }
    // The last press on the list or its rows was made with Ctrl held.
    bool IsCtrlPress() const { return ctrl_press_; }

    bool AddAt(Control* control, size_t index) override;
    bool RemoveAt(size_t index) override;
    void RemoveAll() override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // Keys, wheel and, in a multi-select list, presses and moves for ranges and bands.
    void HandleEvent(EventArgs& event) override;
    // The content, then the band.
    void Paint(IRenderContext& render, const UiRect& paint_rect) override;

protected:
    bool IsSelectable(int index) const;
    // Selects or unselects an item for the user: a row through its selection operation
    // with the by-list flag, any other item through its select operation.
    static void SelectForUser(Control* item, bool select, bool raise_event);
    void RenumberFrom(size_t first);
    // The index an arrow key (VK_UP, VK_DOWN, VK_HOME, VK_END) selects: the nearest
    // selectable item that way from the current one; -1 when none.
    virtual int KeyTarget(uint32_t key) const;

    int cur_sel_ = -1;
    bool single_select_ = true;
    bool scroll_select_ = false;
    bool box_select_ = false;
    bool select_next_on_remove_ = true;
    int band_border_size_ = 1;
    uint32_t band_border_color_ = 0xFF3399FFu;
    uint32_t band_color_ = 0x70AACCEEu;

private:
    bool HandleMouseForSelection(EventArgs& event);
    void OnPress(EventArgs& event);
    void OnMove(EventArgs& event);
    void OnRelease(EventArgs& event);
    bool HandleKey(EventArgs& event);
    // Nearest selectable index from `from` going by `step` (+1 / -1); -1 when none.
    int NextSelectable(int from, int step) const;
    void ArmBoxTimer();
    void CancelBoxTimer() { box_timer_.reset(); }
    void EndBoxSelect();

    bool box_selecting_ = false;
    UiRect band_rect_;          // window coordinates, clipped to the inner area
    UiPoint press_point_;       // content coordinates
    UiPoint current_point_;     // content coordinates
    int anchor_index_ = -1;
    UiPoint anchor_point_;      // content coordinates
    EventType last_button_ = kEventNone;
    const Control* press_receiver_ = nullptr;  // compared only, never used
    bool range_press_ = false;
    bool ctrl_press_ = false;
    CompareFunc last_compare_ = nullptr;
    void* last_compare_data_ = nullptr;
    // Owns the pending auto-scroll timer: dropping it cancels the timer.
    std::shared_ptr<nbase::WeakFlag> box_timer_;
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
