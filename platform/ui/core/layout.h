#pragma once

#include <string>
#include <vector>

#include "ui/core/geometry.h"

namespace ui {

class Box;
class Control;

// How a box places its children. The plain layout lays every child over the whole
// box, each by its own size rules, alignment and margins; the vertical and
// horizontal layouts stack them; the tile layout fills rows of cells.
class Layout {
public:
    virtual ~Layout() = default;
    void SetOwner(Box* owner) { owner_ = owner; }
    // True when the attribute is the layout's ("padding", "childmargin", ...).
    virtual bool ApplyAttribute(const std::wstring& name, const std::wstring& value);

    // Places the children inside rc (the box's rectangle; padding is taken off here).
    // Returns the size the content needed, padding included, for scrolling boxes.
    virtual UiSize ArrangeChild(const std::vector<Control*>& items, UiRect rc);
    // The size the children need within `available` (padding included); stretch
    // lengths count as their minimum.
    virtual UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available);

    const UiRect& GetPadding() const { return padding_; }
    void SetPadding(const UiRect& padding, bool need_dpi_scale = true);
    int GetChildMargin() const { return child_margin_; }
    void SetChildMargin(int margin, bool need_dpi_scale = true);

    // Places a floating child: by its centre as fractions of the container when both
    // fractions are non-zero, otherwise by its alignment and margins.
    static void SetFloatPos(Control* control, const UiRect& container);

    // The size a child counts with when its box sizes itself to its content.
    static UiSize ChildSizeForAuto(Control* child, UiSize available);

protected:
    void Relayout();

    Box* owner_ = nullptr;
    UiRect padding_;
    int child_margin_ = 0;
};

class VLayout : public Layout {
public:
    UiSize ArrangeChild(const std::vector<Control*>& items, UiRect rc) override;
    UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) override;
};

class HLayout : public Layout {
public:
    UiSize ArrangeChild(const std::vector<Control*>& items, UiRect rc) override;
    UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) override;
};

// Cells of "itemsize" (or shares of the width when no item width is set) in rows of
// "columns" (0: as many as fit the width); "childmargin" between cells, or
// "childmarginx"/"childmarginy" apart. Visible children fill the cells in order.
class TileLayout : public Layout {
public:
    bool ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    UiSize ArrangeChild(const std::vector<Control*>& items, UiRect rc) override;
    UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) override;

    UiSize GetItemSize() const { return item_size_; }
    void SetItemSize(UiSize size, bool need_dpi_scale = true);
    int GetColumns() const { return columns_; }
    void SetColumns(int columns);
    int GetChildMarginX() const { return margin_x_ >= 0 ? margin_x_ : child_margin_; }
    int GetChildMarginY() const { return margin_y_ >= 0 ? margin_y_ : child_margin_; }

private:
    int ColumnsFor(double width) const;
    UiSize CellSize(const std::vector<Control*>& visible, double width, int columns, size_t row_start) const;

    UiSize item_size_;
    int columns_ = 1;
    int margin_x_ = -1;
    int margin_y_ = -1;
};

}  // namespace ui
