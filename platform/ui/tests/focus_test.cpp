#include <gtest/gtest.h>

#include "render_test_util.h"
#include "ui/core/key_state.h"
#include "ui/render/window_renderer.h"
#include "window_test_env.h"

namespace {

using ui_test::TestForm;

class FocusTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form = new TestForm(L"FocusForm", L"FocusForm", L"edit_form.xml");
        ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"FocusForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->ShowWindow();
        driver->RunUntilIdle();
    }
    void TearDown() override {
        ui::ResetKeyStates();
        WindowTest::TearDown();
    }
    void Tab(bool back = false) {
        if (back) ui::SendMessage(form->GetHWND(), ui::WM_KEYDOWN, ui::VK_SHIFT, 0);
        driver->PressKey(form, ui::VK_TAB);
        ui::SendMessage(form->GetHWND(), ui::WM_CHAR, L'\t', 0);  // the character that follows the key
        if (back) ui::SendMessage(form->GetHWND(), ui::WM_KEYUP, ui::VK_SHIFT, 0);
        driver->RunUntilIdle();
    }
    std::wstring Focused() const { return form->GetFocus() ? form->GetFocus()->GetName() : L"(none)"; }
    TestForm* form = nullptr;
};

TEST_F(FocusTest, TabWalksTheFocusableControlsInLayoutOrder) {
    std::vector<std::wstring> log;
    for (const wchar_t* name : {L"edit_plain", L"edit_number"}) {
        ui::Control* c = form->FindControl(name);
        c->AttachEvent(ui::kEventSetFocus, [&log, c](ui::EventArgs*) { return log.push_back(c->GetName() + L":set"), true; });
        c->AttachEvent(ui::kEventKillFocus, [&log, c](ui::EventArgs*) { return log.push_back(c->GetName() + L":kill"), true; });
    }
    // Hidden, disabled, "nofocus" controls and labels are passed over; a field that wants
    // Tab keeps it as a character.
    std::vector<std::wstring> seen;
    for (int i = 0; i < 7; ++i) {
        Tab();
        seen.push_back(Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"edit_plain", L"edit_number", L"edit_short", L"edit_pass", L"edit_ro",
                                               L"edit_multi", L"edit_tab"}));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"edit_plain:set", L"edit_plain:kill", L"edit_number:set", L"edit_number:kill"}));
    Tab();
    EXPECT_EQ(Focused(), L"edit_tab");
    EXPECT_EQ(driver->Text(form, L"edit_tab"), L"\t");

    seen.clear();
    form->FindControl(L"btn_ok")->SetFocus();
    for (int i = 0; i < 9; ++i) {
        Tab();
        seen.push_back(Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"combo", L"btn_after", L"s0", L"s1", L"s2", L"s3", L"s4", L"edit_plain",
                                               L"edit_number"}));
    // Shift+Tab goes back, round the end.
    Tab(true);
    Tab(true);
    EXPECT_EQ(Focused(), L"s4");
    // Ctrl+Tab is not navigation.
    ui::SendMessage(form->GetHWND(), ui::WM_KEYDOWN, ui::VK_CONTROL, 0);
    driver->PressKey(form, ui::VK_TAB);
    ui::SendMessage(form->GetHWND(), ui::WM_KEYUP, ui::VK_CONTROL, 0);
    EXPECT_EQ(Focused(), L"s4");
    // A control that takes Tab for itself (a shortcut capture field, say) gets it as a key
    // while it holds the focus.
    struct KeyCatcher : ui::Label {
        bool TakesTab() const override { return true; }
        void HandleEvent(ui::EventArgs& e) override {
            if (e.Type == ui::kEventKeyDown) keys.push_back(static_cast<uint32_t>(e.wParam));
        }
        std::vector<uint32_t> keys;
    };
    auto* catcher = new KeyCatcher;
    static_cast<ui::Box*>(form->FindControl(L"scroll_box"))->Add(catcher);
    catcher->SetFocus();
    Tab();
    Tab(true);
    EXPECT_EQ(form->GetFocus(), catcher);
    EXPECT_EQ(catcher->keys, (std::vector<uint32_t>{ui::VK_TAB, ui::VK_SHIFT, ui::VK_TAB}));
    // A control that becomes unusable drops out of the order.
    form->FindControl(L"edit_number")->SetEnabled(false);
    form->FindControl(L"edit_plain")->SetFocus();
    Tab();
    EXPECT_EQ(Focused(), L"edit_short");
}

TEST_F(FocusTest, FocusFromTheKeyboardSelectsTextAndScrollsIntoView) {
    form->FindControl(L"edit_pass")->SetFocus();
    Tab();
    ASSERT_EQ(Focused(), L"edit_ro");
    auto* ro = dynamic_cast<ui::RichEdit*>(form->FindControl(L"edit_ro"));
    EXPECT_EQ(ro->GetSelText(), L"fixed text");

    auto* box = dynamic_cast<ui::ScrollableBox*>(form->FindControl(L"scroll_box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetScrollPos().cy, 0);
    form->FindControl(L"edit_plain")->SetFocus();
    Tab(true);  // round to the last button of the scrolled box
    ASSERT_EQ(Focused(), L"s4");
    const ui::UiRect view = box->GetViewRect(), s4 = form->FindControl(L"s4")->GetPos();
    EXPECT_GT(box->GetScrollPos().cy, 0);
    EXPECT_GE(s4.top, view.top);
    EXPECT_LE(s4.bottom, view.bottom);
    Tab();
    EXPECT_EQ(Focused(), L"edit_plain");
    // From no focus at all Tab starts at the first control, Shift+Tab at the last.
    form->KillFocus();
    Tab(true);
    EXPECT_EQ(Focused(), L"s4");
}

TEST_F(FocusTest, TheFocusedLookIsPainted) {
    ui::WindowRenderer renderer(*form);
    ui::Control* edit = form->FindControl(L"edit_tab");
    const ui::UiRect rc = edit->GetPos();
    // Away from the caret, which sits at the left.
    const int x = static_cast<int>(rc.right) - 10, y = static_cast<int>(rc.top + rc.bottom) / 2;
    renderer.Render();
    const uint32_t unfocused = renderer.GetBitmap().GetPixel(x, y);
    edit->SetFocus();
    renderer.Render();
    const uint32_t focused = renderer.GetBitmap().GetPixel(x, y);
    EXPECT_NE(focused, unfocused);
    form->FindControl(L"btn_ok")->SetFocus();
    renderer.Render();
    EXPECT_EQ(renderer.GetBitmap().GetPixel(x, y), unfocused);
}

}  // namespace
