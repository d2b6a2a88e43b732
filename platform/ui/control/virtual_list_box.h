#pragma once

#include <memory>

#include "ui/control/list_box.h"

namespace ui {

// Supplies the rows of a virtual list: how many there are, a fresh row control, and
// filling a row control with the data of one index.
class VirtualListDataProvider {
public:
    virtual ~VirtualListDataProvider() = default;
    virtual size_t GetElementCount() = 0;
    virtual Control* CreateElement() = 0;
    virtual void FillElement(Control* element, size_t index) = 0;
};

// A list of many rows of one height that keeps controls only for the rows in view:
// scrolling refills the same controls with other rows' data.
class VirtualListBox : public ListBox {
public:
    VirtualListBox();
    std::wstring GetType() const override { return L"VirtualListBox"; }

    void SetDataProvider(std::shared_ptr<VirtualListDataProvider> provider);
    int GetElementHeight() const { return element_height_; }
    void SetElementHeight(int height);
    // Re-reads the count and refills the rows in view.
    void Refresh();
    // Index of the first row in view.
    size_t GetTopElementIndex() const { return top_index_; }
    // The data index a row control shows; -1 for a control that is not a row.
    int GetElementDataIndex(const Control* element) const;
    // Scrolls so that the row is in view.
    void EnsureVisible(size_t index);

    // Selection goes by data index (one row at a time); the row control that shows the
    // selected index carries the selected flag, whichever control that is after scrolling.
    bool SelectOne(int index, bool take_focus, bool raise_event) override;
    bool SelectMulti(int index, bool take_focus, bool raise_event, bool, bool) override {
        return SelectOne(index, take_focus, raise_event);
    }
    bool Unselect(int index, bool raise_event, bool mark_only) override;
    // The rows are filled on demand, so selection stays one data index at a time:
    // multi-select and rubber bands are not offered (their attributes are ignored).
    void SetSingleSelect(bool) override { single_select_ = true; }
    void SetBoxSelect(bool) override { box_select_ = false; }

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    UiSize NeededContentSize(UiSize view) override;
    // Arrow keys go by data index.
    int KeyTarget(uint32_t key) const override;
    void ArrangeContent(const UiRect& content) override;

private:
    void MarkSelectedRow();

    std::shared_ptr<VirtualListDataProvider> provider_;
    int element_height_ = 30;
    size_t count_ = 0;
    size_t top_index_ = 0;
    std::vector<int> data_index_;  // per row control, the index it shows
};

}  // namespace ui
