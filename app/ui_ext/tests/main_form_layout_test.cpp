// The main window as the user sees it, laid out and painted from the real skin: the side bar's
// and the purchase area's entries fill their column with their words in its middle rather than
// against its left edge; the message centre's titles likewise; the renewal page's package tiles
// stay inside the page.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "res_form_test_env.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/client_controls.h"

namespace {

using ui_ext_test::InkColumns;
using ui_ext_test::ResForm;
using ui_ext_test::ResSkinTest;

class MainFormLayoutTest : public ResSkinTest {
protected:
    void SetUp() override {
        ResSkinTest::SetUp();
        ui::RegisterClientControls();
        form = ui_ext_test::ShowNewForm(new ResForm(L"nav_columns", L"formDeck", L"main_form.xml"), L"nav_columns");
        ASSERT_NE(form, nullptr);
        form->Resize(1280, 800);
        driver->RunUntilIdle();
    }
    void TearDown() override {
        if (form && Alive(form->GetHWND())) form->Close();
        driver->RunUntilIdle();
        ResSkinTest::TearDown();
    }

    ResForm* form = nullptr;
};

TEST_F(MainFormLayoutTest, EntriesFillTheirColumnWithTheirWordsInItsMiddle) {
    struct Column {
        const wchar_t* box;
        int page;  // the main tab box's page that shows the column
        std::vector<const wchar_t*> entries;
    };
    const Column columns[] = {
        {L"side_bar",
         0,
         {L"option_device", L"option_pay", L"option_active", L"option_redemption_code", L"option_chat"}},
        {L"box_pay_column",
         1,
         {L"option_order_experience", L"option_order_new", L"option_order_renew", L"option_order_list"}},
    };
    for (const Column& column : columns) {
        dynamic_cast<ui::TabBox*>(driver->Find(form, L"tabbox_main"))->SelectItem(column.page);
        driver->RunUntilIdle();
        const ui::Bitmap shot = ui::RenderWindow(*form);
        auto* box = dynamic_cast<ui::Box*>(driver->Find(form, column.box));
        ASSERT_NE(box, nullptr);
        const ui::UiRect inner = box->GetPos();
        const double middle = (inner.left + inner.right) / 2.0;
        for (const wchar_t* name : column.entries) {
            SCOPED_TRACE(testing::Message() << column.box << ": " << name);
            ui::Control* entry = driver->Find(form, name);
            ASSERT_NE(entry, nullptr);
            const ui::UiRect rc = entry->GetPos();
            EXPECT_EQ(rc.left, inner.left + box->GetPadding().left) << "does not reach the column's left side";
            EXPECT_EQ(rc.right, inner.right - box->GetPadding().right) << "does not reach the column's right side";
            const auto [first, last] = InkColumns(shot, rc, 2);
            ASSERT_LE(first, last) << "shows no words";
            EXPECT_GE(first - rc.left, 8) << "its words touch the column's left edge";
            EXPECT_NEAR((first + last) / 2.0, middle, 4.0) << "its words are off the column's middle";
        }
    }
}

}  // namespace

// The message centre's column of titles: each title stands off the column's left edge, and a
// long one ends with "…" inside the column.
TEST_F(MainFormLayoutTest, MessageTitlesStandOffTheColumnEdge) {
    ResForm* messages = ui_ext_test::ShowNewForm(new ResForm(L"nav_messages", L"formDeck", L"message/message_form.xml"),
                                                 L"nav_messages");
    ASSERT_NE(messages, nullptr);
    auto* column = dynamic_cast<ui::Box*>(driver->Find(messages, L"tab_item"));
    ASSERT_NE(column, nullptr);
    const wchar_t* titles[] = {L"系统维护通知", L"续费提醒", L"一条标题很长很长很长很长的新功能上线通知"};
    std::vector<ui::OptionBox*> rows;
    for (const wchar_t* title : titles) {
        auto* row = new ui::OptionBox();
        ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(row, L"formDeck/message/message_item.xml"));
        ASSERT_TRUE(column->Add(row));
        row->SetText(title);
        rows.push_back(row);
    }
    rows.front()->Selected(true, false);
    driver->RunUntilIdle();
    const ui::Bitmap shot = ui::RenderWindow(*messages);
    const ui::UiRect inner = column->GetPos();
    for (ui::OptionBox* row : rows) {
        SCOPED_TRACE(testing::Message() << row->GetText());
        const auto [first, last] = InkColumns(shot, row->GetPos(), 2);
        ASSERT_LE(first, last) << "shows no words";
        EXPECT_GE(first - inner.left, 8) << "its words touch the column's left edge";
        EXPECT_LE(last, inner.right - 4) << "its words run to the column's right edge";
    }
    messages->Close();
    driver->RunUntilIdle();
}

// The renewal page (the phones to renew beside the packages) leaves the package tiles less room
// than four in a row: they wrap inside their area instead of running out of the page.
TEST_F(MainFormLayoutTest, RenewalPackagesStayInsideThePage) {
    dynamic_cast<ui::TabBox*>(driver->Find(form, L"tabbox_main"))->SelectItem(1);
    driver->Find(form, L"box_renew")->SetVisible(true);
    auto* tiles = dynamic_cast<ui::Box*>(driver->Find(form, L"tilebox_paylist"));
    ASSERT_NE(tiles, nullptr);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new ui::Control();
        tile->SetName(L"package_" + std::to_wstring(i));
        ASSERT_TRUE(tiles->Add(tile));
    }
    driver->RunUntilIdle();
    const ui::UiRect area = tiles->GetPos();
    ASSERT_LT(area.GetWidth(), 4 * 252) << "the page is wide enough for four in a row; nothing is shown";
    for (std::size_t i = 0; i < tiles->GetCount(); ++i) {
        SCOPED_TRACE(i);
        const ui::UiRect tile = tiles->GetItemAt(i)->GetPos();
        EXPECT_EQ(tile.GetWidth(), 252);
        EXPECT_LE(tile.right, area.right) << "runs out of the page";
        EXPECT_LE(tile.bottom, area.bottom) << "runs below its area";
    }
}
