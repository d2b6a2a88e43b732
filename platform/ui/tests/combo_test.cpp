#include <gtest/gtest.h>

#include "render_test_util.h"
#include "ui/core/key_state.h"
#include "ui/render/window_renderer.h"
#include "window_test_env.h"

namespace {

using ui_test::TestForm;

class ComboTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form = new TestForm(L"ComboForm", L"ComboForm", L"edit_form.xml");
        ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"ComboForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->ShowWindow();
        driver->RunUntilIdle();
        combo = dynamic_cast<ui::Combo*>(form->FindControl(L"combo"));
        ASSERT_NE(combo, nullptr);
        combo->AttachSelect([this](ui::EventArgs* e) {
            selects.emplace_back(static_cast<int>(e->wParam), static_cast<int>(e->lParam));
            return true;
        });
    }
    void TearDown() override {
        ui::ResetKeyStates();
        WindowTest::TearDown();
    }
    // Opens the list with a click on the combo; the pop-up that shows it.
    ui::Window* Open() {
        EXPECT_TRUE(driver->Click(form, L"combo"));
        EXPECT_TRUE(combo->IsDropped());
        return combo->GetDropWindow();
    }
    // The pop-up is gone once the UI has run.
    bool DropWindowGone(ui::HWND h) {
        driver->RunUntilIdle();
        return !ui::IsWindow(h) && !combo->IsDropped() && combo->GetDropWindow() == nullptr;
    }
    TestForm* form = nullptr;
    ui::Combo* combo = nullptr;
    std::vector<std::pair<int, int>> selects;
};

TEST_F(ComboTest, TheListDropsDownInAPopUpAndAChoiceSelectsAndCloses) {
    ui::Window* drop = Open();
    ASSERT_NE(drop, nullptr);
    const ui::HWND h = drop->GetHWND();
    // A separate window below the combo, as wide as it, no higher than "dropboxsize"; the
    // form keeps the activation and the combo the keyboard focus.
    EXPECT_TRUE(drop->IsWindowVisible());
    EXPECT_NE(h, form->GetHWND());
    const ui::UiRect c = combo->GetPos();
    const ui::UiPoint below = form->ClientToScreen(ui::UiPoint{c.left, c.bottom});
    EXPECT_EQ(drop->GetWindowRect(), ui::UiRect(below.x, below.y, below.x + c.GetWidth(), below.y + 65));
    EXPECT_EQ(driver->ActiveWindow(), form);
    EXPECT_EQ(form->GetFocus(), combo);
    EXPECT_TRUE(driver->IsVisible(drop, L"c0"));
    EXPECT_EQ(driver->Text(drop, L"c1"), L"安卓12");
    // The pop-up paints a framed white list with the rows' texts.
    {
        const ui::Bitmap shot = ui::RenderWindow(*drop);
        ASSERT_EQ(shot.GetWidth(), static_cast<int>(c.GetWidth()));
        EXPECT_TRUE(ui_test::ColorNear(shot, 0, 30, 0xFFA0A0A0));
        EXPECT_TRUE(ui_test::ColorNear(shot, shot.GetWidth() - 10, 10, 0xFFFFFFFF));
        for (int row = 0; row < 3; ++row) {
            EXPECT_GT(ui_test::CountPixels(shot, 1, 1 + row * 20, shot.GetWidth() - 1, 1 + (row + 1) * 20, ui_test::IsDark), 5)
                << "row " << row;
        }
    }
    // Five rows do not fit: the list scrolls inside the pop-up.
    EXPECT_GT(combo->GetListBox()->GetScrollRange().cy, 0);
    ASSERT_TRUE(driver->Scroll(drop, L"c1", -1));
    EXPECT_GT(combo->GetListBox()->GetScrollPos().cy, 0);

    int row_unselects = 0;
    combo->GetRowAt(2)->AttachEvent(ui::kEventUnSelect, [&](ui::EventArgs*) { return ++row_unselects, true; });
    ASSERT_TRUE(driver->Click(drop, L"c2"));
    EXPECT_EQ(row_unselects, 0);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), L"安卓10");
    EXPECT_EQ(selects, (std::vector<std::pair<int, int>>{{2, -1}}));
    EXPECT_TRUE(DropWindowGone(h));
    EXPECT_EQ(form->GetFocus(), combo);

    // Opening again shows the chosen row; a click on the combo closes without a choice.
    drop = Open();
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(combo->GetRowAt(2)->IsSelected());
    const ui::HWND again = drop->GetHWND();
    ASSERT_TRUE(driver->Click(form, L"combo"));
    EXPECT_TRUE(DropWindowGone(again));
    EXPECT_EQ(selects.size(), 1u);

    // Without room below on the screen the list opens above the combo.
    const ui::UiRect work = ui::Screen::GetPrimaryMonitor().work;
    const double combo_bottom = form->ClientToScreen(ui::UiPoint{0, c.bottom}).y;
    form->MoveWindow(static_cast<int>(form->GetWindowRect().left),
                     static_cast<int>(form->GetWindowRect().top + work.bottom - 20 - combo_bottom));
    drop = Open();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetWindowRect().bottom, form->ClientToScreen(ui::UiPoint{c.left, c.top}).y);
}

TEST_F(ComboTest, EscapeFocusLossAndClicksOutsideClose) {
    // Esc.
    ui::HWND h = Open()->GetHWND();
    driver->PressKey(form, ui::VK_ESCAPE);
    EXPECT_TRUE(DropWindowGone(h));
    // The focus goes to another control.
    h = Open()->GetHWND();
    ASSERT_TRUE(driver->Click(form, L"btn_after"));
    EXPECT_TRUE(DropWindowGone(h));
    // A click outside on something that takes no focus.
    combo->SetFocus();
    h = Open()->GetHWND();
    ASSERT_TRUE(driver->Click(form, L"btn_nofocus"));
    EXPECT_EQ(form->GetFocus(), combo);
    EXPECT_TRUE(DropWindowGone(h));
    // The form loses the activation to another window.
    h = Open()->GetHWND();
    TestForm* other = TestForm::Open(L"Other", L"Other");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(DropWindowGone(h));
    EXPECT_TRUE(selects.empty());
    // The form goes away while the list is open: everything is released (ASan watches).
    form->ActivateWindow();
    h = Open()->GetHWND();
    form->Close();
    driver->RunUntilIdle();
    EXPECT_FALSE(ui::IsWindow(h));
}

// The pop-up forgets every control of the list it gives back, not just the rows: a bar
// under the pointer when the list closes may be gone with its combo before the pop-up
// hears of the pointer again.
TEST_F(ComboTest, ThePopUpKeepsNoControlOfAListItGaveBack) {
    combo->GetListBox()->EnableScrollBar(true, false);
    ui::Window* drop = Open();
    ASSERT_NE(drop, nullptr);
    const ui::HWND h = drop->GetHWND();
    ui::ScrollBar* bar = combo->GetListBox()->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    const ui::UiRect r = bar->GetPos();
    ui::SendMessage(h, ui::WM_MOUSEMOVE, 0,
                    ui::MakePointParam(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)));
    ASSERT_EQ(drop->GetHoverControl(), bar);
    combo->SetDropped(false);
    EXPECT_EQ(drop->GetHoverControl(), nullptr);
    ASSERT_TRUE(combo->GetParent()->Remove(combo));
    combo = nullptr;
    // The hidden pop-up still takes the pointer's leaving before it goes.
    ui::SendMessage(h, ui::WM_MOUSELEAVE, 0, 0);
    driver->RunUntilIdle();
    EXPECT_FALSE(ui::IsWindow(h));
}

// A combo taken out of its window closes its list; put back, one click opens it again.
TEST_F(ComboTest, AComboMovedOutOfItsWindowClosesItsList) {
    const ui::HWND h = Open()->GetHWND();
    ui::Box* parent = combo->GetParent();
    ASSERT_TRUE(parent->Detach(combo));
    EXPECT_TRUE(DropWindowGone(h));
    ASSERT_TRUE(parent->AddAt(combo, 0));
    driver->RunUntilIdle();
    ASSERT_NE(Open(), nullptr);
}

// A row's own click handler may remove the row; the click then selects nothing.
TEST_F(ComboTest, ARowRemovedByItsClickHandlerIsNotSelected) {
    ui::Window* drop = Open();
    ASSERT_NE(drop, nullptr);
    combo->GetRowAt(2)->AttachClick([this](ui::EventArgs*) { return combo->RemoveAt(2), true; });
    ASSERT_TRUE(driver->Click(drop, L"c2"));
    driver->RunUntilIdle();
    EXPECT_EQ(combo->GetListBox()->GetCount(), 4u);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_TRUE(selects.empty());
}

TEST_F(ComboTest, KeysStepThroughTheRows) {
    combo->SetFocus();
    combo->GetRowAt(1)->SetEnabled(false);
    driver->PressKey(form, ui::VK_DOWN);
    driver->PressKey(form, ui::VK_DOWN);  // the disabled row is passed over
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_FALSE(combo->IsDropped());
    // Open (Alt+Down), step with the list open, close with Enter.
    ui::SendMessage(form->GetHWND(), ui::WM_SYSKEYDOWN, ui::VK_MENU, 0);
    driver->PressKey(form, ui::VK_DOWN);
    ui::SendMessage(form->GetHWND(), ui::WM_SYSKEYUP, ui::VK_MENU, 0);
    ASSERT_TRUE(combo->IsDropped());
    const ui::HWND h = combo->GetDropWindow()->GetHWND();
    driver->PressKey(form, ui::VK_DOWN);
    EXPECT_TRUE(combo->IsDropped());
    EXPECT_EQ(combo->GetDropWindow()->GetHWND(), h);
    driver->PressKey(form, ui::VK_DOWN);
    driver->PressKey(form, ui::VK_DOWN);  // already the last row
    EXPECT_EQ(combo->GetCurSel(), 4);
    driver->PressKey(form, ui::VK_UP);
    driver->PressKey(form, ui::VK_RETURN);
    EXPECT_TRUE(DropWindowGone(h));
    EXPECT_EQ(combo->GetText(), L"安卓8");
    EXPECT_EQ(selects, (std::vector<std::pair<int, int>>{{0, -1}, {2, 0}, {3, 2}, {4, 3}, {3, 4}}));
    // Hiding or disabling the combo closes its list; a disabled combo does not open.
    combo->SetDropped(true);
    ASSERT_TRUE(combo->IsDropped());
    const ui::HWND hidden = combo->GetDropWindow()->GetHWND();
    combo->SetVisible(false);
    EXPECT_TRUE(DropWindowGone(hidden));
    combo->SetVisible(true);
    combo->SetDropped(true);
    ASSERT_TRUE(combo->IsDropped());
    const ui::HWND disabled = combo->GetDropWindow()->GetHWND();
    combo->SetEnabled(false);
    EXPECT_TRUE(DropWindowGone(disabled));
    EXPECT_FALSE(driver->Click(form, L"combo") && combo->IsDropped());
    combo->SetDropped(true);
    EXPECT_FALSE(combo->IsDropped());
}

}  // namespace
