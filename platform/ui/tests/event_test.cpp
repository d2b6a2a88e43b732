#include "window_test_env.h"

namespace {

using ui_test::TestForm;

class EventTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        ui_test::WindowTest::SetUp();
        form = TestForm::Open(L"InputForm", L"InputForm");
        ASSERT_NE(form, nullptr);
    }
    // Records the events of the given kinds raised on a control, as "name:type".
    void Record(const std::wstring& name, std::initializer_list<ui::EventType> types) {
        ui::Control* c = form->FindControl(name);
        ASSERT_NE(c, nullptr) << std::string(name.begin(), name.end());
        for (ui::EventType t : types) {
            c->AttachEvent(t, [this, name](ui::EventArgs* e) {
                log.push_back(name + L":" + std::to_wstring(e->Type));
                return true;
            });
        }
    }
    TestForm* form = nullptr;
    std::vector<std::wstring> log;
};

TEST_F(EventTest, ButtonsClickOnReleaseOverThemAndStatesFollowTheMouse) {
    Record(L"btn_child", {ui::kEventClick, ui::kEventMouseEnter, ui::kEventMouseLeave});
    ui::Control* btn = form->FindControl(L"btn_child");
    ASSERT_TRUE(driver->Hover(form, L"btn_child"));
    EXPECT_EQ(btn->GetState(), ui::kControlStateHot);
    ASSERT_TRUE(driver->Click(form, L"btn_child"));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"btn_child:15", L"btn_child:43"}));
    EXPECT_EQ(btn->GetState(), ui::kControlStateHot);
    // Pressed on the button, released elsewhere: no click.
    log.clear();
    const ui::UiRect r = btn->GetPos();
    const int x = static_cast<int>(r.left + 5), y = static_cast<int>(r.top + 5);
    form->SendMessage(ui::WM_LBUTTONDOWN, 0, ui::MakePointParam(x, y));
    EXPECT_EQ(btn->GetState(), ui::kControlStatePushed);
    form->SendMessage(ui::WM_LBUTTONUP, 0, ui::MakePointParam(x, y + 200));
    EXPECT_TRUE(log.empty());
    form->SendMessage(ui::WM_MOUSEMOVE, 0, ui::MakePointParam(x, y + 200));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"btn_child:16"}));
    EXPECT_EQ(btn->GetState(), ui::kControlStateNormal);
    // A disabled button takes no click.
    Record(L"btn_disabled", {ui::kEventClick});
    log.clear();
    driver->Click(form, L"btn_disabled");
    EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, RoutingThroughParentsOverlaysAndTopmostChildren) {
    // A label inside a list row: the click goes on to the row, which selects itself.
    Record(L"list", {ui::kEventSelect});
    ASSERT_TRUE(driver->Click(form, L"row0_label"));
    EXPECT_TRUE(driver->IsSelected(form, L"row0"));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"list:44"}));

    // A control that does not take the mouse is transparent to it.
    ui::Control* plain = form->FindControl(L"plain");
    EXPECT_NE(form->FindControlAt({plain->GetPos().left + 1, plain->GetPos().top + 1}), plain);

    // The floating overlay (mousechild false) lies above the button and swallows clicks.
    int under = 0, inside = 0;
    form->FindControl(L"btn_under")->AttachClick([&](ui::EventArgs*) { return ++under, true; });
    form->FindControl(L"btn_in_overlay")->AttachClick([&](ui::EventArgs*) { return ++inside, true; });
    ASSERT_TRUE(driver->Click(form, L"btn_under"));
    EXPECT_EQ(under, 1);
    form->FindControl(L"overlay")->SetVisible(true);
    ASSERT_TRUE(driver->Click(form, L"btn_under"));
    ASSERT_TRUE(driver->Click(form, L"btn_in_overlay"));
    EXPECT_EQ(under, 1);
    EXPECT_EQ(inside, 0);
}

TEST_F(EventTest, DoubleClickContextMenuAndWheel) {
    Record(L"row1", {ui::kEventMouseDoubleClick});
    ASSERT_TRUE(driver->DoubleClick(form, L"row1"));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"row1:22"}));

    // The context menu of a right click goes to the nearest control that takes it.
    log.clear();
    Record(L"row0", {ui::kEventMouseMenu});
    Record(L"row0_label", {ui::kEventMouseRightButtonUp});
    ASSERT_TRUE(driver->RightClick(form, L"row0_label"));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"row0_label:21", L"row0:23"}));
    log.clear();
    ASSERT_TRUE(driver->RightClick(form, L"row1"));
    EXPECT_TRUE(log.empty());

    // The wheel over a row scrolls its list: five rows of 30 in 60 pixels.
    auto* list = dynamic_cast<ui::ListBox*>(form->FindControl(L"list"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver->Scroll(form, L"row0", -1));
    EXPECT_EQ(list->GetScrollPos().cy, 30);
    ASSERT_TRUE(driver->Scroll(form, L"list", -5));
    EXPECT_EQ(list->GetScrollPos().cy, 90);
    ASSERT_TRUE(driver->SelectItem(form, L"list", 0));
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    EXPECT_EQ(list->GetCurSel(), 0);
}

TEST_F(EventTest, KeyboardFocusTypingAndReturn) {
    Record(L"edit_code", {ui::kEventSetFocus, ui::kEventKillFocus, ui::kEventReturn});
    Record(L"edit_text", {ui::kEventSetFocus});
    int changes = 0;
    form->FindControl(L"edit_code")->AttachEvent(ui::kEventTextChange, [&](ui::EventArgs*) { return ++changes, true; });

    ASSERT_TRUE(driver->Type(form, L"edit_code", L"12ab3456789"));
    EXPECT_EQ(form->GetFocus(), form->FindControl(L"edit_code"));
    // Digits only, at most six.
    EXPECT_EQ(driver->Text(form, L"edit_code"), L"123456");
    EXPECT_EQ(changes, 6);
    driver->PressKey(form, ui::VK_BACK);
    EXPECT_EQ(driver->Text(form, L"edit_code"), L"12345");
    driver->PressKey(form, ui::VK_RETURN);
    ASSERT_TRUE(driver->Type(form, L"edit_text", L"云手机"));
    EXPECT_EQ(driver->Text(form, L"edit_text"), L"云手机");
    EXPECT_EQ(log, (std::vector<std::wstring>{L"edit_code:36", L"edit_code:47", L"edit_code:37", L"edit_text:36"}));

    // Keys go to the focused control only; focus is per window (and a form that loses
    // the activation takes the focus from its control).
    TestForm* other = TestForm::Open(L"Other", L"Other");
    ASSERT_TRUE(driver->Type(other, L"edit_text", L"x"));
    EXPECT_EQ(form->GetFocus(), nullptr);
    EXPECT_EQ(driver->Text(form, L"edit_text"), L"云手机");
    EXPECT_EQ(driver->Text(other, L"edit_text"), L"x");

    // A focused button clicks on Enter.
    int clicks = 0;
    form->FindControl(L"btn_child")->AttachClick([&](ui::EventArgs*) { return ++clicks, true; });
    form->FindControl(L"btn_child")->SetFocus();
    driver->PressKey(form, ui::VK_RETURN);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, AreaFocusMovesOnPressesExceptFromNoAreaFocusControls) {
    Record(L"area_a", {ui::kEventAreaFocus, ui::kEventAreaKillFocus});
    Record(L"area_b", {ui::kEventAreaFocus, ui::kEventAreaKillFocus});
    ASSERT_TRUE(driver->Click(form, L"label_a"));
    EXPECT_EQ(form->GetAreaFocus(), form->FindControl(L"area_a"));
    // A press on a "noareafocus" control leaves the area focus where it is.
    ASSERT_TRUE(driver->Click(form, L"btn_b"));
    EXPECT_EQ(form->GetAreaFocus(), form->FindControl(L"area_a"));
    ASSERT_TRUE(driver->Click(form, L"area_b"));
    // A press outside any area-focus control takes it away.
    ASSERT_TRUE(driver->Click(form, L"btn_child"));
    EXPECT_EQ(form->GetAreaFocus(), nullptr);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"area_a:38", L"area_a:39", L"area_b:38", L"area_b:39"}));
}

TEST_F(EventTest, WeaklyBoundHandlersOfAGoneOwnerLetTheEventPass) {
    int weak_runs = 0, later_runs = 0;
    {
        nbase::SupportWeakCallback owner;
        form->FindControl(L"btn_child")->AttachClick(owner.ToWeakCallback([&](ui::EventArgs*) {
            ++weak_runs;
            return true;
        }));
        form->FindControl(L"btn_child")->AttachClick([&](ui::EventArgs*) { return ++later_runs, true; });
        ASSERT_TRUE(driver->Click(form, L"btn_child"));
    }
    ASSERT_TRUE(driver->Click(form, L"btn_child"));
    EXPECT_EQ(weak_runs, 1);
    EXPECT_EQ(later_runs, 2);
}

TEST_F(EventTest, CheckBoxesAndCombos) {
    ASSERT_TRUE(driver->Click(form, L"chk"));
    EXPECT_TRUE(driver->IsSelected(form, L"chk"));
    ASSERT_TRUE(driver->Click(form, L"chk"));
    EXPECT_FALSE(driver->IsSelected(form, L"chk"));

    std::vector<std::pair<int, int>> selects;
    form->FindControl(L"combo")->AttachSelect([&](ui::EventArgs* e) {
        selects.emplace_back(static_cast<int>(e->wParam), static_cast<int>(e->lParam));
        return true;
    });
    ASSERT_TRUE(driver->SelectComboItem(form, L"combo", 2));
    EXPECT_EQ(driver->Text(form, L"combo"), L"维护");
    EXPECT_FALSE(dynamic_cast<ui::Combo*>(form->FindControl(L"combo"))->IsDropped());
    ASSERT_TRUE(driver->SelectComboItem(form, L"combo", 0));
    EXPECT_EQ(selects, (std::vector<std::pair<int, int>>{{2, -1}, {0, 2}}));
    EXPECT_FALSE(driver->SelectComboItem(form, L"combo", 3));
}

}  // namespace
