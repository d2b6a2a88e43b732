#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "main/preview_item.h"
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

// The same with a service quicker than the hand: the dialog closes after the first click and
// the other two land on the main window, on a tile, and go nowhere; a later click there does.
TEST_F(MainDialogsTest, ClicksOnAClosedDialogsSpotDoNotReachTheTileUnderIt) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
    Settle(main);
    ASSERT_TRUE(driver->Click(main, L"btn_group"));
    ui::Window* dialog = driver->FindWindow(window_class::GroupForm);
    ASSERT_NE(dialog, nullptr);
    dynamic_cast<ui::RichEdit*>(driver->Find(dialog, L"edit_rename"))->SetText(L"快答分组");
    ui::Control* ok = driver->Find(dialog, L"btn_ok");
    // The dialog moved so that its 确认 lies over the picture of a tile, which opens its phone
    // on a click.
    Item* tile = main->FindTile("CPH-DEV-0001");
    ASSERT_NE(tile, nullptr);
    ui::Control* video = tile->FindSubControl(L"CPH-DEV-0001");
    ASSERT_TRUE(video && video != tile);
    auto centre = [](ui::Control* c) {
        const ui::UiRect& r = c->GetPos();
        return ui::UiPoint{static_cast<double>(static_cast<int>((r.left + r.right) / 2)),
                           static_cast<double>(static_cast<int>((r.top + r.bottom) / 2))};
    };
    dialog->LayoutIfNeeded();
    const ui::UiPoint target = main->ClientToScreen(centre(video));
    const ui::UiPoint button = dialog->ClientToScreen(centre(ok));
    const ui::UiRect place = dialog->GetWindowRect();
    dialog->MoveWindow(static_cast<int>(place.left + target.x - button.x),
                       static_cast<int>(place.top + target.y - button.y));
    driver->RunUntilIdle();
    dialog->LayoutIfNeeded();
    const ui::UiPoint spot = dialog->ClientToScreen(centre(ok));
    ASSERT_EQ(main->FindControlAt(main->ScreenToClient(spot)), video);

    const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, dialog, ok, 3, [this] {
        driver->RunUntilIdle();
        DrainNet();
        driver->RunUntilIdle();
    });
    EXPECT_EQ(hit, (std::vector<ui::Window*>{dialog, main, main}));
    DrainNet();
    EXPECT_EQ(Sent("/app/group/add"), 1u);
    EXPECT_EQ(driver->FindWindow(window_class::PadForm), nullptr) << "a click reached the tile";

    // A click of its own, after a pause, opens the phone.
    driver->Advance(std::chrono::milliseconds(600));
    Settle(main);  // the new group's reload
    ui_ext_test::ClickBurst(*driver, main, video, 1);
    DrainNet();
    EXPECT_TRUE(driver->RunUntil([this] { return driver->FindWindow(window_class::PadForm) != nullptr; }));
}

}  // namespace
