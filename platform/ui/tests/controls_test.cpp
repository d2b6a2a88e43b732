#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ui/base/framework_thread.h"
#include "ui/base/task_threads.h"

#include "ui_test_env.h"

namespace {

using ui::UiRect;

class ControlsTest : public ui_test::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        StartFromFolder();
    }
    // Builds a layout given as text into a window of the given size.
    ui::Box* Build(ui::Window& w, const char* xml, double width = 400, double height = 300) {
        auto node = ui::ParseLayoutXml(xml);
        EXPECT_NE(node, nullptr);
        ui::WindowBuilder builder;
        auto* root = dynamic_cast<ui::Box*>(builder.CreateFromNode(*node));
        EXPECT_NE(root, nullptr);
        w.AttachBox(root);
        w.Resize(width, height);
        w.LayoutIfNeeded();
        return root;
    }
    // Counts the events of one kind a control raises, with their parameters.
    struct Recorder {
        std::vector<std::pair<intptr_t, intptr_t>> seen;
        void Watch(ui::Control* c, ui::EventType type) {
            c->AttachEvent(type, [this](ui::EventArgs* e) {
                seen.emplace_back(static_cast<intptr_t>(e->wParam), e->lParam);
                return true;
            });
        }
    };
};

TEST_F(ControlsTest, OptionsOfAGroupExcludeEachOther) {
    ui::Window w;
    Build(w, "<VBox><Option name='o1' group='g'/><Option name='o2' group='g' selected='true'/>"
             "<Option name='o3' group='g'/><Option name='other' group='h' selected='true'/></VBox>");
    auto* o1 = w.FindControl(L"o1");
    auto* o2 = w.FindControl(L"o2");
    auto* o3 = w.FindControl(L"o3");
    Recorder sel1, unsel2, click1;
    sel1.Watch(o1, ui::kEventSelect);
    unsel2.Watch(o2, ui::kEventUnSelect);
    click1.Watch(o1, ui::kEventClick);
    EXPECT_TRUE(o2->IsSelected());

    EXPECT_TRUE(o1->Activate());
    EXPECT_TRUE(o1->IsSelected());
    EXPECT_FALSE(o2->IsSelected());
    EXPECT_EQ(sel1.seen.size(), 1u);
    EXPECT_EQ(unsel2.seen.size(), 1u);
    EXPECT_EQ(click1.seen.size(), 1u);
    // Activating the selected option keeps it selected.
    o1->Activate();
    EXPECT_TRUE(o1->IsSelected());
    EXPECT_EQ(sel1.seen.size(), 1u);

    // Selecting without events unselects the others silently.
    o3->Selected(true, false);
    EXPECT_FALSE(o1->IsSelected());
    EXPECT_EQ(sel1.seen.size(), 1u);
    EXPECT_TRUE(w.FindControl(L"other")->IsSelected());

    // A destroyed option leaves its group.
    w.GetRoot()->Remove(o3);
    o2->Selected(true, true);
    EXPECT_EQ(w.GetOptionGroup(L"g")->size(), 2u);
}

TEST_F(ControlsTest, CheckBoxesButtonsAndEventDelivery) {
    ui::Window w;
    ui::Box* root = Build(w, "<VBox><CheckBox name='ck' selected='true'/><Button name='b'/></VBox>");
    auto* ck = w.FindControl(L"ck");
    auto* b = w.FindControl(L"b");
    Recorder unsel, clicks, bubbled;
    unsel.Watch(ck, ui::kEventUnSelect);
    clicks.Watch(b, ui::kEventClick);
    root->AttachBubbledEvent(ui::kEventClick, [&bubbled](ui::EventArgs* e) {
        bubbled.seen.emplace_back(0, reinterpret_cast<intptr_t>(e->pSender));
        return true;
    });
    EXPECT_TRUE(ck->IsSelected());  // set by the skin without an event
    ck->Activate();
    EXPECT_FALSE(ck->IsSelected());
    EXPECT_EQ(unsel.seen.size(), 1u);
    b->Activate();
    ASSERT_EQ(bubbled.seen.size(), 2u);  // the check box's click and the button's
    EXPECT_EQ(bubbled.seen[1].second, reinterpret_cast<intptr_t>(b));
    b->SetEnabled(false);
    EXPECT_FALSE(b->Activate());
    EXPECT_EQ(clicks.seen.size(), 1u);

    // A handler that returns false stops the event before the box hears of it, and a
    // handler may destroy its own control.
    b->SetEnabled(true);
    b->AttachClick([root, b](ui::EventArgs*) {
        root->Remove(b);
        return false;
    });
    b->Activate();
    EXPECT_EQ(w.FindControl(L"b"), nullptr);
    EXPECT_EQ(bubbled.seen.size(), 2u);
}

TEST_F(ControlsTest, TabBoxShowsOnlyTheSelectedPage) {
    ui::Window w;
    Build(w, "<TabBox name='tabs' selectedid='1'><Box name='p0'/><Box name='p1'/><Box name='p2'/></TabBox>");
    auto* tabs = dynamic_cast<ui::TabBox*>(w.FindControl(L"tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(w.FindControl(L"p0")->IsVisible());
    EXPECT_TRUE(w.FindControl(L"p1")->IsVisible());
    EXPECT_FALSE(w.FindControl(L"p2")->IsVisible());
    Recorder sel;
    sel.Watch(tabs, ui::kEventSelect);
    EXPECT_TRUE(tabs->SelectItem(L"p2"));
    EXPECT_EQ(sel.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{2, 1}}));
    EXPECT_FALSE(tabs->SelectItem(7));
    tabs->AddAt(new ui::Box, 0);
    EXPECT_EQ(tabs->GetCurSel(), 3);
    EXPECT_FALSE(tabs->GetItemAt(0)->IsVisible());
    tabs->RemoveAt(3);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_TRUE(tabs->GetItemAt(2)->IsVisible());
}

TEST_F(ControlsTest, RichEditInputRules) {
    ui::RichEdit edit;
    edit.ApplyAttribute(L"number", L"true");
    edit.ApplyAttribute(L"limittext", L"11");
    Recorder changes;
    changes.Watch(&edit, ui::kEventTextChange);
    EXPECT_EQ(edit.ReplaceSel(L"138a-0013 80001234"), 11);
    EXPECT_EQ(edit.GetText(), L"13800138000");
    EXPECT_EQ(edit.ReplaceSel(L"5"), 0);  // full
    edit.SetSel(0, 3);
    EXPECT_EQ(edit.ReplaceSel(L"99"), 2);
    EXPECT_EQ(edit.GetText(), L"9900138000");
    EXPECT_TRUE(edit.Backspace());
    EXPECT_EQ(edit.GetText(), L"900138000");
    EXPECT_EQ(changes.seen.size(), 3u);
    edit.SetText(L"123456789012345");  // set from code: cut to the limit, not filtered
    EXPECT_EQ(edit.GetText(), L"12345678901");
    edit.SetLimitText(6);
    EXPECT_EQ(edit.GetText(), L"123456");

    ui::RichEdit password;
    password.ApplyAttribute(L"password", L"true");
    password.SetText(L"secret");
    EXPECT_EQ(password.GetDisplayText(), L"******");
    EXPECT_EQ(password.GetText(), L"secret");
    password.ApplyAttribute(L"readonly", L"true");
    EXPECT_EQ(password.ReplaceSel(L"x"), 0);
    EXPECT_FALSE(password.Backspace());

    // Single line: line breaks are dropped and Enter raises "return".
    ui::RichEdit single;
    Recorder returns;
    returns.Watch(&single, ui::kEventReturn);
    single.ReplaceSel(L"a\r\nb");
    EXPECT_EQ(single.GetText(), L"ab");
    single.PressReturn();
    EXPECT_EQ(returns.seen.size(), 1u);
    ui::RichEdit multi;
    multi.ApplyAttribute(L"multiline", L"true");
    multi.ApplyAttribute(L"wantreturn", L"true");
    multi.ReplaceSel(L"a");
    multi.PressReturn();
    EXPECT_EQ(multi.GetText(), L"a\n");

    ui::RichEdit prompt;
    prompt.ApplyAttribute(L"prompttextid", L"STRING_OK");
    EXPECT_EQ(prompt.GetPromptText(), L"确定");
    prompt.ApplyAttribute(L"prompttext", L"请输入手机号");
    EXPECT_EQ(prompt.GetPromptText(), L"请输入手机号");
}

TEST_F(ControlsTest, ComboRowsAndSelection) {
    ui::Window w;
    Build(w, "<VBox><Combo name='scale' cursel='1' width='100' height='30'>"
             "<ListContainerElement><Label text='100%'/></ListContainerElement>"
             "<ListContainerElement text='80%'/><ListContainerElement text='60%'/></Combo></VBox>");
    auto* combo = dynamic_cast<ui::Combo*>(w.FindControl(L"scale"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetRowCount(), 3u);
    EXPECT_EQ(combo->GetCount(), 0u);  // rows live in the drop-down list
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), L"80%");
    Recorder sel;
    sel.Watch(combo, ui::kEventSelect);
    EXPECT_TRUE(combo->SelectItem(0));
    EXPECT_EQ(combo->GetText(), L"100%");
    EXPECT_FALSE(combo->SelectItem(3));
    combo->SelectItem(0);
    EXPECT_EQ(sel.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{0, 1}}));
    combo->RemoveAt(0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetText(), L"");
}

TEST_F(ControlsTest, ProgressAndSliderGeometry) {
    ui::Progress progress;
    progress.ApplyAttribute(L"max", L"200");
    progress.ApplyAttribute(L"value", L"50");
    progress.SetPlacement(UiRect(10, 0, 210, 20));
    EXPECT_EQ(progress.GetProgressPos(), UiRect(10, 0, 60, 20));
    progress.SetValue(500);
    EXPECT_EQ(progress.GetValue(), 200);
    progress.ApplyAttribute(L"horizontal", L"false");
    progress.SetValue(100);
    EXPECT_EQ(progress.GetProgressPos(), UiRect(10, 10, 210, 20));

    ui::Slider slider;
    slider.ApplyAttribute(L"thumbsize", L"10,16");
    slider.ApplyAttribute(L"step", L"5");
    slider.SetPlacement(UiRect(0, 0, 100, 20));
    slider.SetValue(25);
    EXPECT_EQ(slider.GetThumbRect(), UiRect(20, 2, 30, 18));
    EXPECT_EQ(slider.ValueAtPoint({62, 5}), 60);
    EXPECT_EQ(slider.ValueAtPoint({-30, 5}), 0);
    EXPECT_EQ(slider.ValueAtPoint({130, 5}), 100);
}

TEST_F(ControlsTest, ListSelectionAndItemBookkeeping) {
    ui::Window w;
    Build(w, "<VListBox name='list'>"
             "<ListContainerElement name='r0' height='30'/><ListContainerElement name='r1' height='30'/>"
             "<ListContainerElement name='r2' height='30'/><ListContainerElement name='r3' height='30'/>"
             "<ListContainerElement name='r4' height='30'/></VListBox>",
          200, 100);
    auto* list = dynamic_cast<ui::ListBox*>(w.FindControl(L"list"));
    ASSERT_NE(list, nullptr);
    Recorder list_sel, r2_unsel;
    list_sel.Watch(list, ui::kEventSelect);
    r2_unsel.Watch(w.FindControl(L"r2"), ui::kEventUnSelect);

    EXPECT_TRUE(list->SelectItem(2));
    EXPECT_TRUE(list->SelectItem(3));
    EXPECT_EQ(list_sel.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{2, -1}, {3, 2}}));
    EXPECT_EQ(r2_unsel.seen.size(), 1u);
    EXPECT_EQ(list->GetSelectedIndexes(), std::vector<int>{3});
    // Selecting the fourth row scrolled it into view: rows are 30 high in a 100-high list.
    EXPECT_EQ(list->GetScrollPos().cy, 20);
    EXPECT_EQ(list->HitTestItem({10, 95}), 3);
    EXPECT_EQ(list->HitTestItem({10, 500}), -1);

    // Inserting or removing before the current row keeps it current.
    list->AddAt(new ui::ListContainerElement, 0);
    EXPECT_EQ(list->GetCurSel(), 4);
    EXPECT_EQ(dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(4))->GetListIndex(), 4);
    list->RemoveAt(0);
    EXPECT_EQ(list->GetCurSel(), 3);
    // Removing the current row selects the row that takes its place.
    list->RemoveAt(3);
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_EQ(list->GetItemAt(3)->GetName(), L"r4");
    EXPECT_TRUE(list->GetItemAt(3)->IsSelected());
    // Hiding the selected row drops the selection.
    list->GetItemAt(3)->SetVisible(false);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_TRUE(list->GetSelectedIndexes().empty());
    EXPECT_FALSE(list->SelectItem(3));  // hidden rows cannot be selected

    // Multi-select keeps earlier rows selected; select-all reports once.
    list->SetSingleSelect(false);
    list->SelectMulti(0, false, false, false, false);
    list->SelectMulti(2, false, false, false, false);
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int>{0, 2}));
    list_sel.seen.clear();
    list->SelectAll(true);
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list_sel.seen.size(), 1u);
    EXPECT_EQ(list_sel.seen[0].first, -1);
    list->SelectAll(false);
    EXPECT_TRUE(list->GetSelectedIndexes().empty());
    EXPECT_EQ(list->GetCurSel(), -1);

    // Sorting renumbers the rows and drops the selection.
    list->SetSingleSelect(true);
    list->SelectItem(1);
    list->SortByCompare([](ui::Control* a, ui::Control* b, void*) { return b->GetName().compare(a->GetName()); }, nullptr);
    EXPECT_EQ(list->GetItemAt(0)->GetName(), L"r4");
    EXPECT_EQ(dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(0))->GetListIndex(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_TRUE(list->GetSelectedIndexes().empty());

    list->ApplyAttribute(L"boxselectbordercolor", L"-13395457");
    EXPECT_EQ(list->GetBoxSelectBorderColor(), 0xFF3399FFu);
}

TEST_F(ControlsTest, TreeNodesExpandCollapseAndKeepDisplayOrder) {
    ui::Window w;
    Build(w, "<TreeView name='tree' indent='20'>"
             "<TreeNode name='g1' height='20'><TreeNode name='a' height='20'/><TreeNode name='b' height='20'>"
             "<TreeNode name='b1' height='20'/></TreeNode></TreeNode>"
             "<TreeNode name='g2' height='20'/></TreeView>",
          200, 400);
    auto* tree = dynamic_cast<ui::TreeView*>(w.FindControl(L"tree"));
    ASSERT_NE(tree, nullptr);
    auto names = [tree] {
        std::wstring s;
        for (size_t i = 0; i < tree->GetCount(); ++i) s += tree->GetItemAt(i)->GetName() + L" ";
        return s;
    };
    EXPECT_EQ(names(), L"g1 a b b1 g2 ");
    auto* g1 = dynamic_cast<ui::TreeNode*>(w.FindControl(L"g1"));
    auto* b1 = dynamic_cast<ui::TreeNode*>(w.FindControl(L"b1"));
    EXPECT_EQ(g1->GetDepth(), 0);
    EXPECT_EQ(b1->GetDepth(), 2);
    EXPECT_EQ(b1->GetPadding().left, 40);
    EXPECT_EQ(g1->GetDescendantNodeCount(), 3u);
    EXPECT_EQ(w.FindControl(L"g2")->GetPos().top, 80);

    Recorder collapsed;
    collapsed.Watch(g1, ui::kEventCollapse);
    g1->SetExpand(false, true);
    EXPECT_FALSE(w.FindControl(L"a")->IsVisible());
    EXPECT_FALSE(b1->IsVisible());
    EXPECT_EQ(collapsed.seen.size(), 1u);
    w.LayoutIfNeeded();
    EXPECT_EQ(w.FindControl(L"g2")->GetPos().top, 20);
    // Expanding shows each descendant whose own ancestors are open.
    dynamic_cast<ui::TreeNode*>(w.FindControl(L"b"))->SetExpand(false);
    g1->SetExpand(true);
    EXPECT_TRUE(w.FindControl(L"b")->IsVisible());
    EXPECT_FALSE(b1->IsVisible());

    // Nodes added at run time go after their parent's subtree.
    auto* c = new ui::TreeNode;
    c->SetName(L"c");
    g1->AddChildNode(c);
    auto* c1 = new ui::TreeNode;
    c1->SetName(L"c1");
    c->AddChildNode(c1);
    EXPECT_EQ(names(), L"g1 a b b1 c c1 g2 ");
    auto* first = new ui::TreeNode;
    first->SetName(L"first");
    g1->AddChildNodeAt(first, 0);
    EXPECT_EQ(names(), L"g1 first a b b1 c c1 g2 ");
    EXPECT_TRUE(g1->RemoveChildNode(dynamic_cast<ui::TreeNode*>(w.FindControl(L"b"))));
    EXPECT_EQ(names(), L"g1 first a c c1 g2 ");
    tree->Remove(g1);
    EXPECT_EQ(names(), L"g2 ");
    EXPECT_EQ(tree->GetRootNode()->GetChildNodeCount(), 1u);
}

class NumberRows : public ui::VirtualListDataProvider {
public:
    size_t GetElementCount() override { return 1000; }
    ui::Control* CreateElement() override {
        ++created;
        return new ui::ListContainerElement;
    }
    void FillElement(ui::Control* element, size_t index) override {
        dynamic_cast<ui::ListContainerElement*>(element)->SetText(std::to_wstring(index));
    }
    int created = 0;
};

TEST_F(ControlsTest, VirtualListKeepsControlsOnlyForRowsInView) {
    ui::Window w;
    Build(w, "<VBox><VirtualListBox name='rows' elementheight='20'/></VBox>", 200, 100);
    auto* list = dynamic_cast<ui::VirtualListBox*>(w.FindControl(L"rows"));
    ASSERT_NE(list, nullptr);
    auto rows = std::make_shared<NumberRows>();
    list->SetDataProvider(rows);
    w.LayoutIfNeeded();
    EXPECT_EQ(list->GetCount(), 6u);
    EXPECT_EQ(list->GetScrollRange().cy, 1000 * 20 - 100);
    list->SetScrollPosY(505);
    EXPECT_EQ(list->GetTopElementIndex(), 25u);
    auto* top = dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(0));
    EXPECT_EQ(top->GetText(), L"25");
    EXPECT_EQ(list->GetElementDataIndex(top), 25);
    EXPECT_EQ(top->GetPos(), UiRect(0, -5, 200, 15));
    list->EnsureVisible(999);
    EXPECT_EQ(list->GetScrollPos().cy, 19900);
    EXPECT_EQ(dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(list->GetCount() - 1))->GetText(), L"999");
    EXPECT_EQ(rows->created, 6);  // scrolling reuses the same controls

    // Selection follows the data, not the row control.
    Recorder sel;
    sel.Watch(list, ui::kEventSelect);
    EXPECT_TRUE(list->SelectItem(500));
    EXPECT_EQ(sel.seen, (std::vector<std::pair<intptr_t, intptr_t>>{{500, -1}}));
    auto selected_rows = [list] {
        std::vector<int> shown;
        for (size_t k = 0; k < list->GetCount(); ++k) {
            if (list->GetItemAt(k)->IsSelected()) shown.push_back(list->GetElementDataIndex(list->GetItemAt(k)));
        }
        return shown;
    };
    EXPECT_EQ(selected_rows(), std::vector<int>{500});
    list->HomeUp();
    EXPECT_TRUE(selected_rows().empty());
    list->EnsureVisible(500);
    EXPECT_EQ(selected_rows(), std::vector<int>{500});
    // A row control activated by the user selects the index it shows.
    auto* row = list->GetItemAt(1);
    int shown = list->GetElementDataIndex(row);
    row->Activate();
    EXPECT_EQ(list->GetCurSel(), shown);
    EXPECT_FALSE(list->SelectItem(1000));
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(ControlsTest, InvalidateFromAnotherThreadIsPostedAndDroppedOnceTheControlIsGone) {
    ui::Window w;
    ui::Box* root = Build(w, "<VBox><Control name='view' height='50'/><Control name='gone' height='50'/></VBox>", 100, 100);
    std::vector<UiRect> repaints;
    w.SetInvalidateHandler([&repaints](const UiRect& rc) { repaints.push_back(rc); });
    ui::Control* view = w.FindControl(L"view");
    ui::Control* gone = w.FindControl(L"gone");
    std::thread worker([view, gone] {
        view->Invalidate();
        gone->Invalidate();
    });
    worker.join();
    EXPECT_TRUE(repaints.empty());  // nothing touched off the UI thread
    root->Remove(gone);
    w.LayoutIfNeeded();
    repaints.clear();
    EXPECT_EQ(ui::RunPendingUiTasks(), 3);  // two repaints and the (already done) layout
    std::vector<UiRect> expected{UiRect(0, 0, 100, 50)};
    EXPECT_EQ(repaints, expected);
}

// The UI thread as the program runs it: a task thread registered as thread 0.
class UiTaskThread : public nbase::FrameworkThread {
public:
    UiTaskThread() : FrameworkThread("ui thread") {}
    ~UiTaskThread() override { Stop(); }

protected:
    void StartUp() override { nbase::TaskThreads::Attach(ui::kUiThreadId); }
    void ShutDown() override { nbase::TaskThreads::Detach(); }
};

TEST_F(ControlsTest, InvalidateFromAWorkerRunsOnTheRegisteredUiThread) {
    UiTaskThread thread;
    ASSERT_TRUE(thread.Start());
    auto& registry = nbase::TaskThreads::GetRegistry();
    std::unique_ptr<ui::Window> w;
    ui::Control* view = nullptr;
    std::vector<std::pair<UiRect, bool>> repaints;  // area, painted on the UI thread
    ASSERT_TRUE(nbase::TaskThreads::Post(ui::kUiThreadId, [&] {
        w = std::make_unique<ui::Window>();
        auto* root = new ui::VBox;
        w->AttachBox(root);
        view = new ui::Control;
        view->SetFixedHeight(40);
        root->Add(view);
        w->Resize(100, 100);
        w->LayoutIfNeeded();
        w->SetInvalidateHandler([&repaints](const UiRect& rc) { repaints.emplace_back(rc, ui::IsUiThread()); });
    }));
    ASSERT_TRUE(registry.WaitForIdle(std::chrono::seconds(2)));
    EXPECT_FALSE(ui::IsUiThread());
    view->Invalidate();
    ASSERT_TRUE(registry.WaitForIdle(std::chrono::seconds(2)));
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].first, UiRect(0, 0, 100, 40));
    EXPECT_TRUE(repaints[0].second);
    ASSERT_TRUE(nbase::TaskThreads::Post(ui::kUiThreadId, [&] { w.reset(); }));
    ASSERT_TRUE(registry.WaitForIdle(std::chrono::seconds(2)));
    thread.Stop();
    EXPECT_EQ(ui::RunPendingUiTasks(), 0);  // nothing went to the fallback queue
}

}  // namespace
