#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "main/tests/main_window_fixture.h"
#include "ui/control/richedit.h"
#include "ui_ext/tests/click_burst.h"

namespace {

class MainDialogsTest : public main_test::MainWindowFixture {
protected:
    MainForm* OpenMain() {
        MainForm* main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        return main;
    }
    // Waits until the loading overlay, which takes the mouse meanwhile, is gone.
    void Settle(MainForm* main) {
        ASSERT_TRUE(driver->RunUntil([main] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    }
};

// 新建分组 from the main window, its 确认 clicked three times quickly: one group, every click
// on the dialog, nothing reaching the tiles under it, the dialog gone after the answer.
TEST_F(MainDialogsTest, ATripleClickOnNewGroupsConfirmMakesOneGroupAndReachesNothingUnder) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    Settle(main);
    ASSERT_TRUE(driver->Click(main, L"btn_group"));
    ui::Window* dialog = driver->FindWindow(window_class::GroupForm);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(main->IsWindowEnabled());
    dynamic_cast<ui::RichEdit*>(driver->Find(dialog, L"edit_rename"))->SetText(L"三击分组");

    const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, dialog, driver->Find(dialog, L"btn_ok"), 3);
    EXPECT_EQ(hit, std::vector<ui::Window*>(3, dialog));
    DrainNet();
    DrainNet();
    DrainNet();
    EXPECT_EQ(Sent("/app/group/add"), 1u);
    EXPECT_EQ(driver->FindWindow(window_class::GroupForm), nullptr);
    EXPECT_EQ(driver->FindWindow(window_class::PadForm), nullptr) << "no click reached a tile";
    EXPECT_TRUE(main->IsWindowEnabled());
    int named = 0;
    for (const auto& [id, group] : UserData::GetInstance().groups) named += group->groupName == "三击分组" ? 1 : 0;
    EXPECT_EQ(named, 1) << "the main window reloaded one new group";
}

}  // namespace
