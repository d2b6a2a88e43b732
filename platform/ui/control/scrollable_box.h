#pragma once

#include <memory>

#include "ui/control/scrollbar.h"
#include "ui/core/box.h"

namespace ui {

// A box whose content may be larger than the box: the content is laid out at its
// needed size and shifted by the scroll position. Scroll bars are optional
// ("vscrollbar", "hscrollbar"); without one the content still scrolls. A shown bar
// takes its thickness from the content area unless "scrollbarfloat" is set.
class ScrollableBox : public Box {
public:
    explicit ScrollableBox(std::unique_ptr<Layout> layout = std::make_unique<Layout>());
    ~ScrollableBox() override;
    std::wstring GetType() const override { return L"ScrollableBox"; }

    UiSize GetScrollPos() const { return scroll_pos_; }
    UiSize GetScrollRange() const { return scroll_range_; }
    // Clamped to the range; moves the content at once.
    virtual void SetScrollPos(UiSize pos);
    void SetScrollPosY(double y) { SetScrollPos(UiSize{scroll_pos_.cx, y}); }
    void SetScrollPosX(double x) { SetScrollPos(UiSize{x, scroll_pos_.cy}); }
    void LineUp() { SetScrollPosY(scroll_pos_.cy - vscroll_unit_); }
    void LineDown() { SetScrollPosY(scroll_pos_.cy + vscroll_unit_); }
    void LineLeft() { SetScrollPosX(scroll_pos_.cx - hscroll_unit_); }
    void LineRight() { SetScrollPosX(scroll_pos_.cx + hscroll_unit_); }
    void PageUp() { SetScrollPosY(scroll_pos_.cy - GetPos().GetHeight()); }
    void PageDown() { SetScrollPosY(scroll_pos_.cy + GetPos().GetHeight()); }
    void HomeUp() { SetScrollPosY(0); }
    void EndDown() { SetScrollPosY(scroll_range_.cy); }
    int GetVerScrollUnit() const { return vscroll_unit_; }
    int GetHorScrollUnit() const { return hscroll_unit_; }
    // Scrolls just enough to bring a rectangle of the content (in laid-out coordinates
    // at scroll position 0) inside the visible area.
    void MakeRectVisible(const UiRect& content_rect);
    // Scrolls just enough to show a child (or any control inside the content) where it
    // is laid out now. False when it is not inside this box.
    bool EnsureVisible(Control* control);

    ScrollBar* GetVScrollBar() const { return vbar_.get(); }
    ScrollBar* GetHScrollBar() const { return hbar_.get(); }
    void EnableScrollBar(bool vertical, bool horizontal);
    // The area the content is shown in (the box less its padding and shown bars).
    UiRect GetViewRect() const { return view_rect_; }

    void SetWindow(Window* window, Box* parent, bool init = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    Control* FindControlAt(UiPoint pt) override;
    // The wheel scrolls one line per notch (120); at either end it goes to the parent.
    void HandleEvent(EventArgs& event) override;
    // The children are cut to the view area; the shown bars are painted over them.
    void Paint(IRenderContext& render, const UiRect& paint_rect) override;

protected:
    UiSize ArrangeItems(UiRect rc) override;
    // Content size needed inside the given width and height.
    virtual UiSize NeededContentSize(UiSize view);
    // Lays the content out in the content rectangle (scroll offset already applied).
    virtual void ArrangeContent(const UiRect& content);

    bool scroll_vertical_ = true;
    bool scroll_horizontal_ = false;

private:
    std::unique_ptr<ScrollBar> vbar_;
    std::unique_ptr<ScrollBar> hbar_;
    bool bar_float_ = false;
    int vscroll_unit_ = 30;
    int hscroll_unit_ = 30;
    UiSize scroll_pos_;
    UiSize scroll_range_;
    UiRect view_rect_;
};

class VScrollableBox : public ScrollableBox {
public:
    VScrollableBox() : ScrollableBox(std::make_unique<VLayout>()) {}
    std::wstring GetType() const override { return L"VScrollableBox"; }
};

class HScrollableBox : public ScrollableBox {
public:
    HScrollableBox() : ScrollableBox(std::make_unique<HLayout>()) {
        scroll_vertical_ = false;
        scroll_horizontal_ = true;
    }
    std::wstring GetType() const override { return L"HScrollableBox"; }
};

}  // namespace ui
