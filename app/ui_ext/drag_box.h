#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/core/box.h"

namespace ui {

// A floating box the user moves with the mouse and, with "resize" on, resizes by eight
// anchor squares on its frame (with "scale" only the four corners, symmetric about the
// centre). Its place is kept as the fractions of its parent's width and height at which
// its centre lies (the toolkit's float centre, 0.5 and 0.5 by default), so it keeps its
// relative place when the parent changes size. A click inside gives it the window's
// area focus, which makes it active: frame, anchors and the close button ("closebtn")
// show. Event 55 is raised once after each move or resize, on the release.
class DragBox : public Box {
public:
    // Anchor numbers: the corners, the edge middles, and the body (a move).
    enum Anchor : int {
        kTopLeft = 0,
        kTopRight = 1,
        kBottomRight = 2,
        kBottomLeft = 3,
        kTop = 4,
        kRight = 5,
        kBottom = 6,
        kLeft = 7,
        kBody = 8,
        kNoAnchor = -1,
    };

    DragBox();
    std::wstring GetType() const override { return L"DragBox"; }

    // A new box whose attributes and content come from a layout file of the theme;
    // null when the file cannot be read.
    static DragBox* CreateFromLayout(const std::wstring& xml_path);

    void AddChangedHandler(EventCallback callback) { AttachEvent(kEventDragBoxChanged, std::move(callback)); }

    bool IsResizable() const { return resize_; }
    bool IsScaleResize() const { return scale_; }
    bool IsActive() const { return active_; }
    int GetAnchorSize() const { return anchor_size_; }
    Control* GetCloseButton() const { return close_btn_alive_.expired() ? nullptr : close_btn_; }
    // The anchor squares (window coordinates) of the present placement; with scale the
    // edge anchors are empty.
    const std::array<UiRect, 8>& GetAnchorRects() const { return anchors_; }
    // The anchor under a window point: corners first, then (without scale) the edges;
    // kNoAnchor when none.
    int AnchorAt(UiPoint pt) const;
    // Where the box's centre lies, as fractions of its parent's width and height.
    float GetCenterFractionX() const { return GetFloatCenterX(); }
    float GetCenterFractionY() const { return GetFloatCenterY(); }

    void SetPlacement(UiRect rc) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;
    void HandleEvent(EventArgs& event) override;

protected:
    void DoInit() override;

private:
    void ComputeAnchors();
    void SetActive(bool active);
    void OnMove(const EventArgs& event);
    // The rectangle the drag gives, or nothing when a resize would go below the minimum.
    bool DraggedRect(double dx, double dy, UiRect* out) const;
    uint32_t AnchorColor() const;

    bool resize_ = true;
    bool scale_ = false;
    int anchor_size_ = 6;
    std::wstring anchor_color_;
    std::wstring close_btn_name_;
    Control* close_btn_ = nullptr;
    std::weak_ptr<void> close_btn_alive_;
    std::array<UiRect, 8> anchors_{};
    std::array<std::pair<UiPoint, UiPoint>, 8> frame_{};
    size_t frame_count_ = 0;
    bool active_ = false;
    bool moving_ = false;
    int anchor_ = kNoAnchor;
    UiPoint press_point_;
    UiPoint press_center_;
    double press_width_ = 0;
    double press_height_ = 0;
    EventType last_button_ = kEventNone;
    const Control* press_receiver_ = nullptr;  // compared only
    bool placing_ = false;                     // the box is placing itself after a drag
};

// Makes the layout builder create a DragBox for the element "DragBox".
void RegisterDragBoxControl();

}  // namespace ui
