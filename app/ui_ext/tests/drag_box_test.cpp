// Moving and resizing drag boxes inside their parent with the mouse.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/render/window_renderer.h"
#include "ui_ext/drag_box.h"
#include "ui_ext_skin_env.h"

namespace {

using ui::UiPoint;
using ui::UiRect;

// Places come back from float fractions of the parent, so they are compared to a
// hundredth of a pixel.
::testing::AssertionResult Near(const UiRect& got, const UiRect& want) {
    auto close = [](double a, double b) { return std::abs(a - b) < 0.01; };
    if (close(got.left, want.left) && close(got.top, want.top) && close(got.right, want.right) &&
        close(got.bottom, want.bottom)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom
                                         << ") is not (" << want.left << ", " << want.top << ", " << want.right << ", "
                                         << want.bottom << ")";
}

class DragBoxTest : public uiext_test::SkinWindowTest {
protected:
    void SetUp() override {
        SkinWindowTest::SetUp();
        ui::RegisterDragBoxControl();
        Open(L"formDeck/drag_boxes.xml");
        view = Find(L"view");
        pad = FindAs<ui::DragBox>(L"pad");
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(view->GetPos(), UiRect(0, 0, 400, 300));
        // 150 x 150, centred in the 400 x 300 view.
        ASSERT_EQ(pad->GetPos(), UiRect(125, 75, 275, 225));
        changes.Watch(pad, ui::kEventDragBoxChanged);
    }
    void Drag(UiPoint from, std::initializer_list<UiPoint> path) {
        Mouse(ui::WM_MOUSEMOVE, from.x, from.y);
        Mouse(ui::WM_LBUTTONDOWN, from.x, from.y, ui::MK_LBUTTON);
        for (UiPoint p : path) Mouse(ui::WM_MOUSEMOVE, p.x, p.y, ui::MK_LBUTTON);
        const UiPoint end = path.size() ? *(path.end() - 1) : from;
        Mouse(ui::WM_LBUTTONUP, end.x, end.y);
        driver->RunUntilIdle();
    }
    UiPoint AnchorCentre(int anchor) const {
        const UiRect& r = pad->GetAnchorRects()[static_cast<size_t>(anchor)];
        return UiPoint{std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2)};
    }
    void Relayout() {
        window->NeedUpdate();
        window->LayoutIfNeeded();
    }

    ui::Control* view = nullptr;
    ui::DragBox* pad = nullptr;
    uiext_test::EventLog changes;
};

TEST_F(DragBoxTest, AClickActivatesTheBoxAndShowsItsCloseButtonUntilAnotherControlIsClicked) {
    ui::Control* close = Find(L"btn_close");
    ASSERT_EQ(pad->GetCloseButton(), close);
    EXPECT_FALSE(close->IsVisible());
    EXPECT_FALSE(pad->IsActive());
    // A press and release with a move of 5 pixels: active, but neither moved nor changed.
    Drag(UiPoint{200, 150}, {UiPoint{205, 155}});
    EXPECT_TRUE(pad->IsActive());
    EXPECT_TRUE(close->IsVisible());
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(125, 75, 275, 225)));
    EXPECT_TRUE(changes.seen.empty());
    // The frame and anchors are drawn while active, in the anchor colour (white here).
    ui::Bitmap picture = ui::RenderWindow(*window, 0xFF000000u);
    const UiRect a0 = pad->GetAnchorRects()[0];
    EXPECT_EQ(picture.GetPixel(static_cast<int>(a0.left), static_cast<int>(a0.top)), 0xFFFFFFFFu);
    ASSERT_TRUE(driver->Click(window.get(), L"other"));
    EXPECT_FALSE(pad->IsActive());
    EXPECT_FALSE(close->IsVisible());
    picture = ui::RenderWindow(*window, 0xFF000000u);
    EXPECT_NE(picture.GetPixel(static_cast<int>(a0.left), static_cast<int>(a0.top)), 0xFFFFFFFFu);
}

TEST_F(DragBoxTest, AMoveReportsOnceOnReleaseAndKeepsItsPlaceAsFractionsOfTheParent) {
    Drag(UiPoint{200, 150}, {UiPoint{210, 150}, UiPoint{230, 160}, UiPoint{250, 180}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(175, 105, 325, 255)));
    EXPECT_EQ(changes.seen.size(), 1u);
    EXPECT_FLOAT_EQ(pad->GetCenterFractionX(), 250.0f / 400);
    EXPECT_FLOAT_EQ(pad->GetCenterFractionY(), 180.0f / 300);
    // The parent doubles its width: the box keeps its relative place.
    view->SetFixedWidth(800, true, false);
    Relayout();
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(425, 105, 575, 255)));
}

TEST_F(DragBoxTest, AMovePastTheLeftEdgeStopsHalfOutsideAndKeepsThatPlaceOnRelayout) {
    Drag(UiPoint{200, 150}, {UiPoint{-300, 150}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(-75, 75, 75, 225)));
    EXPECT_EQ(pad->GetCenterFractionX(), 0.0f);
    EXPECT_FLOAT_EQ(pad->GetCenterFractionY(), 0.5f);
    // A fraction of 0 is a place like any other, not "no place".
    Relayout();
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(-75, 75, 75, 225)));
    // The top edge likewise, downwards and upwards past the bounds.
    Drag(UiPoint{10, 150}, {UiPoint{10, -400}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(-75, -75, 75, 75)));
    Relayout();
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(-75, -75, 75, 75)));
    Drag(UiPoint{10, 10}, {UiPoint{900, 900}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(325, 225, 475, 375)));
    EXPECT_FLOAT_EQ(pad->GetCenterFractionX(), 1.0f);
    EXPECT_EQ(changes.seen.size(), 3u);
}

TEST_F(DragBoxTest, ResizingStopsAtTheMinimumSizeAndIsCutAtTheBounds) {
    ClickAt(UiPoint{200, 150});  // activate
    Mouse(ui::WM_MOUSEMOVE, AnchorCentre(ui::DragBox::kRight).x, AnchorCentre(ui::DragBox::kRight).y);
    EXPECT_EQ(pad->GetCursorType(), ui::kCursorSizeWE);
    Mouse(ui::WM_MOUSEMOVE, AnchorCentre(ui::DragBox::kTopLeft).x, AnchorCentre(ui::DragBox::kTopLeft).y);
    EXPECT_EQ(pad->GetCursorType(), ui::kCursorSizeNWSE);
    Mouse(ui::WM_MOUSEMOVE, 200, 150);
    EXPECT_EQ(pad->GetCursorType(), ui::kCursorArrow);

    // The right edge 20 to the left, then 40: below the minimum width of 120 it stops.
    const UiPoint right = AnchorCentre(ui::DragBox::kRight);
    Drag(right, {UiPoint{right.x - 20, right.y}, UiPoint{right.x - 40, right.y}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(125, 75, 255, 225)));
    EXPECT_EQ(changes.seen.size(), 1u);
    // The new size survives a layout of the parent.
    Relayout();
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(125, 75, 255, 225)));

    // The left edge far out to the left is cut at half the box's width outside the parent.
    const UiPoint left = AnchorCentre(ui::DragBox::kLeft);
    Drag(left, {UiPoint{left.x - 400, left.y}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(-65, 75, 255, 225)));
    EXPECT_FLOAT_EQ(pad->GetCenterFractionX(), 95.0f / 400);

    // The bottom-right corner moves two edges.
    const UiPoint corner = AnchorCentre(ui::DragBox::kBottomRight);
    Drag(corner, {UiPoint{corner.x + 10, corner.y + 20}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(-65, 75, 265, 245)));
    EXPECT_EQ(changes.seen.size(), 3u);
}

TEST_F(DragBoxTest, WithScaleTheCornersResizeAboutTheCentreAndTheEdgeMiddlesMove) {
    pad->ApplyAttribute(L"scale", L"true");
    ClickAt(UiPoint{200, 150});
    EXPECT_TRUE(pad->GetAnchorRects()[ui::DragBox::kTop].IsEmpty());
    const UiPoint tl = AnchorCentre(ui::DragBox::kTopLeft);
    Drag(tl, {UiPoint{tl.x + 10, tl.y + 10}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(135, 85, 265, 215)));
    EXPECT_FLOAT_EQ(pad->GetCenterFractionX(), 0.5f);
    // The middle of the top edge: arrow cursor, and a press there moves the box.
    const UiPoint top_middle{200, 88};
    Mouse(ui::WM_MOUSEMOVE, top_middle.x, top_middle.y);
    EXPECT_EQ(pad->GetCursorType(), ui::kCursorArrow);
    Drag(top_middle, {UiPoint{top_middle.x + 20, top_middle.y}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(155, 85, 285, 215)));
}

TEST_F(DragBoxTest, WithoutResizeAPressAnywhereMovesTheBox) {
    pad->ApplyAttribute(L"resize", L"false");
    ClickAt(UiPoint{200, 150});
    const UiRect a0 = pad->GetAnchorRects()[ui::DragBox::kTopLeft];
    const UiPoint corner{a0.left + 2, a0.top + 2};
    Mouse(ui::WM_MOUSEMOVE, corner.x, corner.y);
    EXPECT_EQ(pad->GetCursorType(), ui::kCursorArrow);
    Drag(corner, {UiPoint{corner.x + 30, corner.y}});
    EXPECT_TRUE(Near(pad->GetPos(), UiRect(155, 75, 305, 225)));
    EXPECT_EQ(changes.seen.size(), 1u);
    // Nothing of the frame is drawn.
    ui::Bitmap picture = ui::RenderWindow(*window, 0xFF000000u);
    const UiRect moved_a0 = pad->GetAnchorRects()[ui::DragBox::kTopLeft];
    EXPECT_NE(picture.GetPixel(static_cast<int>(moved_a0.left + 2), static_cast<int>(moved_a0.top + 2)), 0xFFFFFFFFu);
}

TEST_F(DragBoxTest, AParentWithoutAreaWritesNoFractions) {
    ClickAt(UiPoint{200, 150});
    view->SetFixedWidth(0, true, false);
    Relayout();
    ASSERT_EQ(view->GetPos().GetWidth(), 0);
    const UiPoint p = Centre(pad);
    Drag(p, {UiPoint{p.x + 50, p.y + 50}});
    EXPECT_FLOAT_EQ(pad->GetCenterFractionX(), 0.5f);
    EXPECT_FLOAT_EQ(pad->GetCenterFractionY(), 0.5f);
    EXPECT_TRUE(std::isfinite(pad->GetPos().left));
}

TEST_F(DragBoxTest, AttributesAndCreationFromALayoutFile) {
    std::unique_ptr<ui::DragBox> box(ui::DragBox::CreateFromLayout(L"formDeck/drag_box_item.xml"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsResizable());
    EXPECT_EQ(box->GetMinWidth(), 18);
    EXPECT_EQ(box->GetAnchorSize(), 8);
    EXPECT_EQ(box->GetFixedWidth(), 60);
    EXPECT_NE(box->FindSubControl(L"key_label"), nullptr);
    box->ApplyAttribute(L"anchorpointsize", L"x");  // not a number: kept
    EXPECT_EQ(box->GetAnchorSize(), 8);
    EXPECT_EQ(ui::DragBox::CreateFromLayout(L"formDeck/missing.xml"), nullptr);
    // Added to a parent, it floats at the parent's centre.
    auto* raw = box.release();
    dynamic_cast<ui::Box*>(view)->Add(raw);
    Relayout();
    EXPECT_TRUE(Near(raw->GetPos(), UiRect(170, 120, 230, 180)));
}

}  // namespace
