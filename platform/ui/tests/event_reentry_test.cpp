// A handler may destroy the very control whose event it handles (a row rebuilt when its
// check box is unticked, a list refilled when a row is chosen). Each case below lets the
// user act on a control whose handler removes a control from its box in the middle of the
// toolkit's reaction; the window must carry on without touching what is gone. Under
// AddressSanitizer a control touched after it was destroyed ends the test program.

#include <functional>
#include <string>

#include "ui/core/key_state.h"
#include "window_test_env.h"

namespace {

using ui_test::TestForm;

class EventReentryTest;

struct ReentryCase {
    const char* label;
    // The control whose handler for `event` removes `victim` from its box.
    const wchar_t* sender;
    ui::EventType event;
    const wchar_t* victim;
    // What the user did before (the handler is attached afterwards); the window that
    // holds sender and victim, the form unless it opens another one.
    std::function<ui::Window*(EventReentryTest&)> prepare;
    // What the user does now.
    std::function<void(EventReentryTest&, ui::Window*)> act;
};

void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.label; }

class EventReentryTest : public ui_test::WindowTest, public ::testing::WithParamInterface<ReentryCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form = new TestForm(L"ReentryForm", L"ReentryForm", L"reentry_form.xml");
        ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"ReentryForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->ShowWindow();
        driver->RunUntilIdle();
    }
    void TearDown() override {
        ui::ResetKeyStates();
        WindowTest::TearDown();
    }

public:
    using WindowTest::driver;

    void Send(ui::Window* w, ui::UINT msg, ui::UiPoint pt, ui::WPARAM wparam = 0) {
        w->SendMessage(msg, wparam, ui::MakePointParam(static_cast<int>(pt.x), static_cast<int>(pt.y)));
    }
    static ui::UiPoint Centre(const ui::UiRect& r) {
        return ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Key(ui::Window* w, uint32_t vk, uint32_t held = 0) {
        if (held) w->SendMessage(ui::WM_KEYDOWN, held, 0);
        driver->PressKey(w, vk);
        if (held) w->SendMessage(ui::WM_KEYUP, held, 0);
        driver->RunUntilIdle();
    }
    // Opens the combo's list with a click and clicks one of its rows there.
    void ChooseInCombo(const wchar_t* row) {
        ASSERT_TRUE(driver->Click(form, L"combo"));
        auto* combo = dynamic_cast<ui::Combo*>(form->FindControl(L"combo"));
        ASSERT_TRUE(combo && combo->GetDropWindow());
        ASSERT_TRUE(driver->Click(combo->GetDropWindow(), row));
    }

    // A control of the window by name, the rows of its combos' lists included.
    static ui::Control* Find(ui::Window* w, const std::wstring& name) {
        if (ui::Control* c = w->FindControl(name)) return c;
        std::function<ui::Control*(ui::Control*)> in_combos = [&](ui::Control* c) -> ui::Control* {
            if (auto* combo = dynamic_cast<ui::Combo*>(c)) return combo->GetListBox()->FindSubControl(name);
            auto* box = dynamic_cast<ui::Box*>(c);
            for (size_t i = 0; box && i < box->GetCount(); ++i) {
                if (ui::Control* found = in_combos(box->GetItemAt(i))) return found;
            }
            return nullptr;
        };
        return w->GetRoot() ? in_combos(w->GetRoot()) : nullptr;
    }

    TestForm* form = nullptr;
};

ui::Window* OnTheForm(EventReentryTest& t) { return t.form; }

auto ClickOn(const wchar_t* name) {
    return [name](EventReentryTest& t, ui::Window* w) { ASSERT_TRUE(t.driver->Click(w, name)); };
}

auto ClickFirst(const wchar_t* name) {
    return [name](EventReentryTest& t) -> ui::Window* {
        EXPECT_TRUE(t.driver->Click(t.form, name));
        return t.form;
    };
}

const ReentryCase kCases[] = {
    // Ticking and unticking a check box raises select or unselect, then click.
    {"CheckBoxTick", L"chk", ui::kEventSelect, L"chk", OnTheForm, ClickOn(L"chk")},
    {"CheckBoxUntick", L"chk_ticked", ui::kEventUnSelect, L"chk_ticked", OnTheForm, ClickOn(L"chk_ticked")},
    {"CheckBoxBoxTickThroughItsText", L"chk_box", ui::kEventSelect, L"chk_box", OnTheForm, ClickOn(L"chk_box_text")},
    // An option raises its select, then unselects the others of its group.
    {"OptionSelect", L"opt_b", ui::kEventSelect, L"opt_b", OnTheForm, ClickOn(L"opt_b")},
    {"OptionWhoseGroupNeighbourRemovesIt", L"opt_a", ui::kEventUnSelect, L"opt_b", OnTheForm, ClickOn(L"opt_b")},
    {"ButtonClick", L"btn", ui::kEventClick, L"btn", OnTheForm, ClickOn(L"btn")},
    // The combo's list: the chosen row, the row it replaces, and the combo itself.
    {"ComboChoice", L"combo", ui::kEventSelect, L"combo", OnTheForm,
     [](EventReentryTest& t, ui::Window*) { t.ChooseInCombo(L"c1"); }},
    {"ComboChoiceWhoseOldRowRemovesTheCombo", L"c0", ui::kEventUnSelect, L"combo",
     [](EventReentryTest& t) -> ui::Window* {
         t.ChooseInCombo(L"c0");
         return t.form;
     },
     [](EventReentryTest& t, ui::Window*) { t.ChooseInCombo(L"c1"); }},
    {"ComboKeyStepWhoseOldRowRemovesTheCombo", L"c0", ui::kEventUnSelect, L"combo",
     [](EventReentryTest& t) -> ui::Window* {
         t.ChooseInCombo(L"c0");
         return t.form;
     },
     [](EventReentryTest& t, ui::Window* w) { t.Key(w, ui::VK_DOWN); }},
    // List rows select through their list, which then scrolls to the row and focuses it.
    {"ListRowSelect", L"r1", ui::kEventSelect, L"r1", OnTheForm, ClickOn(L"r1")},
    {"ListRowWhoseOldRowRemovesTheList", L"r0", ui::kEventUnSelect, L"list", ClickFirst(L"r0"), ClickOn(L"r1")},
    {"ListRowEnter", L"r1", ui::kEventReturn, L"r1", ClickFirst(L"r1"),
     [](EventReentryTest& t, ui::Window* w) { t.Key(w, ui::VK_RETURN); }},
    {"MultiListCtrlClickUnselectRemovesTheList", L"m0", ui::kEventUnSelect, L"multi", ClickFirst(L"m0"),
     [](EventReentryTest& t, ui::Window* w) {
         const ui::UiPoint pt = t.Centre(w->FindControl(L"m0")->GetPos());
         t.Send(w, ui::WM_MOUSEMOVE, pt);
         t.Send(w, ui::WM_LBUTTONDOWN, pt, ui::MK_LBUTTON | ui::MK_CONTROL);
         t.Send(w, ui::WM_LBUTTONUP, pt, ui::MK_CONTROL);
         t.driver->RunUntilIdle();
     }},
    {"MultiListSelectAll", L"multi", ui::kEventSelect, L"multi", ClickFirst(L"m0"),
     [](EventReentryTest& t, ui::Window* w) { t.Key(w, ui::VK_KEY_A, ui::VK_CONTROL); }},
    // A band dragged from the list's empty part over an item that selects itself.
    {"ListBandOverAnItemRemovesTheList", L"t0", ui::kEventSelect, L"ticks", OnTheForm,
     [](EventReentryTest& t, ui::Window* w) {
         const ui::UiRect list = w->FindControl(L"ticks")->GetPos();
         const ui::UiPoint empty{list.left + 10, list.bottom - 5};
         const ui::UiPoint on_item = t.Centre(w->FindControl(L"t0")->GetPos());
         t.Send(w, ui::WM_MOUSEMOVE, empty);
         t.Send(w, ui::WM_LBUTTONDOWN, empty, ui::MK_LBUTTON);
         t.Send(w, ui::WM_MOUSEMOVE, on_item, ui::MK_LBUTTON);
         t.Send(w, ui::WM_LBUTTONUP, on_item);
         t.driver->RunUntilIdle();
     }},
    {"TreeNodeSelect", L"n1", ui::kEventSelect, L"n1", OnTheForm, ClickOn(L"n1")},
    // A node's fold box collapses it (as a program wires it), hiding its selected child:
    // the child's unselect handler removes the node.
    {"TreeNodeCollapseHidingTheSelectedChild", L"g1", ui::kEventUnSelect, L"g",
     [](EventReentryTest& t) -> ui::Window* {
         auto* node = dynamic_cast<ui::TreeNode*>(t.form->FindControl(L"g"));
         EXPECT_NE(node, nullptr);
         t.form->FindControl(L"g_fold")->AttachUnSelect([node](ui::EventArgs*) {
             node->SetExpand(false, true);
             return true;
         });
         EXPECT_TRUE(t.driver->Click(t.form, L"g1"));
         return t.form;
     },
     ClickOn(L"g_fold")},
    // Tab moves the focus into a scrolling box's hidden part, which scrolls into view.
    {"TabIntoTheHiddenPartOfAScrollingBox", L"scroll_box", ui::kEventScrollChange, L"scroll_box", ClickFirst(L"s1"),
     [](EventReentryTest& t, ui::Window* w) { t.Key(w, ui::VK_TAB); }},
    // Edits raise their change and return events from typing.
    {"EditTextChange", L"edit", ui::kEventTextChange, L"edit", OnTheForm,
     [](EventReentryTest& t, ui::Window* w) { ASSERT_TRUE(t.driver->Type(w, L"edit", L"x")); }},
    {"EditReturn", L"edit", ui::kEventReturn, L"edit", ClickFirst(L"edit"),
     [](EventReentryTest& t, ui::Window* w) { t.Key(w, ui::VK_RETURN); }},
    // Scroll bars: a bar of its own, a list's bar and the wheel over the list.
    {"ScrollBarButton", L"bar", ui::kEventScrollChange, L"bar", OnTheForm,
     [](EventReentryTest& t, ui::Window* w) {
         auto* bar = dynamic_cast<ui::ScrollBar*>(w->FindControl(L"bar"));
         ASSERT_NE(bar, nullptr);
         t.driver->ClickAt(w, t.Centre(bar->GetButton2Rect()));
     }},
    {"ListScrollBarTrack", L"list", ui::kEventScrollChange, L"list", OnTheForm,
     [](EventReentryTest& t, ui::Window* w) {
         auto* list = dynamic_cast<ui::ListBox*>(w->FindControl(L"list"));
         ASSERT_TRUE(list && list->GetVScrollBar() && list->GetVScrollBar()->IsVisible());
         const ui::UiRect bar = list->GetVScrollBar()->GetPos();
         t.driver->ClickAt(w, ui::UiPoint{(bar.left + bar.right) / 2, bar.bottom - 2});
     }},
    {"ListWheel", L"list", ui::kEventScrollChange, L"list", OnTheForm,
     [](EventReentryTest& t, ui::Window* w) { ASSERT_TRUE(t.driver->Scroll(w, L"list", -1)); }},
    // A menu entry selects through the menu's list.
    {"MenuItemSelect", L"menu_rename", ui::kEventSelect, L"menu_rename",
     [](EventReentryTest& t) -> ui::Window* {
         auto* menu = new nim_comp::CMenuWnd(t.form->GetHWND());
         EXPECT_TRUE(menu->Init(L"test_menu.xml", L"menu", {300, 200}));
         menu->Show();
         t.driver->RunUntilIdle();
         return menu;
     },
     [](EventReentryTest& t, ui::Window*) { ASSERT_TRUE(t.driver->ChooseMenuItem(L"menu_rename")); }},
};

TEST_P(EventReentryTest, TheWindowCarriesOnWhenAHandlerRemovesAControl) {
    const ReentryCase& c = GetParam();
    ui::Window* where = c.prepare(*this);
    ASSERT_NE(where, nullptr);
    const ui::HWND hwnd = where->GetHWND();
    ui::Control* sender = Find(where, c.sender);
    ASSERT_NE(sender, nullptr);
    ASSERT_NE(Find(where, c.victim), nullptr);
    int removed = 0;
    const std::wstring victim = c.victim;
    sender->AttachEvent(c.event, [&removed, where, victim](ui::EventArgs*) {
        ui::Control* v = Find(where, victim);
        if (v && v->GetParent() && v->GetParent()->Remove(v)) ++removed;
        return true;
    });

    c.act(*this, where);
    driver->RunUntilIdle();

    EXPECT_EQ(removed, 1);
    if (ui::IsWindow(hwnd)) {
        EXPECT_EQ(Find(where, c.victim), nullptr);
    }
    // The form still takes the user's clicks.
    int probes = 0;
    form->FindControl(L"btn_probe")->AttachClick([&probes](ui::EventArgs*) { return ++probes, true; });
    ASSERT_TRUE(driver->Click(form, L"btn_probe"));
    EXPECT_EQ(probes, 1);
}

INSTANTIATE_TEST_SUITE_P(Controls, EventReentryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReentryCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
