#include <vector>

#include "res_form_test_env.h"

namespace {

using ui_ext_test::ResForm;

class WindowExTest : public ui_ext_test::ResSkinTest {};

TEST_F(WindowExTest, LoadingOverlayIsBuiltOnceAndBlocksTheMouseButNotTheKeyboard) {
    ResForm* form = ResForm::Open(L"overlay");
    ASSERT_TRUE(form);
    int clicks = 0;
    form->FindControl(L"btn_yes")->AttachClick([&](ui::EventArgs*) { return ++clicks, true; });
    // An edit field the user is typing into while the form waits.
    auto* edit = new ui::RichEdit;
    edit->SetName(L"edit");
    edit->SetFixedHeight(24);
    form->GetRoot()->Add(edit);
    ASSERT_TRUE(driver->Type(form, L"edit", L"ab"));

    // Hiding first builds the overlay hidden, as the root box's last child.
    const size_t children = form->GetRoot()->GetCount();
    form->ShowLoading(false);
    ui::Box* overlay = form->GetLoadingBox();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(form->GetRoot()->GetItemAt(form->GetRoot()->GetCount() - 1), overlay);
    ASSERT_TRUE(driver->Click(form, L"btn_yes"));
    EXPECT_EQ(clicks, 1);

    form->ShowLoading(true);
    form->ShowLoading(true);
    EXPECT_EQ(form->GetLoadingBox(), overlay);
    EXPECT_EQ(form->GetRoot()->GetCount(), children + 1);
    EXPECT_TRUE(driver->IsVisible(form, L"loading_text"));
    EXPECT_EQ(driver->Text(form, L"loading_text"), L"加载中...");
    // It covers the whole form and takes the clicks meant for the controls under it.
    EXPECT_EQ(driver->Pos(form, L"loading_text").Intersect(form->GetRoot()->GetPos()), driver->Pos(form, L"loading_text"));
    EXPECT_EQ(overlay->GetPos(), form->GetRoot()->GetPos());
    ASSERT_TRUE(driver->Click(form, L"btn_yes"));
    EXPECT_EQ(clicks, 1);
    // Keys still reach the focused field.
    form->FindControl(L"edit")->SetFocus();
    driver->PressKey(form, ui::VK_BACK);
    ui::SendMessage(form->GetHWND(), ui::WM_CHAR, L'c', 0);
    EXPECT_EQ(driver->Text(form, L"edit"), L"ac");

    form->ShowLoading(false);
    EXPECT_FALSE(driver->IsVisible(form, L"loading_text"));
    ASSERT_TRUE(driver->Click(form, L"btn_yes"));
    EXPECT_EQ(clicks, 2);
}

TEST_F(WindowExTest, EscClosesAFormUnlessTheFormTakesTheKey) {
    ResForm* plain = ResForm::Open(L"plain");
    ResForm* keeper = ResForm::Open(L"keeper");
    ASSERT_TRUE(plain && keeper);
    keeper->keeps_escape = true;
    const ui::HWND plain_hwnd = plain->GetHWND(), keeper_hwnd = keeper->GetHWND();

    driver->PressKey(keeper, ui::VK_ESCAPE);
    EXPECT_TRUE(Alive(keeper_hwnd));
    EXPECT_EQ(driver->FindWindow(L"ResForm", L"keeper"), keeper);

    unsigned code = 99;
    struct CodeSpy : ui::IUIMessageFilter {
        unsigned* out;
        ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool&) override {
            if (msg == ui::WM_CLOSE) *out = static_cast<unsigned>(wparam);
            return 0;
        }
    } spy;
    spy.out = &code;
    plain->AddMessageFilter(&spy);
    driver->PressKey(plain, ui::VK_ESCAPE);
    EXPECT_FALSE(Alive(plain_hwnd));
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(driver->FindWindow(L"ResForm", L"plain"), nullptr);
}

TEST_F(WindowExTest, ADisabledFormIsNotClosedButComesToTheFront) {
    ResForm* form = ResForm::Open(L"owner");
    ResForm* other = ResForm::Open(L"other");
    ASSERT_TRUE(form && other);
    const ui::HWND hwnd = form->GetHWND();
    form->EnableWindow(false);
    ASSERT_EQ(driver->ActiveWindow(), other);

    ui::SendMessage(hwnd, ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
    driver->RunUntilIdle();
    EXPECT_TRUE(Alive(hwnd));
    EXPECT_EQ(driver->ActiveWindow(), form);
    // Neither does Esc close it: a disabled window takes no keys.
    driver->PressKey(form, ui::VK_ESCAPE);
    EXPECT_TRUE(Alive(hwnd));

    form->EnableWindow(true);
    ui::SendMessage(hwnd, ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
    driver->RunUntilIdle();
    EXPECT_FALSE(Alive(hwnd));
}

TEST_F(WindowExTest, AFormThatLosesTheActivationTakesTheFocusFromItsControl) {
    ResForm* form = ResForm::Open(L"first");
    ASSERT_TRUE(form);
    std::vector<int> events;
    ui::Control* yes = form->FindControl(L"btn_yes");
    yes->AttachAllEvents([&](ui::EventArgs* e) {
        if (e->Type == ui::kEventSetFocus || e->Type == ui::kEventKillFocus) events.push_back(e->Type);
        return true;
    });
    yes->SetFocus();
    ResForm* second = ResForm::Open(L"second");
    ASSERT_TRUE(second);
    EXPECT_EQ(form->GetFocus(), nullptr);
    EXPECT_EQ(events, (std::vector<int>{ui::kEventSetFocus, ui::kEventKillFocus}));
}

}  // namespace
