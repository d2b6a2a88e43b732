// Edit boxes with a border of their own, laid out and painted from the real skin: what is typed
// or shown starts a few pixels inside the border, as in every desktop edit box, not against it.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "res_form_test_env.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/client_controls.h"

namespace {

using ui_ext_test::InkColumns;
using ui_ext_test::ResForm;
using ui_ext_test::ResSkinTest;

class EditBoxPaddingTest : public ResSkinTest {
protected:
    // Shows every tab page on the way from the window's root to the control.
    static void ShowPagesOf(ui::Control* control) {
        for (ui::Control* c = control; c && c->GetParent(); c = c->GetParent()) {
            if (auto* tabs = dynamic_cast<ui::TabBox*>(c->GetParent())) tabs->SelectItem(c);
        }
    }
};

TEST_F(EditBoxPaddingTest, TypedTextStartsInsideTheBorder) {
    ui::RegisterClientControls();
    struct Case {
        const wchar_t* layout;  // a window's skin file, or a page filled into a window
        bool page;
        const wchar_t* edit;
    };
    const Case cases[] = {
        {L"login_form.xml", false, L"edit_code"},
        {L"login_form.xml", false, L"edit_password"},
        {L"group_form.xml", false, L"edit_rename"},
        {L"formDeck/page_pay.xml", true, L"label_total"},
        {L"formDeck/group_buying/layout/group_buying_create_order.xml", true, L"gb_rich_buy_number"},
        {L"forgot_form.xml", false, L"rich_account"},
        {L"auth_form.xml", false, L"rich_auth_account"},
        {L"main_form.xml", false, L"rich_main_search"},
        {L"update_form.xml", false, L"rich_content"},  // the release notes, several lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << ": " << c.edit);
        std::unique_ptr<ui::Window> pageWindow;
        ResForm* form = nullptr;
        ui::Window* window = nullptr;
        if (c.page) {
            pageWindow = std::make_unique<ui::Window>();
            auto* area = new ui::Box();
            area->SetBkColor(L"white");  // the purchase area's own background
            auto* page = new ui::VBox();
            ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(page, c.layout));
            ASSERT_TRUE(area->Add(page));
            pageWindow->AttachBox(area);
            pageWindow->Resize(1372, 1400);  // the whole page, no scrolling
            window = pageWindow.get();
        } else {
            form = ui_ext_test::ShowNewForm(new ResForm(L"edit_padding", L"formDeck", c.layout), L"edit_padding");
            ASSERT_NE(form, nullptr);
            window = form;
        }
        auto* edit = dynamic_cast<ui::RichEdit*>(window->FindControl(c.edit));
        ASSERT_NE(edit, nullptr);
        ShowPagesOf(edit);
        edit->SetText(L"888");
        window->LayoutIfNeeded();
        driver->RunUntilIdle();
        const ui::Bitmap shot = ui::RenderWindow(*window);
        const ui::UiRect rc = edit->GetPos();
        const auto [first, last] = InkColumns(shot, rc);
        ASSERT_LE(first, last) << "shows no text";
        EXPECT_GE(first - rc.left, 5) << "the text touches the left border";
        EXPECT_LE(last, rc.right - 3) << "the text runs to the right border";
        const ui_ext_test::InkExtent ink = ui_ext_test::FindInk(shot, rc, 1, 1);
        EXPECT_GE(ink.top - rc.top, 3) << "the text touches the top border";
        if (form) {
            form->Close();
            driver->RunUntilIdle();
        }
    }
}

}  // namespace
