#include "ui/core/layout.h"

#include <algorithm>
#include <cmath>

#include "ui/core/attribute_parse.h"
#include "ui/core/box.h"
#include "ui/resource/global_manager.h"

namespace ui {

namespace {

double ClampWidth(const Control* c, double w) {
    return std::clamp<double>(w, c->GetMinWidth(), std::max(c->GetMinWidth(), c->GetMaxWidth()));
}

double ClampHeight(const Control* c, double h) {
    return std::clamp<double>(h, c->GetMinHeight(), std::max(c->GetMinHeight(), c->GetMaxHeight()));
}

double AlignOffset(double space, double size, int align /*0 start, 1 centre, 2 end*/) {
    if (align == 1) return (space - size) / 2;
    if (align == 2) return space - size;
    return 0;
}

int HorIndex(HorAlignType a) { return a == HorAlignType::kLeft ? 0 : a == HorAlignType::kCenter ? 1 : 2; }
int VerIndex(VerAlignType a) { return a == VerAlignType::kTop ? 0 : a == VerAlignType::kCenter ? 1 : 2; }

std::vector<Control*> VisibleInFlow(const std::vector<Control*>& items, const UiRect& rc) {
    std::vector<Control*> flow;
    flow.reserve(items.size());
    for (Control* c : items) {
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) Layout::SetFloatPos(c, rc);
        else flow.push_back(c);
    }
    return flow;
}

// Shares `space` among stretched lengths, honouring each one's minimum and maximum:
// a length that hits a bound keeps it and the rest is shared again.
std::vector<double> ShareStretch(const std::vector<std::pair<double, double>>& bounds, double space) {
    std::vector<double> out(bounds.size(), -1);
    size_t open = bounds.size();
    while (open > 0) {
        double share = std::max(0.0, space) / static_cast<double>(open);
        bool settled_one = false;
        for (size_t i = 0; i < bounds.size(); ++i) {
            if (out[i] >= 0) continue;
            double v = std::clamp(share, bounds[i].first, std::max(bounds[i].first, bounds[i].second));
            if (v != share) {
                out[i] = v;
                space -= v;
                --open;
                settled_one = true;
            }
        }
        if (!settled_one) {
            for (auto& v : out) {
                if (v < 0) v = share;
            }
            break;
        }
    }
    return out;
}

}  // namespace

bool Layout::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"padding") {
        if (auto r = ParseRect(value)) SetPadding(*r);
        return true;
    }
    if (name == L"childmargin") {
        if (auto v = ParseInt(value)) SetChildMargin(*v);
        return true;
    }
    return false;
}

void Layout::Relayout() {
    if (owner_) owner_->Arrange();
}

void Layout::SetPadding(const UiRect& padding, bool need_dpi_scale) {
    UiRect p = padding;
    if (need_dpi_scale) {
        auto& g = GlobalManager::Instance();
        p = UiRect(g.ScaleLength(p.left), g.ScaleLength(p.top), g.ScaleLength(p.right), g.ScaleLength(p.bottom));
    }
    if (padding_ == p) return;
    padding_ = p;
    Relayout();
}

void Layout::SetChildMargin(int margin, bool need_dpi_scale) {
    if (need_dpi_scale) margin = static_cast<int>(std::lround(GlobalManager::Instance().ScaleLength(margin)));
    if (child_margin_ == margin) return;
    child_margin_ = margin;
    Relayout();
}

UiSize Layout::ChildSizeForAuto(Control* child, UiSize available) {
    const int fw = child->GetFixedWidth(), fh = child->GetFixedHeight();
    UiSize size;
    if (fw == kLengthAuto || fh == kLengthAuto) size = child->EstimateSize(available);
    if (fw >= 0) size.cx = ClampWidth(child, fw);
    else if (fw == kLengthStretch) size.cx = child->GetMinWidth();
    if (fh >= 0) size.cy = ClampHeight(child, fh);
    else if (fh == kLengthStretch) size.cy = child->GetMinHeight();
    return size;
}

void Layout::SetFloatPos(Control* c, const UiRect& container) {
    const UiRect& m = c->GetMargin();
    const double cw = container.GetWidth(), ch = container.GetHeight();
    UiSize size = c->EstimateSize(UiSize{std::max(0.0, cw - m.left - m.right), std::max(0.0, ch - m.top - m.bottom)});
    UiRect rc;
    if (c->GetFloatCenterX() != 0 && c->GetFloatCenterY() != 0) {
        double cx = container.left + c->GetFloatCenterX() * cw;
        double cy = container.top + c->GetFloatCenterY() * ch;
        rc = UiRect(cx - size.cx / 2, cy - size.cy / 2, cx + size.cx / 2, cy + size.cy / 2);
    } else {
        double x = container.left + m.left + AlignOffset(cw - m.left - m.right, size.cx, HorIndex(c->GetHorAlignType()));
        double y = container.top + m.top + AlignOffset(ch - m.top - m.bottom, size.cy, VerIndex(c->GetVerAlignType()));
        rc = UiRect(x, y, x + size.cx, y + size.cy);
    }
    c->SetPlacement(rc);
}

UiSize Layout::ArrangeChild(const std::vector<Control*>& items, UiRect rc) {
    UiRect inner = rc;
    inner.Deflate(padding_);
    UiSize needed;
    for (Control* c : VisibleInFlow(items, rc)) {
        const UiRect& m = c->GetMargin();
        double aw = std::max(0.0, inner.GetWidth() - m.left - m.right);
        double ah = std::max(0.0, inner.GetHeight() - m.top - m.bottom);
        UiSize size = c->EstimateSize(UiSize{aw, ah});
        double x = inner.left + m.left + AlignOffset(aw, size.cx, HorIndex(c->GetHorAlignType()));
        double y = inner.top + m.top + AlignOffset(ah, size.cy, VerIndex(c->GetVerAlignType()));
        c->SetPlacement(UiRect(x, y, x + size.cx, y + size.cy));
        needed.cx = std::max(needed.cx, size.cx + m.left + m.right);
        needed.cy = std::max(needed.cy, size.cy + m.top + m.bottom);
    }
    return UiSize{needed.cx + padding_.left + padding_.right, needed.cy + padding_.top + padding_.bottom};
}

UiSize Layout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
    UiSize needed;
    for (Control* c : items) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        const UiRect& m = c->GetMargin();
        UiSize size = ChildSizeForAuto(c, UiSize{std::max(0.0, available.cx - padding_.left - padding_.right - m.left - m.right),
                                                 std::max(0.0, available.cy - padding_.top - padding_.bottom - m.top - m.bottom)});
        needed.cx = std::max(needed.cx, size.cx + m.left + m.right);
        needed.cy = std::max(needed.cy, size.cy + m.top + m.bottom);
    }
    return UiSize{needed.cx + padding_.left + padding_.right, needed.cy + padding_.top + padding_.bottom};
}

// The vertical and horizontal layouts are one algorithm along different axes; `vertical`
// picks the main axis.
namespace {

struct Axis {
    bool vertical;
    double Main(const UiSize& s) const { return vertical ? s.cy : s.cx; }
    double Cross(const UiSize& s) const { return vertical ? s.cx : s.cy; }
    double MainLead(const UiRect& m) const { return vertical ? m.top : m.left; }
    double MainTrail(const UiRect& m) const { return vertical ? m.bottom : m.right; }
    double CrossLead(const UiRect& m) const { return vertical ? m.left : m.top; }
    double CrossTrail(const UiRect& m) const { return vertical ? m.right : m.bottom; }
    int MainFixed(const Control* c) const { return vertical ? c->GetFixedHeight() : c->GetFixedWidth(); }
    double MainMin(const Control* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
    double MainMax(const Control* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
    int CrossAlign(const Control* c) const { return vertical ? HorIndex(c->GetHorAlignType()) : VerIndex(c->GetVerAlignType()); }
    UiSize Make(double main, double cross) const { return vertical ? UiSize{cross, main} : UiSize{main, cross}; }
};

UiSize StackArrange(const Axis& ax, const std::vector<Control*>& items, const UiRect& rc, const UiRect& padding, int child_margin) {
    UiRect inner = rc;
    inner.Deflate(padding);
    std::vector<Control*> flow = VisibleInFlow(items, rc);
    const double main_space = ax.vertical ? inner.GetHeight() : inner.GetWidth();
    const double cross_space = ax.vertical ? inner.GetWidth() : inner.GetHeight();

    std::vector<UiSize> sizes(flow.size());
    std::vector<bool> stretched(flow.size(), false);
    std::vector<std::pair<double, double>> stretch_bounds;
    double used = flow.size() > 1 ? child_margin * static_cast<double>(flow.size() - 1) : 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        const UiRect& m = c->GetMargin();
        used += ax.MainLead(m) + ax.MainTrail(m);
        if (ax.MainFixed(c) == kLengthStretch) {
            stretched[i] = true;
            stretch_bounds.emplace_back(ax.MainMin(c), ax.MainMax(c));
            continue;
        }
        double cross_avail = std::max(0.0, cross_space - ax.CrossLead(m) - ax.CrossTrail(m));
        sizes[i] = c->EstimateSize(ax.Make(main_space, cross_avail));
        used += ax.Main(sizes[i]);
    }
    std::vector<double> shares = ShareStretch(stretch_bounds, main_space - used);
    size_t next_share = 0;
    double pos = ax.vertical ? inner.top : inner.left;
    double cross_needed = 0;
    for (size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        const UiRect& m = c->GetMargin();
        double cross_avail = std::max(0.0, cross_space - ax.CrossLead(m) - ax.CrossTrail(m));
        if (stretched[i]) {
            double main = shares[next_share++];
            UiSize s = c->EstimateSize(ax.Make(main, cross_avail));
            sizes[i] = ax.Make(main, ax.Cross(s));
        }
        double main = ax.Main(sizes[i]);
        double cross = ax.Cross(sizes[i]);
        pos += ax.MainLead(m);
        double cross_pos = (ax.vertical ? inner.left : inner.top) + ax.CrossLead(m) + AlignOffset(cross_avail, cross, ax.CrossAlign(c));
        if (ax.vertical) c->SetPlacement(UiRect(cross_pos, pos, cross_pos + cross, pos + main));
        else c->SetPlacement(UiRect(pos, cross_pos, pos + main, cross_pos + cross));
        pos += main + ax.MainTrail(m) + child_margin;
        cross_needed = std::max(cross_needed, cross + ax.CrossLead(m) + ax.CrossTrail(m));
    }
    double main_needed = pos - (ax.vertical ? inner.top : inner.left) - (flow.empty() ? 0 : child_margin);
    UiSize needed = ax.Make(main_needed, cross_needed);
    return UiSize{needed.cx + padding.left + padding.right, needed.cy + padding.top + padding.bottom};
}

UiSize StackEstimate(const Axis& ax, const std::vector<Control*>& items, UiSize available, const UiRect& padding, int child_margin) {
    double main = 0, cross = 0;
    int n = 0;
    for (Control* c : items) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        const UiRect& m = c->GetMargin();
        UiSize avail{std::max(0.0, available.cx - padding.left - padding.right - m.left - m.right),
                     std::max(0.0, available.cy - padding.top - padding.bottom - m.top - m.bottom)};
        UiSize s = Layout::ChildSizeForAuto(c, avail);
        main += ax.Main(s) + ax.MainLead(m) + ax.MainTrail(m);
        cross = std::max(cross, ax.Cross(s) + ax.CrossLead(m) + ax.CrossTrail(m));
        ++n;
    }
    if (n > 1) main += child_margin * static_cast<double>(n - 1);
    UiSize needed = ax.Make(main, cross);
    return UiSize{needed.cx + padding.left + padding.right, needed.cy + padding.top + padding.bottom};
}

}  // namespace

UiSize VLayout::ArrangeChild(const std::vector<Control*>& items, UiRect rc) {
    return StackArrange(Axis{true}, items, rc, padding_, child_margin_);
}

UiSize VLayout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
    return StackEstimate(Axis{true}, items, available, padding_, child_margin_);
}

UiSize HLayout::ArrangeChild(const std::vector<Control*>& items, UiRect rc) {
    return StackArrange(Axis{false}, items, rc, padding_, child_margin_);
}

UiSize HLayout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
    return StackEstimate(Axis{false}, items, available, padding_, child_margin_);
}

bool TileLayout::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"itemsize") {
        if (auto s = ParseSize(value)) SetItemSize(*s);
        return true;
    }
    if (name == L"columns") {
        if (auto v = ParseInt(value)) SetColumns(*v);
        return true;
    }
    if (name == L"childmarginx" || name == L"childmarginy") {
        if (auto v = ParseInt(value)) {
            int scaled = static_cast<int>(std::lround(GlobalManager::Instance().ScaleLength(*v)));
            (name == L"childmarginx" ? margin_x_ : margin_y_) = scaled;
            Relayout();
        }
        return true;
    }
    return Layout::ApplyAttribute(name, value);
}

void TileLayout::SetItemSize(UiSize size, bool need_dpi_scale) {
    if (size.cx < 0 || size.cy < 0) return;
    if (need_dpi_scale) {
        auto& g = GlobalManager::Instance();
        size = UiSize{g.ScaleLength(size.cx), g.ScaleLength(size.cy)};
    }
    if (item_size_ == size) return;
    item_size_ = size;
    Relayout();
}

void TileLayout::SetColumns(int columns) {
    if (columns < 0 || columns_ == columns) return;
    columns_ = columns;
    Relayout();
}

int TileLayout::ColumnsFor(double width) const {
    if (columns_ > 0) return columns_;
    if (item_size_.cx <= 0) return 1;
    int n = static_cast<int>(std::floor((width + GetChildMarginX()) / (item_size_.cx + GetChildMarginX())));
    return std::max(1, n);
}

UiSize TileLayout::CellSize(const std::vector<Control*>& visible, double width, int columns, size_t row_start) const {
    const int mx = GetChildMarginX();
    double cell_w = item_size_.cx > 0 ? item_size_.cx : std::max(0.0, (width - mx * (columns - 1)) / columns);
    double cell_h = item_size_.cy;
    if (cell_h <= 0) {
        for (size_t i = row_start; i < visible.size() && i < row_start + static_cast<size_t>(columns); ++i) {
            const UiRect& m = visible[i]->GetMargin();
            UiSize s = ChildSizeForAuto(visible[i], UiSize{std::max(0.0, cell_w - m.left - m.right), 0});
            cell_h = std::max(cell_h, s.cy + m.top + m.bottom);
        }
    }
    return UiSize{cell_w, cell_h};
}

UiSize TileLayout::ArrangeChild(const std::vector<Control*>& items, UiRect rc) {
    UiRect inner = rc;
    inner.Deflate(padding_);
    std::vector<Control*> flow = VisibleInFlow(items, rc);
    const int columns = ColumnsFor(inner.GetWidth());
    const int mx = GetChildMarginX(), my = GetChildMarginY();
    double y = inner.top;
    double right = inner.left;
    for (size_t row = 0; row < flow.size(); row += static_cast<size_t>(columns)) {
        UiSize cell = CellSize(flow, inner.GetWidth(), columns, row);
        for (size_t i = row; i < flow.size() && i < row + static_cast<size_t>(columns); ++i) {
            Control* c = flow[i];
            const UiRect& m = c->GetMargin();
            double x = inner.left + static_cast<double>(i - row) * (cell.cx + mx);
            double aw = std::max(0.0, cell.cx - m.left - m.right), ah = std::max(0.0, cell.cy - m.top - m.bottom);
            UiSize s = c->EstimateSize(UiSize{aw, ah});
            double left = x + m.left + AlignOffset(aw, s.cx, HorIndex(c->GetHorAlignType()));
            double top = y + m.top + AlignOffset(ah, s.cy, VerIndex(c->GetVerAlignType()));
            c->SetPlacement(UiRect(left, top, left + s.cx, top + s.cy));
            right = std::max(right, x + cell.cx);
        }
        y += cell.cy + my;
    }
    double height = flow.empty() ? 0 : y - my - inner.top;
    return UiSize{right - inner.left + padding_.left + padding_.right, height + padding_.top + padding_.bottom};
}

UiSize TileLayout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
    std::vector<Control*> flow;
    for (Control* c : items) {
        if (c->IsVisible() && !c->IsFloat()) flow.push_back(c);
    }
    double width = std::max(0.0, available.cx - padding_.left - padding_.right);
    const int columns = ColumnsFor(width);
    const int mx = GetChildMarginX(), my = GetChildMarginY();
    double height = 0;
    double cell_w = 0;
    for (size_t row = 0; row < flow.size(); row += static_cast<size_t>(columns)) {
        UiSize cell = CellSize(flow, width, columns, row);
        cell_w = cell.cx;
        height += cell.cy + (row > 0 ? my : 0);
    }
    int used_columns = std::min<int>(columns, static_cast<int>(flow.size()));
    double w = used_columns > 0 ? used_columns * cell_w + (used_columns - 1) * mx : 0;
    return UiSize{w + padding_.left + padding_.right, height + padding_.top + padding_.bottom};
}

}  // namespace ui
