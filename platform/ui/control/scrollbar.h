#pragma once

#include <cstdint>
#include <memory>

#include "ui/core/control.h"

namespace ui {

class ScrollableBox;

// A scroll bar: range, position and line size, with the geometry of its two buttons
// and its thumb. The user drags the thumb, clicks the track beside it to move a page
// and the buttons to move a line; holding the button down on the track or a button
// repeats the step. A bar of a scrolling box scrolls the box; a bar on its own moves
// its position and raises "scrollchange".
class ScrollBar : public Control {
public:
    ScrollBar();
    std::wstring GetType() const override { return L"ScrollBar"; }

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal);
    int64_t GetScrollRange() const { return range_; }
    void SetScrollRange(int64_t range);
    int64_t GetScrollPos() const { return pos_; }
    void SetScrollPos(int64_t pos);
    int GetLineSize() const { return line_size_; }
    void SetLineSize(int size) { line_size_ = size > 0 ? size : line_size_; }
    void SetOwner(ScrollableBox* owner) { owner_ = owner; }
    ScrollableBox* GetOwner() const { return owner_; }
    // Thickness across the bar (its width when vertical).
    double GetThickness() const;

    const UiRect& GetButton1Rect() const { return button1_; }
    const UiRect& GetButton2Rect() const { return button2_; }
    const UiRect& GetThumbRect() const { return thumb_; }
    // The position the thumb stands for when its leading edge is dragged to `edge`.
    int64_t PositionForThumbAt(double edge) const;

    // Moves the position as the user does: through the owning box, else the bar itself
    // raising "scrollchange" when it moved.
    void ScrollTo(int64_t pos);
    // The page a track click moves: the owner's visible extent, else the track length.
    int64_t GetPageSize() const;
    // The step of a button click: the owner's line (what one wheel notch scrolls), else
    // the bar's "linesize".
    int64_t GetStepSize() const;
    bool IsDraggingThumb() const { return dragging_; }

    void SetPlacement(UiRect rc) override;
    void HandleEvent(EventArgs& event) override;
    // A bar belongs to its scrolling box, which places it; showing or hiding it only
    // needs a repaint.
    void Arrange() override {
        if (owner_) Invalidate();
        else Control::Arrange();
    }
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // The control's own look, then the buttons and the thumb.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

private:
    void UpdateParts();
    // One step of a press on a button or the track at the point; false when the press
    // no longer has anything to do (the thumb reached the point, or an end).
    bool StepAt(UiPoint pt);
    void StartRepeat();

    bool horizontal_ = false;
    int64_t range_ = 100;
    int64_t pos_ = 0;
    int line_size_ = 8;
    int thumb_min_length_ = 30;
    bool show_button1_ = false;
    bool show_button2_ = false;
    double button_length_ = 16;
    UiRect button1_, button2_, thumb_;
    ScrollableBox* owner_ = nullptr;
    bool dragging_ = false;
    double drag_offset_ = 0;  // from the thumb's leading edge to the pressed point
    enum class Part { kNone, kButton1, kButton2, kTrack } pressed_ = Part::kNone;
    UiPoint press_point_;
    std::shared_ptr<int> repeat_token_;  // the step repeats while the press lasts
};

}  // namespace ui
