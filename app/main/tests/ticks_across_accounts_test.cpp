// What the phone list keeps of the user's ticks when the account leaves and comes back: the
// same account signing in again finds its phones ticked as it left them, every time; an
// account switched away from and back to starts over, and its tick buttons work at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/user_data.h"
#include "main/device_item.h"
#include "main/preview_item.h"
#include "main/tests/account_rounds.h"
#include "main/tests/main_window_fixture.h"
#include "ui/control/checkbox.h"
#include "ui/control/list_box.h"

namespace {

using namespace account_test;

constexpr std::int64_t kGameGroup = 101;  // "游戏多开", four phones
const std::vector<std::string> kGamePhones = {"CPH-DEV-0001", "CPH-DEV-0002", "BD-DEV-0008", "HW-DEV-0010"};

class TicksAcrossAccountsTest : public AccountRoundsTest {
protected:
    // A phone's row of the tree (the grid's tile has the same name).
    static DeviceItem* Row(MainForm* main, const char* code) {
        auto* tree = dynamic_cast<ui::Box*>(main->FindControl(L"padcode_tree"));
        return tree ? dynamic_cast<DeviceItem*>(tree->FindSubControl(Utf8ToWide(code))) : nullptr;
    }
    void ClickRow(MainForm* main, const char* code) {
        DeviceItem* row = Row(main, code);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->IsVisible());
        const ui::UiRect& r = row->GetPos();
        driver->ClickAt(main, ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Settle(main);
    }
    // The game group's row clicked, which shows its phones, and its tick box: all four ticked.
    void TickGamePhones(MainForm* main) {
        ASSERT_TRUE(driver->Click(main, std::to_wstring(kGameGroup).c_str()));
        Settle(main);
        Group(main, kGameGroup)->checkbox()->Activate();
        Settle(main);
        ASSERT_EQ(Ticked(), kGamePhones);
    }
    // The codes of the phones in the list's order whose `flag` is set.
    static std::vector<std::string> Codes(bool PadInfo::*flag) {
        std::vector<std::string> codes;
        const UserData& store = UserData::GetInstance();
        for (const std::string& code : store.orderedCodes) {
            if ((*store.padInfos.at(code)).*flag) codes.push_back(code);
        }
        return codes;
    }
    static std::vector<std::string> Ticked() { return Codes(&PadInfo::ticked); }
    static std::vector<std::string> Shown() { return Codes(&PadInfo::shown); }
    static std::vector<std::string> VisibleTiles(MainForm* main) {
        std::vector<std::string> codes;
        for (Item* tile : main_test::PageTiles(main)) codes.push_back(tile->pad()->instanceCode);
        return codes;
    }
};

TEST_F(TicksAcrossAccountsTest, SigningOutAndInAgainKeepsTheTicksEveryTime) {
    MainForm* main = Main();
    ASSERT_NO_FATAL_FAILURE(TickGamePhones(main));
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        main = SignOutAndInAgain(main);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(Ticked(), kGamePhones);
        EXPECT_EQ(driver->Text(main, L"label_ticked_total"), L"勾选：4台");
        EXPECT_EQ(driver->Text(main, L"label_preview_total"), L"预览：4台");
        EXPECT_EQ(Group(main, kGameGroup)->title()->GetText(), L"游戏多开 (4/4)");
        EXPECT_TRUE(Group(main, kGameGroup)->checkbox()->IsSelected());
        EXPECT_TRUE(Group(main, kGameGroup)->IsSelected());
        EXPECT_EQ(Shown(), kGamePhones);
        EXPECT_EQ(VisibleTiles(main).size(), std::min<std::size_t>(4, main->tiles_per_page()));
    }
    // The tree still selects one row at a time: another group's row takes the selection.
    ASSERT_TRUE(driver->Click(main, L"102"));
    Settle(main);
    EXPECT_FALSE(Group(main, kGameGroup)->IsSelected());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"CPH-DEV-0003", "HS-DEV-0006"}));
    // So does a phone's own row that comes back selected.
    ui::Control* fold = Group(main, kGameGroup)->FindSubControl(L"chk_fold");
    ASSERT_NE(fold, nullptr);
    const ui::UiRect& r = fold->GetPos();
    driver->ClickAt(main, ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ClickRow(main, "CPH-DEV-0001");
    ASSERT_EQ(Shown(), std::vector<std::string>{"CPH-DEV-0001"});
    main = SignOutAndInAgain(main);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Row(main, "CPH-DEV-0001"), nullptr);
    EXPECT_TRUE(Row(main, "CPH-DEV-0001")->IsSelected());
    ASSERT_TRUE(driver->Click(main, L"102"));
    Settle(main);
    EXPECT_FALSE(Row(main, "CPH-DEV-0001")->IsSelected());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"CPH-DEV-0003", "HS-DEV-0006"}));
}

// The phones' records go with the other account's list, so their ticks do too; the group
// records stay, and a group row that comes back selected shows its phones again, so the tree,
// the grid and the tick buttons agree from the first click on.
TEST_F(TicksAcrossAccountsTest, AnAccountSwitchedAwayFromAndBackStartsOverAndTicksAtTheFirstClick) {
    MainForm* main = Main();
    ASSERT_NO_FATAL_FAILURE(TickGamePhones(main));

    main = SwitchTo(main, 10002);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Ticked(), std::vector<std::string>{});
    main = SwitchTo(main, 10001);
    ASSERT_NE(main, nullptr);
    Settle(main);
    EXPECT_EQ(Ticked(), std::vector<std::string>{});
    EXPECT_EQ(driver->Text(main, L"label_ticked_total"), L"勾选：0台");
    EXPECT_EQ(Group(main, kGameGroup)->title()->GetText(), L"游戏多开 (0/4)");
    EXPECT_FALSE(Group(main, kGameGroup)->checkbox()->IsSelected());
    EXPECT_TRUE(Group(main, kGameGroup)->IsSelected());
    EXPECT_EQ(driver->Text(main, L"label_preview_total"), L"预览：4台");
    EXPECT_EQ(VisibleTiles(main).size(), std::min<std::size_t>(4, main->tiles_per_page()));

    // The tile bar's "全选" ticks the shown phones, the tree's every phone.
    ASSERT_TRUE(driver->Click(main, L"option_all"));
    Settle(main);
    EXPECT_EQ(Ticked(), kGamePhones);
    EXPECT_EQ(driver->Text(main, L"label_ticked_total"), L"勾选：4台");
    EXPECT_EQ(Group(main, kGameGroup)->title()->GetText(), L"游戏多开 (4/4)");
    ASSERT_TRUE(driver->Click(main, L"btn_group_all"));
    Settle(main);
    EXPECT_EQ(Ticked().size(), UserData::GetInstance().orderedCodes.size());
    EXPECT_EQ(driver->Text(main, L"label_ticked_total"),
              L"勾选：" + std::to_wstring(UserData::GetInstance().orderedCodes.size()) + L"台");
}

// The search unticks every phone: the counts, the tree and the tick buttons say so, in the
// grid and in the list.
TEST_F(TicksAcrossAccountsTest, ASearchUnticksThePhonesAndTheCountsFollow) {
    MainForm* main = Main();
    for (const wchar_t* mode : {L"btn_screen_preview", L"btn_screen_list"}) {
        SCOPED_TRACE(WideToUtf8(mode));
        ASSERT_TRUE(driver->Click(main, mode));
        Settle(main);
        Group(main, kGameGroup)->checkbox()->Activate();
        Settle(main);
        ASSERT_EQ(driver->Text(main, L"label_ticked_total"), L"勾选：4台");
        ASSERT_TRUE(driver->Click(main, L"option_all"));
        Settle(main);
        ASSERT_TRUE(main->FindControl(L"option_all")->IsSelected());
        for (const auto& [text, shown] : std::vector<std::pair<std::wstring, int>>{{L"云手机1", 2}, {L"", 10}}) {
            SetText(main, L"rich_main_search", text);
            ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
            Settle(main);
            EXPECT_EQ(Ticked(), std::vector<std::string>{});
            EXPECT_EQ(Shown().size(), static_cast<std::size_t>(shown));
            EXPECT_EQ(driver->Text(main, L"label_ticked_total"), L"勾选：0台");
            EXPECT_EQ(driver->Text(main, L"label_preview_total"), L"预览：" + std::to_wstring(shown) + L"台");
            EXPECT_EQ(Group(main, kGameGroup)->title()->GetText(), L"游戏多开 (0/4)");
            EXPECT_FALSE(Group(main, kGameGroup)->checkbox()->IsSelected());
            EXPECT_FALSE(main->FindControl(L"option_all")->IsSelected());
            EXPECT_FALSE(main->FindControl(L"btn_group_all")->IsSelected());
            for (const std::string& code : kGamePhones) {
                auto* grid = dynamic_cast<ui::ListBox*>(main->FindControl(L"tile_list"));
                ASSERT_NE(grid, nullptr);
                auto* tile = dynamic_cast<Item*>(grid->FindSubControl(Utf8ToWide(code)));
                ASSERT_NE(tile, nullptr);
                auto* box = dynamic_cast<ui::CheckBox*>(tile->FindSubControl(L"checkbox_group"));
                if (tile->IsVisible() && box) {
                    EXPECT_FALSE(box->IsSelected()) << code;
                }
            }
        }
    }
}

}  // namespace
