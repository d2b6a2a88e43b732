#pragma once

#include <algorithm>

namespace ui {

// Positions and sizes are real numbers: stretched space is shared exactly, and the
// layout keeps fractions instead of rounding them away at every level.
struct UiPoint {
    double x = 0;
    double y = 0;
};

struct UiSize {
    double cx = 0;
    double cy = 0;
    bool operator==(const UiSize&) const = default;
};

struct UiRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    UiRect() = default;
    UiRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

    double GetWidth() const { return right - left; }
    double GetHeight() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Half-open: the right and bottom edges belong to the neighbour.
    bool Contains(UiPoint pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
    void Offset(double dx, double dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Shrinks by per-side amounts held in a rect (margins, padding).
    void Deflate(const UiRect& by) {
        left += by.left;
        top += by.top;
        right -= by.right;
        bottom -= by.bottom;
        if (right < left) right = left;
        if (bottom < top) bottom = top;
    }
    void Inflate(const UiRect& by) {
        left -= by.left;
        top -= by.top;
        right += by.right;
        bottom += by.bottom;
    }
    bool Intersects(const UiRect& o) const {
        return std::max(left, o.left) < std::min(right, o.right) && std::max(top, o.top) < std::min(bottom, o.bottom);
    }
    UiRect Intersect(const UiRect& o) const {
        UiRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
        if (r.IsEmpty()) return {};
        return r;
    }
    UiRect Union(const UiRect& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    bool operator==(const UiRect&) const = default;
};

}  // namespace ui
