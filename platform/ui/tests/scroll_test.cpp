#include <gtest/gtest.h>

#include "render_test_util.h"
#include "ui/render/window_renderer.h"
#include "window_test_env.h"

namespace {

using ui::UiPoint;
using ui::UiRect;
using ui_test::TestForm;

class ScrollTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form = new TestForm(L"ScrollForm", L"ScrollForm", L"scroll_form.xml");
        ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"ScrollForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->ShowWindow();
        driver->RunUntilIdle();
    }
    template <typename T>
    T* Find(const wchar_t* name) {
        auto* c = dynamic_cast<T*>(form->FindControl(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Mouse(ui::UINT msg, UiPoint pt) {
        ui::SendMessage(form->GetHWND(), msg, 0, ui::MakePointParam(static_cast<int>(pt.x), static_cast<int>(pt.y)));
    }
    static UiPoint Centre(const UiRect& r) { return UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Presses on the thumb's middle, moves the pointer by dy and lets go.
    void DragThumb(ui::ScrollBar* bar, double dy) {
        const UiPoint from = Centre(bar->GetThumbRect());
        Mouse(ui::WM_MOUSEMOVE, from);
        Mouse(ui::WM_LBUTTONDOWN, from);
        Mouse(ui::WM_MOUSEMOVE, UiPoint{from.x, from.y + dy / 2});
        Mouse(ui::WM_MOUSEMOVE, UiPoint{from.x, from.y + dy});
        Mouse(ui::WM_LBUTTONUP, UiPoint{from.x, from.y + dy});
        driver->RunUntilIdle();
    }
    TestForm* form = nullptr;
};

TEST_F(ScrollTest, TheBarsButtonsTrackAndThumbScrollTheBox) {
    auto* box = Find<ui::ScrollableBox>(L"box");
    ui::ScrollBar* bar = box->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    ASSERT_EQ(box->GetScrollRange().cy, 300);
    const UiRect track = bar->GetPos();
    // Arrow buttons step one line ("vscrollunit"); holding one repeats after a pause.
    driver->ClickAt(form, Centre(bar->GetButton2Rect()));
    EXPECT_EQ(box->GetScrollPos().cy, 10);
    driver->ClickAt(form, Centre(bar->GetButton1Rect()));
    EXPECT_EQ(box->GetScrollPos().cy, 0);
    Mouse(ui::WM_LBUTTONDOWN, Centre(bar->GetButton2Rect()));
    driver->RunUntilIdle();
    EXPECT_EQ(box->GetScrollPos().cy, 10);
    driver->Advance(std::chrono::milliseconds(400));
    EXPECT_EQ(box->GetScrollPos().cy, 10);
    driver->Advance(std::chrono::milliseconds(150));
    EXPECT_EQ(box->GetScrollPos().cy, 40);
    Mouse(ui::WM_LBUTTONUP, Centre(bar->GetButton2Rect()));
    driver->Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(box->GetScrollPos().cy, 40);
    // A click on the track below the thumb moves a page (the visible height), above it back.
    const double thumb_before = bar->GetThumbRect().top;
    driver->ClickAt(form, UiPoint{(track.left + track.right) / 2, bar->GetButton2Rect().top - 2});
    EXPECT_EQ(box->GetScrollPos().cy, 140);
    EXPECT_GT(bar->GetThumbRect().top, thumb_before);
    driver->ClickAt(form, UiPoint{(track.left + track.right) / 2, bar->GetButton1Rect().bottom + 1});
    EXPECT_EQ(box->GetScrollPos().cy, 40);
    // Dragging the thumb: past the end, back past the start, to the middle of the track.
    DragThumb(bar, 500);
    EXPECT_EQ(box->GetScrollPos().cy, 300);
    EXPECT_EQ(bar->GetThumbRect().bottom, bar->GetButton2Rect().top);
    DragThumb(bar, -500);
    EXPECT_EQ(box->GetScrollPos().cy, 0);
    const double free = bar->GetButton2Rect().top - bar->GetButton1Rect().bottom - bar->GetThumbRect().GetHeight();
    DragThumb(bar, free / 2);
    EXPECT_NEAR(box->GetScrollPos().cy, 150, 10);
    EXPECT_FALSE(bar->IsDraggingThumb());
    // Pressing the bar leaves the keyboard focus alone.
    EXPECT_EQ(form->GetFocus(), nullptr);

    // What the user sees: the content moved with the position.
    box->SetScrollPosY(100);
    ui::Bitmap shot = ui::RenderWindow(*form);
    const UiRect view = box->GetViewRect();
    EXPECT_TRUE(ui_test::ColorNear(shot, static_cast<int>(view.left) + 5, static_cast<int>(view.top) + 5, 0xFF00FF00));
    EXPECT_TRUE(ui_test::ColorNear(shot, static_cast<int>(view.left) + 5, static_cast<int>(view.bottom) - 5, 0xFF00FF00));
    box->SetScrollPosY(250);
    shot = ui::RenderWindow(*form);
    EXPECT_TRUE(ui_test::ColorNear(shot, static_cast<int>(view.left) + 5, static_cast<int>(view.top) + 5, 0xFF0000FF));
    EXPECT_TRUE(ui_test::ColorNear(shot, static_cast<int>(view.left) + 5, static_cast<int>(view.bottom) - 5, 0xFF000000));
    // The wheel over the box scrolls it a line a notch.
    ASSERT_TRUE(driver->Scroll(form, L"box", 2));
    EXPECT_EQ(box->GetScrollPos().cy, 230);
}

TEST_F(ScrollTest, ABarOnItsOwnMovesItselfAndReportsIt) {
    auto* bar = Find<ui::ScrollBar>(L"hbar");
    std::vector<uintptr_t> changes;
    bar->AttachEvent(ui::kEventScrollChange, [&](ui::EventArgs*) { return changes.push_back(1), true; });
    driver->ClickAt(form, Centre(bar->GetButton2Rect()));
    EXPECT_EQ(bar->GetScrollPos(), 5);
    // Dragged sideways to its far end, then a click at the end it is already at.
    const UiPoint from = Centre(bar->GetThumbRect());
    Mouse(ui::WM_LBUTTONDOWN, from);
    Mouse(ui::WM_MOUSEMOVE, UiPoint{from.x + 300, from.y + 40});
    Mouse(ui::WM_LBUTTONUP, UiPoint{from.x + 300, from.y + 40});
    EXPECT_EQ(bar->GetScrollPos(), 50);
    driver->ClickAt(form, Centre(bar->GetButton2Rect()));
    EXPECT_EQ(changes.size(), 2u);
    // A thumb as long as its track cannot be dragged anywhere: the position stays.
    bar->ApplyAttribute(L"thumbminlength", L"1000");
    const UiPoint at = Centre(bar->GetThumbRect());
    Mouse(ui::WM_LBUTTONDOWN, at);
    Mouse(ui::WM_MOUSEMOVE, UiPoint{at.x - 300, at.y});
    Mouse(ui::WM_LBUTTONUP, UiPoint{at.x - 300, at.y});
    EXPECT_EQ(bar->GetScrollPos(), 50);
}

TEST_F(ScrollTest, ListsTilesAndTreesScrollTheSameWay) {
    struct Case {
        const wchar_t* name;
        double range;
        int last;
    };
    for (const Case& c : {Case{L"list", 150, 7}, Case{L"tiles", 100, 7}, Case{L"tree", 60, 5}}) {
        SCOPED_TRACE(testing::Message() << c.name);
        auto* list = Find<ui::ListBox>(c.name);
        ASSERT_EQ(list->GetScrollRange().cy, c.range);
        // Wheel: one line (30 by default) a notch, clamped at the end.
        ASSERT_TRUE(driver->Scroll(form, c.name, -1));
        EXPECT_EQ(list->GetScrollPos().cy, 30);
        ASSERT_TRUE(driver->Scroll(form, c.name, -20));
        EXPECT_EQ(list->GetScrollPos().cy, c.range);
        // Selecting a row (as the keyboard does) brings it into view.
        list->SelectItem(0);
        EXPECT_EQ(list->GetScrollPos().cy, 0);
        list->SelectItem(c.last);
        EXPECT_EQ(list->GetScrollPos().cy, c.range);
        const UiRect row = list->GetItemAt(static_cast<size_t>(c.last))->GetPos(), view = list->GetViewRect();
        EXPECT_LE(row.bottom, view.bottom);
        EXPECT_GE(row.top, view.top);
        // The bar's thumb drags the list.
        ui::ScrollBar* bar = list->GetVScrollBar();
        ASSERT_TRUE(bar && bar->IsVisible());
        DragThumb(bar, -500);
        EXPECT_EQ(list->GetScrollPos().cy, 0);
        // EnsureVisible takes a row or anything inside one.
        EXPECT_TRUE(list->EnsureVisible(list->GetItemAt(static_cast<size_t>(c.last))));
        EXPECT_EQ(list->GetScrollPos().cy, c.range);
        EXPECT_FALSE(list->EnsureVisible(form->FindControl(L"box")));
    }
}

}  // namespace
