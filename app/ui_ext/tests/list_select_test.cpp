// Multi-select and rubber-band selection of the toolkit's lists and of the tile grid,
// driven through window messages as a user makes them.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "ui/control/list_box.h"
#include "ui/control/tree_view.h"
#include "ui/control/virtual_list_box.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/tile_box_select.h"
#include "ui_ext_skin_env.h"

namespace {

using ui::UiPoint;
using uiext_test::EventLog;
using Indexes = std::vector<int>;

class ListSelectTest : public uiext_test::SkinWindowTest {
protected:
    void SetUp() override {
        SkinWindowTest::SetUp();
        ui::RegisterTileBoxSelectControl();
        Open(L"formDeck/select_lists.xml");
        rows = FindAs<ui::ListBox>(L"rows");
        ASSERT_NE(rows, nullptr);
        ASSERT_FALSE(rows->IsSingleSelect());
        ASSERT_TRUE(rows->IsBoxSelect());
    }
    UiPoint RowPoint(int index, double dy = 0) {
        UiPoint p = Centre(rows->GetItemAt(static_cast<size_t>(index)));
        p.y += dy;
        return p;
    }
    void Press(UiPoint p, ui::WPARAM flags = 0) {
        Mouse(ui::WM_MOUSEMOVE, p.x, p.y, flags);
        Mouse(ui::WM_LBUTTONDOWN, p.x, p.y, flags | ui::MK_LBUTTON);
    }
    void MoveTo(UiPoint p) { Mouse(ui::WM_MOUSEMOVE, p.x, p.y, ui::MK_LBUTTON); }
    void Release(UiPoint p) {
        Mouse(ui::WM_LBUTTONUP, p.x, p.y);
        driver->RunUntilIdle();
    }
    void CtrlA() {
        Key(ui::WM_KEYDOWN, ui::VK_CONTROL);
        Key(ui::WM_KEYDOWN, 'A');
        Key(ui::WM_KEYUP, 'A');
        Key(ui::WM_KEYUP, ui::VK_CONTROL);
        driver->RunUntilIdle();
    }

    ui::ListBox* rows = nullptr;
};

TEST_F(ListSelectTest, ClicksAddCtrlClickRemovesShiftClickSelectsTheRangeFromTheAnchor) {
    EventLog list_events, clicks;
    list_events.Watch(rows, ui::kEventSelect);
    clicks.Watch(rows->GetItemAt(4), ui::kEventClick);

    ClickAt(RowPoint(0));
    ClickAt(RowPoint(1));
    ClickAt(RowPoint(3));
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{0, 1, 3}));  // a multi-select list keeps earlier rows
    EXPECT_EQ(rows->GetRangeAnchor(), 0);
    EXPECT_EQ(rows->GetCurSel(), 3);

    // Ctrl+click takes a selected row out and reports the change once.
    list_events.seen.clear();
    ClickAt(RowPoint(3), ui::MK_CONTROL);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{0, 1}));
    EXPECT_EQ(list_events.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{-1, -1}}));

    // Shift+click: from the anchor (the first row pressed) to the clicked row, and only
    // those; one select event with -1 in both parameters, and the row takes no click.
    list_events.seen.clear();
    Key(ui::WM_KEYDOWN, ui::VK_SHIFT);
    ClickAt(RowPoint(4), ui::MK_SHIFT);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{0, 1, 2, 3, 4}));
    EXPECT_EQ(list_events.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{-1, -1}}));
    EXPECT_TRUE(clicks.seen.empty());
    // The anchor stays while Shift is held: a second Shift+click ranges from row 0 again.
    ClickAt(RowPoint(2), ui::MK_SHIFT);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{0, 1, 2}));
    // While Shift is down the list keeps its current index.
    const int current = rows->CurrentIndex();
    rows->SetCurrentIndex(4);
    EXPECT_EQ(rows->CurrentIndex(), current);

    // Releasing Shift drops the anchor; a Shift+click as the first press then selects
    // only the row under it.
    Key(ui::WM_KEYUP, ui::VK_SHIFT);
    EXPECT_EQ(rows->GetRangeAnchor(), -1);
    ClickAt(RowPoint(4), ui::MK_SHIFT);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{4}));
    EXPECT_EQ(rows->GetRangeAnchor(), 4);

    // A press whose message carries its button bits says itself whether Shift is held:
    // a Shift key-up lost to another window does not make it a range.
    Key(ui::WM_KEYDOWN, ui::VK_SHIFT);
    ClickAt(RowPoint(1), ui::MK_LBUTTON);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{1, 4}));
    ClickAt(RowPoint(2), ui::MK_LBUTTON | ui::MK_SHIFT);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{2, 3, 4}));
}

TEST_F(ListSelectTest, ShiftClickInAListWithoutBoxSelectIsAnOrdinaryClick) {
    auto* plain = FindAs<ui::ListBox>(L"plain_multi");
    ASSERT_NE(plain, nullptr);
    ClickAt(Centre(plain->GetItemAt(0)));
    ClickAt(Centre(plain->GetItemAt(3)), ui::MK_SHIFT);
    EXPECT_EQ(plain->GetSelectedIndexes(), (Indexes{0, 3}));
}

TEST_F(ListSelectTest, ABandStartsAfterMoreThanEightPixelsAndReportsOnceOnRelease) {
    rows->SelectMulti(8, false, false, false, false);  // outside the band: unselected by it
    EventLog list_events, row_events, clicks;
    list_events.Watch(rows, ui::kEventSelect);
    for (size_t i = 0; i < rows->GetCount(); ++i) {
        row_events.Watch(rows->GetItemAt(i), ui::kEventSelect);
        row_events.Watch(rows->GetItemAt(i), ui::kEventUnSelect);
        clicks.Watch(rows->GetItemAt(i), ui::kEventClick);
    }
    const UiPoint start = RowPoint(1, -5);
    Press(start);
    MoveTo(UiPoint{start.x + 8, start.y + 8});
    EXPECT_FALSE(rows->IsBoxSelecting());  // 8 pixels are not enough
    EXPECT_TRUE(rows->GetBoxSelectRect().IsEmpty());
    MoveTo(UiPoint{start.x, start.y + 9});
    EXPECT_TRUE(rows->IsBoxSelecting());
    MoveTo(RowPoint(3));
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{1, 2, 3}));
    const ui::UiRect band = rows->GetBoxSelectRect();
    EXPECT_FALSE(band.IsEmpty());
    EXPECT_EQ(band.top, start.y);
    EXPECT_TRUE(list_events.seen.empty());  // nothing is reported during the drag
    EXPECT_TRUE(row_events.seen.empty());

    Release(RowPoint(3));
    EXPECT_FALSE(rows->IsBoxSelecting());
    EXPECT_TRUE(rows->GetBoxSelectRect().IsEmpty());
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{1, 2, 3}));
    EXPECT_EQ(list_events.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{-1, -1}}));
    EXPECT_TRUE(row_events.seen.empty());
    EXPECT_TRUE(clicks.seen.empty());  // the release ends the band, it clicks no row

    // A band may start on the list's empty space too and runs upwards as well.
    list_events.seen.clear();
    Press(RowPoint(4, 10));
    MoveTo(RowPoint(2, -10));
    Release(RowPoint(2, -10));
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{2, 3, 4}));
    EXPECT_EQ(list_events.seen.size(), 1u);
}

TEST_F(ListSelectTest, HoldingThePointerBelowTheListScrollsEveryFiftyMillisecondsAndExtendsTheBand) {
    ASSERT_EQ(rows->GetScrollPos().cy, 0);
    const double bottom = rows->GetPos().bottom;
    Press(RowPoint(1));
    MoveTo(UiPoint{RowPoint(1).x, bottom + 10});
    ASSERT_TRUE(rows->IsBoxSelecting());
    // The move itself scrolled one line (30) and armed the timer; the pointer is now over
    // the content 30 pixels further down (row 6).
    EXPECT_EQ(rows->GetScrollPos().cy, 30);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{1, 2, 3, 4, 5, 6}));
    driver->Advance(std::chrono::milliseconds(49));
    EXPECT_EQ(rows->GetScrollPos().cy, 30);
    driver->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(rows->GetScrollPos().cy, 60);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{1, 2, 3, 4, 5, 6, 7}));
    driver->Advance(std::chrono::milliseconds(500));
    // 10 rows of 30 in 150 pixels: the end of the range is 150.
    EXPECT_EQ(rows->GetScrollPos().cy, 150);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The band that is painted stays inside the list.
    EXPECT_LE(rows->GetBoxSelectRect().bottom, bottom - 1);

    Release(UiPoint{RowPoint(1).x, bottom + 10});
    // Once released, the timer stops scrolling.
    rows->SetScrollPosY(0);
    driver->Advance(std::chrono::milliseconds(200));
    EXPECT_EQ(rows->GetScrollPos().cy, 0);
}

TEST_F(ListSelectTest, CtrlASelectsEveryVisibleEnabledRowOfAMultiSelectListOnly) {
    rows->GetItemAt(5)->SetEnabled(false);
    rows->GetItemAt(6)->SetVisible(false);
    EventLog list_events;
    list_events.Watch(rows, ui::kEventSelect);
    ClickAt(RowPoint(0));  // gives the row, and through it the list, the keyboard
    list_events.seen.clear();
    CtrlA();
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{0, 1, 2, 3, 4, 7, 8, 9}));
    ASSERT_EQ(list_events.seen.size(), 1u);
    EXPECT_EQ(list_events.seen[0].first, -1);
    // 'A' without Ctrl selects nothing more.
    rows->SelectAll(false);
    driver->PressKey(window.get(), 'A');
    EXPECT_TRUE(rows->GetSelectedIndexes().empty());

    auto* single = FindAs<ui::ListBox>(L"single");
    ASSERT_TRUE(driver->Click(window.get(), L"s1"));
    EventLog single_events;
    single_events.Watch(single, ui::kEventSelect);
    CtrlA();
    EXPECT_EQ(single->GetSelectedIndexes(), (Indexes{1}));
    EXPECT_TRUE(single_events.seen.empty());
}

TEST_F(ListSelectTest, ArrowKeysMoveTheSelectionAndTheFocus) {
    auto* single = FindAs<ui::ListBox>(L"single");
    ASSERT_TRUE(driver->Click(window.get(), L"s1"));
    driver->PressKey(window.get(), ui::VK_DOWN);
    EXPECT_EQ(single->GetSelectedIndexes(), (Indexes{2}));
    EXPECT_EQ(window->GetFocus(), single->GetItemAt(2));
    driver->PressKey(window.get(), ui::VK_END);
    EXPECT_EQ(single->GetCurSel(), 4);
    driver->PressKey(window.get(), ui::VK_HOME);
    driver->PressKey(window.get(), ui::VK_UP);  // stays on the first row
    EXPECT_EQ(single->GetSelectedIndexes(), (Indexes{0}));
    // In a multi-select list the keys add rows.
    ClickAt(RowPoint(3));
    driver->PressKey(window.get(), ui::VK_DOWN);
    EXPECT_EQ(rows->GetSelectedIndexes(), (Indexes{3, 4}));
}

TEST_F(ListSelectTest, TheWheelSelectsOnlyInASingleSelectListWithScrollSelect) {
    auto* single = FindAs<ui::ListBox>(L"single");
    ASSERT_TRUE(single->IsScrollSelect());
    single->SelectItem(2);
    ASSERT_TRUE(driver->Scroll(window.get(), L"s2", -1));  // down
    EXPECT_EQ(single->GetCurSel(), 3);
    ASSERT_TRUE(driver->Scroll(window.get(), L"s3", 1));
    EXPECT_EQ(single->GetCurSel(), 2);
    // Not single-select: the wheel scrolls.
    single->SetSingleSelect(false);
    ASSERT_TRUE(driver->Scroll(window.get(), L"s2", -1));
    EXPECT_EQ(single->GetCurSel(), 2);
    ASSERT_TRUE(driver->Scroll(window.get(), L"r0", -1));
    EXPECT_EQ(rows->GetScrollPos().cy, 30);
    EXPECT_TRUE(rows->GetSelectedIndexes().empty());
}

TEST_F(ListSelectTest, ABandOverAGroupRowLeavesItsChildRowsAsTheyWere) {
    auto* tree = FindAs<ui::TreeView>(L"tree");
    ASSERT_NE(tree, nullptr);
    ui::Control* g0 = Find(L"g0");
    ui::Control* g0c0 = Find(L"g0c0");
    ui::Control* g0c1 = Find(L"g0c1");
    ui::Control* g1c0 = Find(L"g1c0");
    g0c1->Selected(true, false);
    g1c0->Selected(true, false);
    EventLog tree_events;
    tree_events.Watch(tree, ui::kEventSelect);
    const ui::UiRect r = g0->GetPos();
    Press(UiPoint{r.left + 5, r.top + 5});
    MoveTo(UiPoint{r.right - 5, r.bottom - 5 + 0.0});
    MoveTo(UiPoint{r.left + 20, r.bottom - 2});
    ASSERT_TRUE(tree->IsBoxSelecting());
    Release(UiPoint{r.left + 20, r.bottom - 2});
    EXPECT_TRUE(g0->IsSelected());
    EXPECT_FALSE(g0c0->IsSelected());  // left as it was
    EXPECT_TRUE(g0c1->IsSelected());   // left as it was
    EXPECT_FALSE(g1c0->IsSelected());  // its parent row is outside the band
    EXPECT_EQ(tree_events.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{-1, -1}}));
}

TEST_F(ListSelectTest, TheTileGridSelectsTilesByBandAndClickAndDropsTheCurrentTileOnRemoval) {
    auto* tiles = FindAs<ui::TileBoxSelect>(L"tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->GetType(), L"TileBoxSelect");
    // Three columns of 100 x 100 tiles, 10 apart.
    const ui::UiRect t0 = tiles->GetItemAt(0)->GetPos(), t1 = tiles->GetItemAt(1)->GetPos(), t3 = tiles->GetItemAt(3)->GetPos();
    ASSERT_EQ(t0.GetWidth(), 100);
    ASSERT_EQ(t1.left - t0.right, 10);
    ASSERT_EQ(t3.top - t0.bottom, 10);
    EventLog events;
    events.Watch(tiles, ui::kEventSelect);

    // From the gap right of tile 0 down over tiles 1 and 4 (not 0, 2, 3 or 5).
    const UiPoint from{t0.right + 5, t0.top + 20};
    Press(from);
    MoveTo(UiPoint{t1.left + 30, t3.top + 30});
    Release(UiPoint{t1.left + 30, t3.top + 30});
    EXPECT_EQ(tiles->GetSelectedIndexes(), (Indexes{1, 4}));
    EXPECT_EQ(events.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{-1, -1}}));

    events.seen.clear();
    ClickAt(Centre(tiles->GetItemAt(0)));
    EXPECT_EQ(tiles->GetSelectedIndexes(), (Indexes{0, 1, 4}));
    EXPECT_EQ(tiles->GetCurSel(), 0);
    EXPECT_EQ(events.seen.size(), 1u);

    // Removing the current tile leaves no current tile in a tile grid.
    tiles->RemoveAt(0);
    EXPECT_EQ(tiles->GetCurSel(), -1);
    EXPECT_EQ(tiles->GetSelectedIndexes(), (Indexes{0, 3}));  // tiles 1 and 4, moved up
}

TEST_F(ListSelectTest, PlainBoxItemsAreToldThroughTheirSelectOperationWithTheTriggerSet) {
    // The phone tiles are plain boxes that react to their own select operation.
    struct Tile : ui::Box {
        std::vector<std::pair<bool, bool>> calls;
        void Selected(bool selected, bool trigger) override {
            calls.emplace_back(selected, trigger);
            ui::Box::Selected(selected, trigger);
        }
    };
    auto* tiles = FindAs<ui::TileBoxSelect>(L"tiles");
    tiles->RemoveAll();
    std::vector<Tile*> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(new Tile);
        tiles->Add(made.back());
    }
    window->LayoutIfNeeded();
    EventLog events;
    events.Watch(tiles, ui::kEventSelect);
    tiles->SelectAll(true);
    for (Tile* t : made) EXPECT_EQ(t->calls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(events.seen.size(), 1u);
    // A band over the first tile only: the others are unselected through the same operation.
    const ui::UiRect r = made[0]->GetPos();
    Press(UiPoint{r.left + 5, r.top + 5});
    MoveTo(UiPoint{r.left + 40, r.top + 40});
    Release(UiPoint{r.left + 40, r.top + 40});
    EXPECT_TRUE(made[0]->IsSelected());
    EXPECT_FALSE(made[1]->IsSelected());
    EXPECT_EQ(made[1]->calls.back(), (std::pair<bool, bool>{false, true}));
}

TEST_F(ListSelectTest, DoubleClicksOnRowsAndTilesReachTheListsHandlersOnce) {
    // The main window acts on double clicks anywhere in its lists.
    int row_doubles = 0, tile_doubles = 0;
    rows->AttachEvent(ui::kEventMouseDoubleClick, [&](ui::EventArgs*) { return ++row_doubles, true; });
    ASSERT_TRUE(driver->DoubleClick(window.get(), L"r1"));
    EXPECT_EQ(row_doubles, 1);

    auto* tiles = FindAs<ui::TileBoxSelect>(L"tiles");
    tiles->RemoveAll();
    auto* tile = new ui::Box;
    tile->SetName(L"plain_tile");
    tiles->Add(tile);
    window->LayoutIfNeeded();
    tiles->AttachEvent(ui::kEventMouseDoubleClick, [&](ui::EventArgs*) { return ++tile_doubles, true; });
    ASSERT_TRUE(driver->DoubleClick(window.get(), L"plain_tile"));
    EXPECT_EQ(tile_doubles, 1);
}

TEST_F(ListSelectTest, TheBandIsPaintedWithItsFillAndBorderColours) {
    rows->ApplyAttribute(L"boxselectbordersize", L"2");
    rows->ApplyAttribute(L"boxselectbordercolor", std::to_wstring(static_cast<int32_t>(0xFFFF0000u)));
    rows->ApplyAttribute(L"boxselectcolor", std::to_wstring(static_cast<int32_t>(0xFF00FF00u)));
    rows->ApplyAttribute(L"boxselectcolor", L"not a number");  // keeps the colour
    const UiPoint from{rows->GetPos().left + 20, rows->GetPos().top + 20};
    Press(from);
    MoveTo(UiPoint{from.x + 60, from.y + 60});
    ASSERT_TRUE(rows->IsBoxSelecting());
    const ui::UiRect band = rows->GetBoxSelectRect();
    ui::Bitmap picture = ui::RenderWindow(*window, 0xFFFFFFFFu);
    auto at = [&](double x, double y) { return picture.GetPixel(static_cast<int>(x), static_cast<int>(y)); };
    EXPECT_EQ(at(band.left + 30, band.top + 30), 0xFF00FF00u);  // fill
    EXPECT_EQ(at(band.left, band.top + 30), 0xFFFF0000u);       // border, two pixels wide
    EXPECT_EQ(at(band.left + 1, band.top + 30), 0xFFFF0000u);
    EXPECT_EQ(at(band.left + 30, band.bottom - 1), 0xFFFF0000u);
    EXPECT_NE(at(band.right + 3, band.top + 30), 0xFF00FF00u);  // nothing outside
    Release(UiPoint{from.x + 60, from.y + 60});
    picture = ui::RenderWindow(*window, 0xFFFFFFFFu);
    EXPECT_NE(at(band.left + 30, band.top + 30), 0xFF00FF00u);
}

}  // namespace

namespace {

class Numbers : public ui::VirtualListDataProvider {
public:
    size_t GetElementCount() override { return 1000; }
    ui::Control* CreateElement() override { return new ui::ListContainerElement; }
    void FillElement(ui::Control* element, size_t index) override { element->SetName(L"v" + std::to_wstring(index)); }
};

TEST_F(ListSelectTest, AVirtualListSelectsOneDataIndexAtATimeAndMovesByKeys) {
    auto* list = FindAs<ui::VirtualListBox>(L"virtual");
    ASSERT_NE(list, nullptr);
    // Rows are refilled as the list scrolls, so it stays single-select without bands.
    EXPECT_TRUE(list->IsSingleSelect());
    EXPECT_FALSE(list->IsBoxSelect());
    list->SetDataProvider(std::make_shared<Numbers>());
    window->LayoutIfNeeded();
    ASSERT_TRUE(driver->Click(window.get(), L"v2"));
    EXPECT_EQ(list->GetCurSel(), 2);
    driver->PressKey(window.get(), ui::VK_DOWN);
    EXPECT_EQ(list->GetCurSel(), 3);
    driver->PressKey(window.get(), ui::VK_END);
    EXPECT_EQ(list->GetCurSel(), 999);
    window->LayoutIfNeeded();
    ui::Control* focused = window->GetFocus();
    ASSERT_NE(focused, nullptr);
    driver->PressKey(window.get(), ui::VK_UP);
    EXPECT_EQ(list->GetCurSel(), 998);
    driver->PressKey(window.get(), ui::VK_HOME);
    EXPECT_EQ(list->GetCurSel(), 0);
}

}  // namespace
