#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "base/log.h"
#include "main/tests/main_window_fixture.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "core/util/util_time.h"
#include "main/group_item.h"
#include "main/group_list_menu.h"
#include "main/list_item.h"
#include "main/main_messages.h"
#include "main/preview_item.h"
#include "pad/pad_control.h"
#include "pad/pad_control_ic.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "pad/video_view.h"
#include "shop/shop_pages.h"
#include "shop/sign_form.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/tab_box.h"
#include "ui/core/ui_thread.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/http_image.h"

namespace {

using namespace signin_test;

// The main window on the program's skin against the stand-in, with the demo phones listed
// and (after SearchAll) every one of them displayed.
class MainWindowTest : public main_test::MainWindowFixture {
protected:
    MainWindowTest() = default;
    explicit MainWindowTest(devservice::Options options) : MainWindowFixture(true, std::move(options)) {}
    MainForm* OpenMain() {
        MainForm* main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        return main;
    }
    void SearchAll(MainForm* main) {
        ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
        Settle(main);
    }
    // Waits until the page's sessions were started or paused on the misc thread and the
    // loading overlay, which takes the mouse meanwhile, is gone.
    void Settle(MainForm* main) {
        ASSERT_TRUE(driver->RunUntil([main] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    }
    std::vector<std::string> VisibleTiles(MainForm* main) {
        std::vector<std::string> codes;
        auto* grid = dynamic_cast<ui::ListBox*>(main->FindControl(L"tile_list"));
        for (std::size_t i = 0; i < grid->GetCount(); ++i) {
            auto* tile = dynamic_cast<Item*>(grid->GetItemAt(i));
            if (tile && tile->IsVisible()) codes.push_back(tile->pad()->instanceCode);
        }
        return codes;
    }
    std::wstring Text(MainForm* main, const wchar_t* name) { return driver->Text(main, name); }
    static std::shared_ptr<PadInfo> Pad(const char* code) { return UserData::GetInstance().padInfos.at(code); }
    static int TilePage(Item* tile) {
        return dynamic_cast<ui::TabBox*>(tile->FindSubControl(L"tabbox_item"))->GetCurSel();
    }
};

TEST_F(MainWindowTest, TheSearchDisplaysEveryPhoneInPagesTurnedByButtonsWheelAndJump) {
    UserSettings::GetInstance().viewScale = 0;
    UserSettings::GetInstance().viewDirection = 0;
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto* grid = dynamic_cast<ui::ListBox*>(main->FindControl(L"tile_list"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCount(), 10u);  // a tile per phone, hidden while nothing is displayed
    EXPECT_TRUE(VisibleTiles(main).empty());
    ASSERT_EQ(UserData::GetInstance().sessions.size(), 10u);
    EXPECT_NE(dynamic_cast<PadControlIC*>(UserData::GetInstance().sessions.at("CPH-DEV-0001").get()), nullptr);
    EXPECT_EQ(dynamic_cast<PadControlIC*>(UserData::GetInstance().sessions.at("BD-DEV-0005").get()), nullptr);

    SearchAll(main);
    EXPECT_EQ(Text(main, L"label_preview_total"), L"预览：10台");
    EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：0台");
    const int perPage = main->tiles_per_page();
    ASSERT_GE(perPage, 1);
    ASSERT_LT(perPage, 10) << "the window must be small enough for two pages";
    const int pages = (10 + perPage - 1) / perPage;
    const std::vector<std::string>& displayed = UserData::GetInstance().displayedCodes;
    EXPECT_EQ(VisibleTiles(main), std::vector<std::string>(displayed.begin(), displayed.begin() + perPage));
    EXPECT_EQ(Text(main, L"label_page_code"), L"1/" + std::to_wstring(pages));

    // Wheel up on the first page: nothing; down: the next page.
    ASSERT_TRUE(driver->Scroll(main, L"tile_list", 1));
    Settle(main);
    EXPECT_EQ(main->current_page(), 0);
    ASSERT_TRUE(driver->Scroll(main, L"tile_list", -1));
    Settle(main);
    EXPECT_EQ(main->current_page(), 1);
    EXPECT_EQ(Text(main, L"label_page_code"), L"2/" + std::to_wstring(pages));
    EXPECT_EQ(VisibleTiles(main).front(), displayed[perPage]);
    ASSERT_TRUE(driver->Click(main, L"btn_page_previous"));
    Settle(main);
    EXPECT_EQ(main->current_page(), 0);

    // The jump field: anything but a page number is refused with the same box.
    for (const wchar_t* typed : {L"0", L"", L"99999999999", L"999"}) {
        auto* field = dynamic_cast<ui::RichEdit*>(main->FindControl(L"rich_page_code"));
        field->SetText(typed);
        ASSERT_TRUE(driver->Click(main, L"btn_page_go"));
        EXPECT_EQ(TakeBox().first, L"请输入合法的页码") << typed;
    }
    dynamic_cast<ui::RichEdit*>(main->FindControl(L"rich_page_code"))->SetText(std::to_wstring(pages));
    ASSERT_TRUE(driver->Click(main, L"btn_page_go"));
    Settle(main);
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_EQ(main->current_page(), pages - 1);
    EXPECT_EQ(main->PageOfDisplayedIndex(main->IndexInDisplayedList(displayed.back())), pages - 1);
    EXPECT_EQ(main->IndexInDisplayedList("NOT-LISTED"), -1);

    // A smaller zoom fits every phone on one page; the same zoom again changes nothing.
    ASSERT_TRUE(driver->SelectComboItem(main, L"combo_screen_view", 5));
    Settle(main);
    EXPECT_EQ(UserSettings::GetInstance().viewScale, 5);
    EXPECT_EQ(main->current_page(), 0);
    EXPECT_EQ(VisibleTiles(main).size(), 10u);
    EXPECT_EQ(Text(main, L"label_page_code"), L"1/1");
}

TEST_F(MainWindowTest, TicksCountAndTheTickControlsRefuseWhatCannotBeDone) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    // Nothing ticked: invert refuses and stays off; group control needs two phones.
    ASSERT_TRUE(driver->Click(main, L"option_invert"));
    EXPECT_EQ(TakeBox().first, L"没有其他可以反选的云手机");
    EXPECT_FALSE(driver->IsSelected(main, L"option_invert"));

    Item* tile = main->FindTile(UserData::GetInstance().displayedCodes.front());
    ASSERT_NE(tile, nullptr);
    auto* box = dynamic_cast<ui::CheckBox*>(tile->FindSubControl(L"checkbox_group"));
    box->Selected(true, true);
    Settle(main);
    EXPECT_TRUE(tile->pad()->ticked);
    EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：1台");
    ASSERT_TRUE(driver->Click(main, L"option_sync"));
    EXPECT_EQ(TakeBox().first, L"请先勾选2台云手机再进行同步操作");
    EXPECT_FALSE(driver->IsSelected(main, L"option_sync"));
    EXPECT_FALSE(UserData::GetInstance().syncOn);

    // Select all shown, then invert: every tick is gone again.
    ASSERT_TRUE(driver->Click(main, L"option_all"));
    Settle(main);
    EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：10台");
    EXPECT_TRUE(driver->IsSelected(main, L"btn_group_all"));
    ASSERT_TRUE(driver->Click(main, L"option_sync"));
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(UserData::GetInstance().syncOn);
    ASSERT_TRUE(driver->Click(main, L"option_sync"));
    EXPECT_FALSE(UserData::GetInstance().syncOn);

    box->Selected(false, true);  // one unticked: invert has something to do
    Settle(main);
    ASSERT_TRUE(driver->Click(main, L"option_invert"));
    Settle(main);
    EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：1台");
    EXPECT_TRUE(tile->pad()->ticked);
}

// The tile bar's 全选 is ticked exactly when the bar shows tiles and every one of them is
// ticked, also when they are there only because they were ticked in the device tree.
TEST_F(MainWindowTest, TheTileBarsSelectAllIsTickedWhenEveryTileIs) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto allTicked = [&] { return driver->IsSelected(main, L"option_all"); };
    EXPECT_FALSE(allTicked());  // no tile

    auto* group = dynamic_cast<GroupItem*>(main->FindControl(L"102"));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->checkbox(), nullptr);
    const ui::UiRect& r = group->checkbox()->GetPos();
    driver->ClickAt(main, ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Settle(main);
    ASSERT_EQ(Text(main, L"label_preview_total"), L"预览：2台");
    EXPECT_TRUE(allTicked()) << "the group's two tiles, both ticked";

    ASSERT_TRUE(driver->Click(main, L"btn_group_all"));
    Settle(main);
    ASSERT_EQ(Text(main, L"label_ticked_total"), L"勾选：10台");
    EXPECT_TRUE(driver->IsSelected(main, L"btn_group_all"));
    EXPECT_TRUE(allTicked()) << "every phone ticked, none chosen in the tree";

    ASSERT_TRUE(driver->Click(main, L"btn_group_all"));
    Settle(main);
    ASSERT_EQ(Text(main, L"label_ticked_total"), L"勾选：0台");
    EXPECT_FALSE(allTicked());

    SearchAll(main);
    EXPECT_FALSE(allTicked());
    Item* tile = main->FindTile(UserData::GetInstance().displayedCodes.front());
    ASSERT_NE(tile, nullptr);
    dynamic_cast<ui::CheckBox*>(tile->FindSubControl(L"checkbox_group"))->Selected(true, true);
    Settle(main);
    EXPECT_FALSE(allTicked()) << "one of ten tiles ticked";
    ASSERT_TRUE(driver->Click(main, L"btn_group_all"));
    Settle(main);
    EXPECT_TRUE(allTicked());
}

TEST_F(MainWindowTest, TileStatesBadgesAndFlags) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    Item* tile = main->FindTile("CPH-DEV-0001");
    ASSERT_NE(tile, nullptr);
    std::shared_ptr<PadInfo> pad = tile->pad();
    const std::shared_ptr<PadControl> session = UserData::GetInstance().sessions.at("CPH-DEV-0001");
    auto* status = dynamic_cast<ui::Label*>(tile->FindSubControl(L"status_text"));
    struct Case {
        bool faulty;
        std::wstring statusText;
        int windowOpen;
        bool syncOn;
        const char* master;
        int maintenance;
        int page;
        std::wstring text;
    };
    const Case cases[] = {
        {false, L"", 0, false, "", 0, Item::kPageVideo, L""},
        {false, L"", 0, false, "", 1, Item::kPageMaintenance, L""},
        {false, L"连接中...", 0, false, "", 1, Item::kPageStatus, L"连接中..."},
        {false, L"", 1, false, "", 0, Item::kPageStatus, L"正在播放"},
        {false, L"", 1, true, "CPH-DEV-0001", 0, Item::kPageStatus, L"正在播放\n主控"},
        {false, L"", 1, true, "HW-DEV-0010", 0, Item::kPageStatus, L"正在播放\n非主控"},
        {true, L"连接中...", 1, false, "", 1, Item::kPageFault, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.faulty << " " << c.windowOpen << " " << c.maintenance << " " << c.page);
        pad->overSoldDevice = c.faulty;
        pad->statusText = c.statusText;
        pad->maintenanceStatus = c.maintenance;
        session->SetWindowOpenFlag(c.windowOpen);
        UserData::GetInstance().syncOn = c.syncOn;
        UserData::GetInstance().syncMasterCode = c.master;
        tile->RefreshInfo();
        EXPECT_EQ(TilePage(tile), c.page);
        if (c.page == Item::kPageStatus) {
            EXPECT_EQ(status->GetText(), c.text);
        }
    }
    session->SetWindowOpenFlag(0);
    UserData::GetInstance().syncOn = false;

    const std::pair<std::string, std::wstring> badges[] = {{"VIP1", L"pay/VIP1_LOGO.png"},
                                                           {"VIP4", L"pay/VIP4_LOGO.png"},
                                                           {"CUSTOM1", L"pay/VIP_CUSTOM_LOGO.png"},
                                                           {"", L"pay/VIP_CUSTOM_LOGO.png"}};
    for (const auto& [code, image] : badges) {
        pad->vipCode = code;
        tile->RefreshInfo();
        EXPECT_EQ(tile->FindSubControl(L"control_vip")->GetBkImage().file, image);
    }
    ui::Control* flag = tile->FindSubControl(L"control_authorized_flag");
    const std::tuple<int, int, bool, std::wstring> flags[] = {
        {0, 0, false, L""},
        {1, 0, true, L"pad/authorized_me_flag.png"},
        {2, 0, true, L"pad/authorized_other_flag.png"},
        {1, 5, true, L"pad/authorized_me_flag_small.png"},
        {2, 5, true, L"pad/authorized_other_flag_small.png"},
    };
    for (const auto& [authorized, scale, visible, image] : flags) {
        pad->isAuthorized = authorized;
        const TileSize size = PreviewTileSize(scale, 0);
        tile->SetTileSize(size.width, size.height, scale);
        tile->SetOrientation(0);
        tile->RefreshInfo();
        EXPECT_EQ(flag->IsVisible(), visible) << authorized << " " << scale;
        if (visible) {
            EXPECT_EQ(flag->GetBkImage().file, image) << authorized << " " << scale;
        }
    }
    EXPECT_EQ(tile->FindSubControl(L"img_maintenance_bg")->GetBkImage().file, L"pad/maintenance-h.png");
    tile->SetOrientation(1);
    EXPECT_EQ(tile->FindSubControl(L"img_maintenance_bg")->GetBkImage().file, L"pad/maintenance-v.png");
}

TEST_F(MainWindowTest, AMaintenanceTileSaysThePhoneIsInMaintenance) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    main->SwitchPreviewPage(main->PageOfDisplayedIndex(main->IndexInDisplayedList("CPH-DEV-0003")));
    Settle(main);
    Item* tile = main->FindTile("CPH-DEV-0003");
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->IsVisible());
    ASSERT_EQ(TilePage(tile), Item::kPageMaintenance);
    const std::shared_ptr<PadInfo> pad = tile->pad();
    ASSERT_EQ(pad->maintenanceText, "系统升级维护中");
    auto* page = dynamic_cast<ui::Box*>(tile->FindSubControl(L"img_maintenance_bg"));
    ASSERT_NE(page, nullptr) << "the maintenance page holds its words";
    auto* words = dynamic_cast<ui::Label*>(page->FindSubControl(L"label_maintenance"));
    ASSERT_NE(words, nullptr);
    // The service's words, else the plain state; in every direction and size, on the page.
    const std::pair<std::string, std::wstring> texts[] = {{"系统升级维护中", L"系统升级维护中"}, {"", L"维护中"}};
    for (const auto& [given, shown] : texts) {
        for (int direction : {0, 1}) {
            for (int scale : {0, 3}) {
                SCOPED_TRACE(testing::Message() << given << " " << direction << " " << scale);
                pad->maintenanceText = given;
                const TileSize size = PreviewTileSize(scale, direction);
                tile->SetTileSize(size.width, size.height, scale);
                tile->SetOrientation(direction);
                tile->RefreshInfo();
                driver->RunUntilIdle();
                EXPECT_TRUE(words->IsReallyVisible());
                EXPECT_EQ(words->GetText(), shown);
                const ui::UiRect in = page->GetPos(), at = words->GetPos();
                EXPECT_GE(at.top, (in.top + in.bottom) / 2) << "below the picture's middle";
                EXPECT_LE(at.bottom, in.bottom);
                EXPECT_GE(at.left, in.left);
                EXPECT_LE(at.right, in.right);
            }
        }
    }
}

TEST_F(MainWindowTest, MessagesOfTheMainWindow) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    const ui::HWND hwnd = main->GetHWND();
    // 3060 / 3061: integer settings, the default for a key never stored.
    EXPECT_EQ(main_msg::SendGetIntSetting(hwnd, "quality_level_X1", 7), 7);
    main_msg::SendSetIntSetting(hwnd, "quality_level_X1", 3);
    EXPECT_EQ(main_msg::SendGetIntSetting(hwnd, "quality_level_X1", 7), 3);
    // 3062 / 3066: the red dots.
    main_msg::SendMessageRedDot(hwnd, true);
    EXPECT_EQ(main->FindControl(L"btn_notice")->GetForeStateImage(ui::kControlStateNormal).file, L"main/reddot14.png");
    main_msg::SendMessageRedDot(hwnd, false);
    EXPECT_TRUE(main->FindControl(L"btn_notice")->GetForeStateImage(ui::kControlStateNormal).file.empty());
    main_msg::SendSignRedDot(hwnd, true);
    EXPECT_EQ(main->FindControl(L"btn_sign")->GetForeStateImage(ui::kControlStateNormal).file, L"main/reddot12.png");

    // 3068: the ticked phones' sessions, the master's left out when named.
    for (const char* code : {"CPH-DEV-0001", "HS-DEV-0006", "HW-DEV-0010"}) Pad(code)->ticked = true;
    std::vector<std::shared_ptr<PadControl>> targets;
    EXPECT_EQ(main_msg::SendGetSyncTargets(hwnd, "", targets), 3);
    targets.clear();
    EXPECT_EQ(main_msg::SendGetSyncTargets(hwnd, "HS-DEV-0006", targets), 2);
    for (const auto& session : targets) EXPECT_NE(session->GetPadInfo()->instanceCode, "HS-DEV-0006");

    // 3075: the first phone with an open window leads when group control comes on.
    UserData& store = UserData::GetInstance();
    store.sessions.at("HW-DEV-0010")->SetWindowOpenFlag(1);
    store.syncOn = true;
    store.syncMasterCode.clear();
    main_msg::SendSyncStateChanged(hwnd, true);
    EXPECT_EQ(store.syncMasterCode, "HW-DEV-0010");
    // An open phone window of the master shows the mark in its title.
    store.sessions.at("HW-DEV-0010")->SetWindowOpenFlag(0);
    store.syncMasterCode.clear();
    PadForm* padWindow = OpenPadWindow(hwnd, "HS-DEV-0006");
    driver->RunUntilIdle();
    ASSERT_NE(padWindow, nullptr);
    store.syncMasterCode.clear();
    main_msg::SendSyncStateChanged(hwnd, true);
    EXPECT_EQ(store.syncMasterCode, "HS-DEV-0006");
    EXPECT_EQ(driver->Text(padWindow, L"label_deviceID"), padWindow->BuildTitle() + L" 主控");
    padWindow->DestroyWindow();
    driver->RunUntilIdle();
    store.sessions.at("HW-DEV-0010")->SetWindowOpenFlag(1);
    // 3055: group control set from a phone window: the tree off, the option on, quietly.
    main_msg::SendSetSync(hwnd, true);
    EXPECT_FALSE(driver->IsEnabled(main, L"padcode_tree"));
    EXPECT_TRUE(driver->IsSelected(main, L"option_sync"));
    main_msg::SendSetSync(hwnd, false);
    EXPECT_TRUE(driver->IsEnabled(main, L"padcode_tree"));
    EXPECT_FALSE(store.syncOn);
    store.sessions.at("HW-DEV-0010")->SetWindowOpenFlag(0);

    // 3056 reaches whoever opens phone windows; a tile of an in-house phone opens at once.
    std::vector<std::string> opened;
    main->SetOpenPadHook([&](const std::string& code) { opened.push_back(code); });
    main->FindTile("CPH-DEV-0001")->RequestServerToken();
    EXPECT_EQ(opened, std::vector<std::string>{"CPH-DEV-0001"});
    Pad("HS-DEV-0006")->statusText = L"连接中...";  // a tile with a status text opens nothing
    main->FindTile("HS-DEV-0006")->RequestServerToken();
    EXPECT_EQ(opened.size(), 1u);
}

// A phone served by the outside library opens only once its record holds the fresh control
// address: the open message comes on the UI thread, after the reply was written.
TEST_F(MainWindowTest, AnOutsideLibraryPhoneOpensOnlyAfterItsRecordTookTheFreshAddress) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    const std::shared_ptr<PadInfo> pad = Pad("BD-DEV-0005");
    const std::string before = pad->sessionId;
    std::vector<std::string> seen;  // what the record held when the open message came, and where
    main->SetOpenPadHook([&](const std::string& code) {
        seen.push_back(code + " " + pad->sessionId + " " + pad->ctLine + (ui::IsUiThread() ? " ui" : " other"));
    });
    main->FindTile("BD-DEV-0005")->RequestServerToken();
    EXPECT_TRUE(seen.empty()) << "opened before the reply";
    DrainNet();
    ASSERT_TRUE(driver->RunUntil([&] { return !seen.empty(); }));
    EXPECT_NE(pad->sessionId, before);
    EXPECT_FALSE(pad->ctLine.empty());
    EXPECT_EQ(seen, std::vector<std::string>{"BD-DEV-0005 " + pad->sessionId + " " + pad->ctLine + " ui"});
}

// A phone renamed while its window is open: the next list (message 3067 here) gives the
// window's caption and title label the new name.
TEST_F(MainWindowTest, TheNextListRetitlesTheOpenWindowOfARenamedPhone) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    PadForm* form = OpenPadWindow(main->GetHWND(), "HW-DEV-0007");
    ASSERT_NE(form, nullptr);
    const std::shared_ptr<PadInfo> pad = Pad("HW-DEV-0007");
    Json::Value body(Json::objectValue);
    body["id"] = Json::Int64(pad->id);
    body["instanceName"] = "改名手机";
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/instance/update", [](const Json::Value&) {}, "POST",
        CompactJson(body), kThreadNet);
    DrainNet();
    EXPECT_NE(form->GetWindowText(), Utf8ToWide("改名手机(" + pad->instanceId + ")")) << "renamed before any list";
    main_msg::SendRefreshList(main->GetHWND());
    DrainNet();
    DrainNet();
    const std::wstring title = Utf8ToWide("改名手机(" + pad->instanceId + ")");
    EXPECT_TRUE(driver->RunUntil([&] { return form->GetWindowText() == title; })) << WideToUtf8(form->GetWindowText());
    EXPECT_EQ(driver->Text(form, L"label_deviceID"), title);
}

// The group-renewal candidate's tile carries the reminder box while it is on the page: shown
// see-through, put over the tile's middle 100 ms later, gone with the tile; its receive
// button opens the renewal window.
TEST_F(MainWindowTest, TheRenewalReminderCoversItsTileWhileTheTileIsOnThePage) {
    UserSettings::GetInstance().viewScale = 0;  // tiles large enough to cover, pages to turn
    UserSettings::GetInstance().viewDirection = 0;
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    ASSERT_EQ(main->reminder_mode(), 1);
    Item* tile = main->FindTile("HW-DEV-0007");
    ui::Control* tips = main->FindControl(L"expire_tips");
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tips, nullptr);
    ASSERT_GT(main->page_count(), 1);
    int home = -1;  // the tile's page
    for (int page = 0; page < main->page_count() && home < 0; ++page) {
        main->SwitchPreviewPage(page);
        Settle(main);
        if (tile->IsVisible()) home = page;
        EXPECT_EQ(tips->IsVisible(), tile->IsVisible()) << page;
    }
    ASSERT_GE(home, 0);
    EXPECT_EQ(tips->GetAlpha(), 0);
    driver->Advance(std::chrono::milliseconds(100));
    driver->RunUntilIdle();
    EXPECT_EQ(tips->GetAlpha(), 255);
    const ui::UiRect at = tile->GetPos(), box = tips->GetPos();
    EXPECT_EQ(box.GetWidth(), 260);
    // As high as its text and button need: no more than the box's own padding under the button.
    const ui::UiRect button = main->FindControl(L"btn_receive_privilege")->GetPos();
    EXPECT_GE(box.bottom, button.bottom);
    EXPECT_LE(box.bottom - button.bottom, 8) << "box height " << box.GetHeight();
    EXPECT_NEAR((box.left + box.right) / 2, (at.left + at.right) / 2, 1);
    EXPECT_NEAR((box.top + box.bottom) / 2, (at.top + at.bottom) / 2, 1);
    // The tile's own words stay in sight beside the box: the notice that a window plays the
    // phone, on one line or two.
    {
        const std::shared_ptr<PadControl> session = UserData::GetInstance().sessions.at("HW-DEV-0007");
        auto* status = dynamic_cast<ui::Label*>(tile->FindSubControl(L"status_text"));
        ASSERT_NE(status, nullptr);
        for (bool sync : {false, true}) {
            SCOPED_TRACE(sync);
            UserData::GetInstance().syncOn = sync;
            UserData::GetInstance().syncMasterCode = "HW-DEV-0007";
            session->SetWindowOpenFlag(1);
            tile->RefreshInfo();
            driver->RunUntilIdle();
            ASSERT_TRUE(status->IsReallyVisible());
            EXPECT_EQ(status->GetText(), sync ? L"正在播放\n主控" : L"正在播放");
            const ui::UiRect words = status->GetPos(), tips_at = tips->GetPos();
            const bool apart = words.bottom <= tips_at.top || words.top >= tips_at.bottom;
            EXPECT_TRUE(apart) << "words " << words.top << ".." << words.bottom << ", box " << tips_at.top << ".."
                               << tips_at.bottom;
            EXPECT_GE(words.GetHeight(), status->EstimateContent({words.GetWidth(), 1000}).cy) << "room for the lines";
        }
        session->SetWindowOpenFlag(0);
        UserData::GetInstance().syncOn = false;
        UserData::GetInstance().syncMasterCode.clear();
        tile->RefreshInfo();
    }

    // Another page in front of the tiles takes the box with the tiles: the shop's price cards,
    // the activation page, the list rows show where it was, and take its clicks.
    const ui::UiPoint middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    auto covers = [&] {
        for (ui::Control* c = main->FindControlAt(middle); c; c = c->GetParent()) {
            if (c == tips) return true;
        }
        return false;
    };
    EXPECT_TRUE(covers());
    for (const wchar_t* page : {L"option_pay", L"option_active", L"btn_screen_list"}) {
        SCOPED_TRACE(WideToUtf8(page));
        if (std::wstring(page) == L"btn_screen_list") {
            ASSERT_TRUE(driver->Click(main, L"option_device"));
            Settle(main);
            ASSERT_TRUE(tips->IsReallyVisible());
        }
        ASSERT_TRUE(driver->Click(main, page));
        Settle(main);
        EXPECT_FALSE(tips->IsReallyVisible()) << main->preview_mode();
        EXPECT_FALSE(covers());
    }
    ASSERT_TRUE(driver->Click(main, L"btn_screen_preview"));
    Settle(main);
    EXPECT_TRUE(tips->IsReallyVisible()) << "back with its tile";

    main->SwitchPreviewPage(home == 0 ? 1 : 0);
    Settle(main);
    EXPECT_FALSE(tips->IsVisible()) << "the box stayed without its tile";
    main->SwitchPreviewPage(home);
    Settle(main);
    ASSERT_TRUE(tips->IsVisible());
    driver->Advance(std::chrono::milliseconds(100));  // placed over its tile, and seen
    ASSERT_TRUE(driver->Click(main, L"btn_receive_privilege"));
    EXPECT_FALSE(tips->IsVisible());
    EXPECT_NE(driver->FindWindow(window_class::GroupRenewForm), nullptr);
}

// Whatever the tile's size and direction, with or without the countdown under the picture,
// the notice that a window plays the phone is drawn the same with the reminder on the page
// as without it.
TEST_F(MainWindowTest, TheRenewalReminderLeavesItsTilesWordsInSightAtEverySize) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    ASSERT_EQ(main->reminder_mode(), 1);
    Item* tile = main->FindTile("HW-DEV-0007");
    ui::Control* tips = main->FindControl(L"expire_tips");
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tips, nullptr);
    auto* status = dynamic_cast<ui::Label*>(tile->FindSubControl(L"status_text"));
    ASSERT_NE(status, nullptr);
    const std::shared_ptr<PadControl> session = UserData::GetInstance().sessions.at("HW-DEV-0007");
    UserData::GetInstance().syncOn = true;  // two lines, the most room the words take
    UserData::GetInstance().syncMasterCode = "HW-DEV-0007";
    session->SetWindowOpenFlag(1);
    UserSettings& settings = UserSettings::GetInstance();
    for (bool countdown : {false, true}) {
        settings.expireFlashing = countdown;
        for (int direction : {0, 1}) {
            for (int scale = 0; scale <= 5; ++scale) {
                SCOPED_TRACE(testing::Message()
                             << "direction " << direction << " scale " << scale << " countdown " << countdown);
                settings.viewDirection = direction;
                settings.viewScale = scale;
                main->SwitchPreviewPage(0);
                Settle(main);
                main->SwitchPreviewPage(main->PageOfDisplayedIndex(main->IndexInDisplayedList("HW-DEV-0007")));
                Settle(main);
                driver->Advance(std::chrono::milliseconds(100));
                driver->RunUntilIdle();
                ASSERT_TRUE(tile->IsVisible());
                ASSERT_TRUE(tips->IsVisible());
                ASSERT_TRUE(status->IsReallyVisible());
                ASSERT_EQ(status->GetText(), L"正在播放\n主控");
                EXPECT_EQ(tile->FindSubControl(L"label_expire_time")->IsVisible(), countdown);

                const ui::Bitmap with = ui::RenderWindow(*main);
                tips->SetVisible(false);
                const ui::Bitmap without = ui::RenderWindow(*main);
                tips->SetVisible(true);
                ui::UiRect area = status->GetPos();
                area.Intersect(tile->FindSubControl(L"status_bk")->GetPos());
                const std::uint32_t ground =
                    without.GetPixel(static_cast<int>(area.left) + 1, static_cast<int>(area.top) + 1);
                int ink = 0, hidden = 0;
                for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom); ++y) {
                    for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right); ++x) {
                        if (without.GetPixel(x, y) == ground) continue;
                        ++ink;
                        if (with.GetPixel(x, y) != without.GetPixel(x, y)) ++hidden;
                    }
                }
                EXPECT_GT(ink, 0) << "no words drawn";
                EXPECT_EQ(hidden, 0) << "of " << ink << " drawn pixels; words " << status->GetPos().top << ".."
                                     << status->GetPos().bottom << ", box " << tips->GetPos().top << ".."
                                     << tips->GetPos().bottom << " alpha " << tips->GetAlpha();
            }
        }
    }
    session->SetWindowOpenFlag(0);
    settings.expireFlashing = false;
    UserData::GetInstance().syncOn = false;
    UserData::GetInstance().syncMasterCode.clear();
}

TEST_F(MainWindowTest, ListModeRowsTicksAndRefusals) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
    EXPECT_FALSE(main->preview_mode());
    EXPECT_EQ(dynamic_cast<ui::TabBox*>(main->FindControl(L"tabbox_device"))->GetCurSel(), 1);
    auto* list = dynamic_cast<ui::ListBox*>(main->FindControl(L"listbox_list_mode"));
    ASSERT_EQ(list->GetCount(), 10u);
    auto* row = dynamic_cast<ListItem*>(list->GetItemAt(0));
    ASSERT_NE(row, nullptr);
    row->pad()->expireSeconds = 90000;
    row->pad()->maintenanceStatus = 1;
    row->InitItem();
    EXPECT_EQ(dynamic_cast<ui::Label*>(row->FindSubControl(L"label_date"))->GetText(), L"1天1时");
    EXPECT_EQ(dynamic_cast<ui::Label*>(row->FindSubControl(L"label_status"))->GetText(), L"维护");

    // Unticking a phone displayed only because it was ticked removes its row at once.
    std::shared_ptr<PadInfo> pad = row->pad();
    auto* box = dynamic_cast<ui::CheckBox*>(row->FindSubControl(L"checkbox_select"));
    box->Selected(true, true);
    driver->RunUntilIdle();
    EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：1台");
    pad->shown = false;
    row = dynamic_cast<ListItem*>(list->GetItemAt(0));
    dynamic_cast<ui::CheckBox*>(row->FindSubControl(L"checkbox_select"))->Selected(false, true);
    driver->RunUntilIdle();
    EXPECT_EQ(list->GetCount(), 9u);

    // Group control on: a row's tick is put back at once.
    UserData::GetInstance().syncOn = true;
    row = dynamic_cast<ListItem*>(list->GetItemAt(0));
    box = dynamic_cast<ui::CheckBox*>(row->FindSubControl(L"checkbox_select"));
    box->Selected(true, true);
    driver->RunUntilIdle();
    EXPECT_FALSE(box->IsSelected());
    EXPECT_FALSE(row->pad()->ticked);
    UserData::GetInstance().syncOn = false;

    // The folds: the tool bars go and come back; the search bar stays folded when asked.
    ASSERT_TRUE(driver->Click(main, L"btn_fold"));
    EXPECT_FALSE(driver->IsVisible(main, L"box_fold_page"));
    EXPECT_FALSE(driver->IsVisible(main, L"search_layout"));
    ASSERT_TRUE(driver->Click(main, L"btn_fold"));
    EXPECT_TRUE(driver->IsVisible(main, L"search_layout"));
    ASSERT_TRUE(driver->Click(main, L"btn_search_fold"));
    EXPECT_FALSE(driver->IsVisible(main, L"search_layout"));
    EXPECT_TRUE(UserSettings::GetInstance().foldSearch);
    ASSERT_TRUE(driver->Click(main, L"btn_fold"));
    ASSERT_TRUE(driver->Click(main, L"btn_fold"));
    EXPECT_TRUE(driver->IsVisible(main, L"box_fold_page"));
    EXPECT_FALSE(driver->IsVisible(main, L"search_layout"));
    ASSERT_TRUE(driver->Click(main, L"btn_search_fold"));

    // Pressing the chosen mode again changes nothing.
    ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
    EXPECT_EQ(list->GetCount(), 9u);
    ASSERT_TRUE(driver->Click(main, L"btn_screen_preview"));
    Settle(main);
    EXPECT_TRUE(main->preview_mode());
    EXPECT_EQ(VisibleTiles(main).size(), static_cast<std::size_t>(std::min(9, main->tiles_per_page())));
}

// The list is drawn from the program's ticks. With no search run, 全选 in the tree displays
// every phone, ticked; unticked again, nothing is displayed, and the list shown afterwards
// holds no row of the ticked time, whichever mode the tick changes were made in.
TEST_F(MainWindowTest, ListModeRowsShowTheTicksThePhonesHave) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    Settle(main);
    auto* list = dynamic_cast<ui::ListBox*>(main->FindControl(L"listbox_list_mode"));
    ASSERT_NE(list, nullptr);
    auto rowsAgree = [&] {
        const UserData& store = UserData::GetInstance();
        ASSERT_EQ(list->GetCount(), store.displayedCodes.size());
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ListItem*>(list->GetItemAt(i));
            ASSERT_NE(row, nullptr);
            SCOPED_TRACE(row->pad()->instanceCode);
            EXPECT_EQ(row->pad()->instanceCode, store.displayedCodes[i]);
            EXPECT_EQ(row->FindSubControl(L"checkbox_select")->IsSelected(), row->pad()->ticked);
        }
    };
    for (bool untickInTheList : {false, true}) {
        SCOPED_TRACE(untickInTheList ? "unticked with the list shown" : "unticked with the grid shown");
        ASSERT_TRUE(driver->Click(main, L"btn_group_all"));
        Settle(main);
        ASSERT_NE(Text(main, L"label_ticked_total"), L"勾选：0台");
        ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
        Settle(main);
        ASSERT_GT(list->GetCount(), 0u);
        rowsAgree();
        if (!untickInTheList) {
            ASSERT_TRUE(driver->Click(main, L"btn_screen_preview"));
            Settle(main);
        }
        ASSERT_TRUE(driver->Click(main, L"btn_group_all"));
        Settle(main);
        if (!untickInTheList) {
            ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
            Settle(main);
        }
        EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：0台");
        rowsAgree();
        ASSERT_TRUE(driver->Click(main, L"btn_screen_preview"));
        Settle(main);
    }
}

// A phone listed only because its group was ticked leaves the list when the user unticks it
// there: the list is rebuilt from inside the click on that row's own check box.
TEST_F(MainWindowTest, UntickingAGroupsPhoneInTheListRebuildsTheListUnderTheClick) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto centre = [](ui::Control* c) {
        const ui::UiRect& r = c->GetPos();
        return ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The group of two phones, ticked with its box in the device tree.
    auto* group = dynamic_cast<GroupItem*>(main->FindControl(L"102"));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->checkbox(), nullptr);
    ASSERT_TRUE(group->checkbox()->IsReallyVisible());
    driver->ClickAt(main, centre(group->checkbox()));
    Settle(main);
    ASSERT_EQ(Text(main, L"label_ticked_total"), L"勾选：2台");

    ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
    Settle(main);
    auto* list = dynamic_cast<ui::ListBox*>(main->FindControl(L"listbox_list_mode"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    auto* first = dynamic_cast<ListItem*>(list->GetItemAt(0));
    auto* second = dynamic_cast<ListItem*>(list->GetItemAt(1));
    ASSERT_TRUE(first && second);
    const std::string kept = first->pad()->instanceCode;
    const std::shared_ptr<PadInfo> unticked = second->pad();
    ui::Control* box = second->FindSubControl(L"checkbox_select");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsSelected());

    driver->ClickAt(main, centre(box));
    Settle(main);
    EXPECT_FALSE(unticked->ticked);
    EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：1台");
    ASSERT_EQ(list->GetCount(), 1u);
    auto* left = dynamic_cast<ListItem*>(list->GetItemAt(0));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->pad()->instanceCode, kept);
    EXPECT_TRUE(left->FindSubControl(L"checkbox_select")->IsSelected());
}

TEST_F(MainWindowTest, AWindowOfAnEarlierSignInKeepsTheNewAccountsLock) {
    ConfigManager& config = ConfigManager::GetInstance();
    ASSERT_TRUE(config.LockAccount(L"13800138000"));
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    // A quick switch signs the next account in before the old window goes.
    ASSERT_TRUE(config.LockAccount(L"13900139000"));
    main->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_FALSE(config.IsAccountFree(L"13900139000"));
    EXPECT_TRUE(config.IsSignedIn());
    EXPECT_TRUE(config.IsAccountFree(L"13800138000"));

    // Without a later sign-in the window lets go of its own.
    main = OpenMain();
    ASSERT_NE(main, nullptr);
    main->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_TRUE(config.IsAccountFree(L"13900139000"));
    EXPECT_FALSE(config.IsSignedIn());
}

}  // namespace

namespace {

TEST_F(MainWindowTest, TheExpiryCountdownFlashesAndStops) {
    static std::int64_t now = 1'900'000'000;
    SetTileClockForTesting([] { return now; });
    UserSettings::GetInstance().expireFlashing = true;
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    Item* tile = main->FindTile(UserData::GetInstance().displayedCodes.front());
    ASSERT_NE(tile, nullptr);
    UserData::GetInstance().lastListTime = now;
    tile->pad()->expireSeconds = 200;
    tile->RefreshInfo();
    auto* label = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_expire_time"));
    auto* title = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_title"));
    ASSERT_TRUE(tile->countdown_running());
    EXPECT_TRUE(label->IsVisible());
    EXPECT_EQ(label->GetText(), L"剩余时间 " + FormatRemainingTime(200));
    // Each tick the border alternates; under 180 s every tick rewrites the text in turn.
    driver->Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(tile->GetBorderColor(), L"#FFFF3C00");
    EXPECT_EQ(title->GetStateTextColor(ui::kControlStateNormal), L"#FFFF3C00");
    driver->Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(tile->GetBorderColor(), L"#FF26CB78");
    EXPECT_EQ(label->GetText(), L"剩余时间 " + FormatRemainingTime(198));
    driver->Advance(std::chrono::milliseconds(188000));
    // The label's outline takes the alternating colour at each text change, its text keeps
    // its own colour.
    const std::uint32_t stroke = label->GetEffects().stroke_color;
    EXPECT_TRUE(stroke == Item::kAlertColor || stroke == Item::kTextBlue) << std::hex << stroke;
    driver->Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(label->GetEffects().stroke_color, stroke == Item::kAlertColor ? Item::kTextBlue : Item::kAlertColor);
    EXPECT_EQ(label->GetStateTextColor(ui::kControlStateNormal), L"#FFFF3C00");
    driver->Advance(std::chrono::milliseconds(9000));
    EXPECT_EQ(label->GetText(), L"设备已到期");
    // Past the end the border goes on flashing until a list stops the countdown.
    const std::wstring border = tile->GetBorderColor();
    driver->Advance(std::chrono::milliseconds(1000));
    EXPECT_NE(tile->GetBorderColor(), border);
    EXPECT_TRUE(tile->countdown_running());
    EXPECT_EQ(label->GetText(), L"设备已到期");
    // More than three days left: the countdown stops and the tile looks plain again.
    tile->pad()->expireSeconds = 400000;
    tile->RefreshInfo();
    EXPECT_FALSE(tile->countdown_running());
    EXPECT_FALSE(label->IsVisible());
    EXPECT_EQ(tile->GetBorderColor(), L"splitline_level2");
    SetTileClockForTesting(nullptr);
}

TEST_F(MainWindowTest, TheFailurePageExchangesThePhoneOnlyAfterTheConfirmation) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    Item* faulty = main->FindTile("CPH-DEV-0004");
    ASSERT_NE(faulty, nullptr);
    const std::string path = "/app/instance/change/" + std::to_string(faulty->pad()->id);
    faulty->ConfirmChangeDevice();
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0]->GetContent()->GetText().find(L"将为您随机更换一台云手机"), std::wstring::npos);
    boxes[0]->GetNoButton()->Activate();
    driver->RunUntilIdle();
    DrainNet();
    EXPECT_EQ(Sent(path), 0u);

    faulty->ConfirmChangeDevice();
    TakeBox();
    DrainNet();
    EXPECT_EQ(Sent(path), 1u);
    // The change asks for the list again: let that refresh end before the window goes.
    Settle(main);
    DrainNet();
}

TEST_F(MainWindowTest, TheTileMenuMovesAPhoneThroughTheGroupSubMenu) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    const std::string code = UserData::GetInstance().displayedCodes.front();
    ASSERT_TRUE(driver->RightClick(main, Utf8ToWide(code)));
    ASSERT_NE(driver->OpenMenu(), nullptr);
    const std::vector<std::wstring> items = driver->MenuItems();
    EXPECT_EQ(std::count(items.begin(), items.end(), L"menu_batch_rename"), 0);
    auto* vmid = dynamic_cast<ui::Label*>(driver->OpenMenu()->FindControl(L"label_vmid"));
    ASSERT_NE(vmid, nullptr);
    EXPECT_EQ(vmid->GetText(), L"复制设备号[" + Utf8ToWide(Pad(code.c_str())->instanceId) + L"]");

    ASSERT_TRUE(driver->Hover(driver->OpenMenu(), L"menu_group"));
    nim_comp::CMenuWnd* groups = FindGroupListMenu();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetWindowText(), L"MenuWnd");
    auto* list = dynamic_cast<ui::ListBox*>(groups->FindControl(L"listbox_group"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), UserData::GetInstance().groupOrder.size());
    ASSERT_TRUE(driver->Click(groups, L"menu_element"));
    DrainNet();
    const auto moves = service.requests_to("/api/app/group/move/instance");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NE(moves[0].body.find("\"deviceIds\":[" + std::to_string(Pad(code.c_str())->id) + "]"), std::string::npos)
        << moves[0].body;
    EXPECT_NE(moves[0].body.find("\"id\":" + std::to_string(UserData::GetInstance().groupOrder.front())),
              std::string::npos)
        << moves[0].body;
}

TEST_F(MainWindowTest, TheShopPagesAndTheSignInWindowOpenFromTheSideBarAndHeader) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->shop(), nullptr);
    auto* tabs = dynamic_cast<ui::TabBox*>(main->FindControl(L"tabbox_main"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetCurSel(), 0);

    // The side bar's purchase option: the purchase page with the catalogue's four tiers.
    service.ClearRequests();
    ASSERT_TRUE(driver->Click(main, L"option_pay"));
    ASSERT_TRUE(driver->RunUntil([main] { return main->shop()->page().currentTier == "VIP1"; }));
    Settle(main);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(service.requests_to("/api/app/vip/v2/pc/package/versionList").size(), 1u);
    auto* tiers = dynamic_cast<ui::Box*>(main->FindControl(L"tile_viplist"));
    ASSERT_NE(tiers, nullptr);
    ASSERT_EQ(tiers->GetCount(), 4u);
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < tiers->GetCount(); ++i) {
        auto* name =
            dynamic_cast<ui::Label*>(dynamic_cast<ui::Box*>(tiers->GetItemAt(i))->FindSubControl(L"pay_tab_name"));
        names.push_back(name ? name->GetText() : L"<none>");
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"畅玩型", L"标准型", L"高级型", L"旗舰型"}));
    EXPECT_TRUE(tiers->GetItemAt(0)->IsSelected());

    // The header's sign-in button shows the sign-in window made hidden at set-up.
    SignForm* sign = main->sign_form();
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->IsWindowVisible());
    ASSERT_TRUE(driver->Click(main, L"btn_sign"));
    DrainNet();
    EXPECT_TRUE(sign->IsWindowVisible());
    EXPECT_EQ(sign->GetParentHWND(), main->GetHWND());
}

}  // namespace

namespace {

// A double click on the grid, the tree or the list unselects their rows through the
// select-all, which reports the change once: the recount, the page and the tree follow once.
TEST_F(MainWindowTest, ADoubleClickReportsOneSelection) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    for (const wchar_t* name : {L"tile_list", L"listbox_list_mode", L"padcode_tree"}) {
        SCOPED_TRACE(testing::Message() << WideToUtf8(name));
        if (std::wstring(name) == L"listbox_list_mode") {
            ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
        }
        ASSERT_TRUE(driver->Click(main, L"option_all"));
        Settle(main);
        ASSERT_EQ(Text(main, L"label_ticked_total"), L"勾选：10台");
        ui::Control* list = main->FindControl(name);
        ASSERT_NE(list, nullptr);
        // The grid unticks the tiles of its page, the list every row.
        const std::size_t left = std::wstring(name) == L"tile_list" ? 10 - VisibleTiles(main).size() : 0;
        int selects = 0;
        list->AttachSelect([&selects](ui::EventArgs*) { return ++selects, true; });
        // The toolkit reports a double click on a row as the list's own (covered by its tests).
        list->SendEvent(ui::kEventMouseDoubleClick);
        Settle(main);
        EXPECT_EQ(selects, 1);
        if (std::wstring(name) != L"padcode_tree") {
            EXPECT_EQ(Text(main, L"label_ticked_total"), L"勾选：" + std::to_wstring(left) + L"台");
        }
    }
}

// A sort chosen while the list is shown reorders its rows at once, so a click aimed at a row
// a moment later opens the phone the user saw there.
TEST_F(MainWindowTest, AChosenSortReordersTheListAtOnce) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    ASSERT_TRUE(driver->Click(main, L"btn_screen_list"));
    auto* list = dynamic_cast<ui::ListBox*>(main->FindControl(L"listbox_list_mode"));
    ASSERT_NE(list, nullptr);
    auto rows = [list] {
        std::vector<std::string> codes;
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            if (auto* row = dynamic_cast<ListItem*>(list->GetItemAt(i))) codes.push_back(row->pad()->instanceCode);
        }
        return codes;
    };
    const std::vector<std::string> before = rows();
    ASSERT_EQ(before.size(), 10u);
    // Each phone a different time left, the list's last first.
    for (std::size_t i = 0; i < before.size(); ++i) Pad(before[i].c_str())->expireSeconds = 100000 - 1000 * int(i);
    ASSERT_TRUE(driver->Click(main, L"btn_sort"));
    ASSERT_TRUE(driver->ChooseMenuItem(L"menu_remain_time"));
    driver->RunUntilIdle();
    EXPECT_EQ(UserSettings::GetInstance().sortDeivceTree, 4);
    EXPECT_EQ(rows(), std::vector<std::string>(before.rbegin(), before.rend()));
    EXPECT_EQ(UserData::GetInstance().displayedCodes, rows());
}

// The unread-articles check runs once, 5 s after the window came up; the 600 s round asks for
// the reminder again, never for the articles.
TEST_F(MainWindowTest, ArticlesAreCheckedOnceTheReminderEveryTenMinutes) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    driver->Advance(std::chrono::milliseconds(5000));
    DrainNet();
    EXPECT_EQ(Sent("/app/article/list"), 1u);
    EXPECT_EQ(Sent("/app/activity/reminder"), 1u);
    for (std::size_t round = 1; round <= 2; ++round) {
        driver->Advance(std::chrono::minutes(10));
        ASSERT_TRUE(driver->RunUntil([&] { return Sent("/app/activity/reminder") == 1 + round; })) << round;
        DrainNet();
    }
    EXPECT_EQ(Sent("/app/article/list"), 1u);
}

// A long group name is cut inside its tree row, its counts and expiry note beside it on the
// row; the whole title is the row's tooltip.
TEST_F(MainWindowTest, ALongGroupNameIsCutInsideItsRow) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    UserData& store = UserData::GetInstance();
    ASSERT_FALSE(store.groupOrder.empty());
    const std::int64_t id = store.groupOrder.front();
    std::string name;
    for (int i = 0; i < 40; ++i) name += "很长的分组名";
    store.groups.at(id)->groupName = name;
    main->BuildDeviceTree();
    driver->RunUntilIdle();
    ui::Control* row = main->FindControl(std::to_wstring(id));
    ASSERT_NE(row, nullptr);
    auto* title = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_title"));
    ui::Control* desc = row->FindSubControl(L"label_desc");
    ASSERT_NE(title, nullptr);
    const ui::UiRect tree = main->FindControl(L"padcode_tree")->GetPos();
    EXPECT_GT(title->GetPos().GetWidth(), 0);
    EXPECT_LE(title->GetPos().right, tree.right);
    EXPECT_LE(desc->GetPos().right, tree.right);
    EXPECT_EQ(title->GetText().rfind(Utf8ToWide(name), 0), 0u);
    EXPECT_EQ(title->GetToolTipText(), title->GetText());
}

// A tile whose phone has sent no picture says it is loading, then that there is none; the
// hint goes once a picture is drawn.
TEST_F(MainWindowTest, ATileWithoutAPictureSaysSo) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    // A phone without a session id is never connected: no picture comes by itself.
    const std::shared_ptr<PadInfo> pad = Pad("BD-DEV-0005");
    pad->sessionId.clear();
    SearchAll(main);
    main->SwitchPreviewPage(main->PageOfDisplayedIndex(main->IndexInDisplayedList("BD-DEV-0005")));
    Settle(main);
    Item* tile = main->FindTile("BD-DEV-0005");
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->IsVisible());
    ASSERT_EQ(TilePage(tile), Item::kPageVideo);
    auto* hint = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_picture_hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsVisible());
    EXPECT_EQ(hint->GetText(), Item::kPictureLoading);
    driver->Advance(std::chrono::seconds(Item::kPictureWaitSeconds));
    EXPECT_TRUE(hint->IsVisible());
    EXPECT_EQ(hint->GetText(), Item::kNoPicture);
    {
        // The words stand in the middle of the picture area, where the picture would be.
        const ui::Bitmap shot = ui::RenderWindow(*main);
        const ui::UiRect area = hint->GetParent()->GetPos();
        const std::uint32_t ground = shot.GetPixel(static_cast<int>(area.left) + 2, static_cast<int>(area.top) + 2);
        // Clear of the area's edges, where the page's scroll bar may lie over it.
        int top = -1, bottom = -1, left = -1, right = -1;
        for (int y = static_cast<int>(area.top) + 12; y < static_cast<int>(area.bottom) - 12; ++y) {
            for (int x = static_cast<int>(area.left) + 12; x < static_cast<int>(area.right) - 12; ++x) {
                if (((shot.GetPixel(x, y) >> 8) & 0xFF) < ((ground >> 8) & 0xFF) + 40) continue;
                if (top < 0) top = y;
                bottom = y;
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
        ASSERT_GE(top, 0) << "no words drawn";
        EXPECT_NEAR((top + bottom) / 2.0, (area.top + area.bottom) / 2.0, 3) << top << ".." << bottom;
        EXPECT_NEAR((left + right) / 2.0, (area.left + area.right) / 2.0, 3) << left << ".." << right;
    }

    // Off the page and back: it waits afresh.
    tile->SetVisible(false);
    tile->SetVisible(true);
    EXPECT_EQ(hint->GetText(), Item::kPictureLoading);
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF336699u);
    tile->GetVideoDisplay()->onFrame(16, 16, pixels.data(), static_cast<int>(pixels.size() * 4), 1);
    driver->Advance(std::chrono::seconds(1));
    EXPECT_FALSE(hint->IsVisible());
    driver->Advance(std::chrono::seconds(Item::kPictureWaitSeconds));
    EXPECT_FALSE(hint->IsVisible());
}

// An in-house phone listed without its SDK key pair (as the stand-in lists one bought in its
// shop) cannot connect: showing its page, once and again, makes no SDK phone object, so the SDK
// logs no refusal, and its tile says what any tile still waiting for a picture says.
TEST_F(MainWindowTest, AnInHousePhoneListedWithoutItsKeysMakesNoPhoneObject) {
    Json::Value listed(Json::objectValue);
    listed["id"] = 70001;
    listed["instanceCode"] = "CPH-NOKEY-01";
    listed["instanceId"] = "CPH-NOKEY-01";
    listed["instanceName"] = "无密钥手机";
    listed["channelCode"] = "intelligent";
    listed["uuid"] = "u-10001";
    ASSERT_TRUE(service.accounts().AddPhone(kDemo, listed));
    std::mutex mutex;
    std::vector<std::string> refusals;
    base::IBaseLogInterface::GetLogInstance()->SetSink([&](int level, int, const std::string& text) {
        // The SDK's refusals of a phone object (its other errors belong to other phones).
        const bool refusal = text.find("[HANDSET]Data param") == 0 || text.find("[HANDSET]CheckParam") == 0 ||
                             text.find("[HANDSET]QV Phone Init failed") == 0;
        if (level < 60 || !refusal) return;
        std::lock_guard lock(mutex);
        refusals.push_back(text);
    });
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    // That phone alone is displayed: no other start waits for a turn before its own.
    ASSERT_TRUE(driver->Type(main, L"rich_main_search", L"CPH-NOKEY-01"));
    SearchAll(main);
    ASSERT_EQ(VisibleTiles(main), std::vector<std::string>{"CPH-NOKEY-01"});
    const auto session = UserData::GetInstance().sessions.at("CPH-NOKEY-01");
    ASSERT_NE(dynamic_cast<PadControlIC*>(session.get()), nullptr);
    for (int shown = 0; shown < 2; ++shown) {
        main->SwitchPreviewPage(0);
        Settle(main);
        // The page's start has run once it no longer waits for its turn (the starts are
        // paced on the task clock).
        for (int step = 0; step < 50 && (session->GetState() & kPadStarting) != 0; ++step)
            driver->Advance(std::chrono::milliseconds(100));
        ASSERT_EQ(session->GetState() & kPadStarting, 0u) << shown;
    }
    base::IBaseLogInterface::GetLogInstance()->SetSink({});
    EXPECT_EQ(refusals, std::vector<std::string>{});
    EXPECT_FALSE(session->IsActive());
    Item* tile = main->FindTile("CPH-NOKEY-01");
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->IsVisible());
    ASSERT_EQ(TilePage(tile), Item::kPageVideo);
    auto* hint = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_picture_hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetText(), Item::kPictureLoading);
}

// The run command's generated phones: phones the stand-in lists but streams nothing for. Their
// tiles, like any without a picture, say they are loading and then that there is no picture.
class GeneratedPhonesTest : public MainWindowTest {
protected:
    static devservice::Options WithGenerated() {
        devservice::Options options;
        options.accounts.demo_phones = 2;
        return options;
    }
    GeneratedPhonesTest() : MainWindowTest(WithGenerated()) {}
};

TEST_F(GeneratedPhonesTest, TheirTilesReachNoPictureAndSayIt) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    SearchAll(main);
    std::map<int, std::vector<std::string>> byPage;
    for (const char* code : {"GEN-00001", "GEN-00002"}) {
        byPage[main->PageOfDisplayedIndex(main->IndexInDisplayedList(code))].push_back(code);
    }
    for (const auto& [page, codes] : byPage) {
        SCOPED_TRACE(page);
        main->SwitchPreviewPage(page);
        Settle(main);
        std::vector<ui::Label*> hints;
        for (const std::string& code : codes) {
            Item* tile = main->FindTile(code);
            ASSERT_NE(tile, nullptr) << code;
            ASSERT_TRUE(tile->IsVisible()) << code;
            auto* hint = dynamic_cast<ui::Label*>(tile->FindSubControl(L"label_picture_hint"));
            ASSERT_NE(hint, nullptr) << code;
            EXPECT_EQ(hint->GetText(), Item::kPictureLoading) << code;
            hints.push_back(hint);
        }
        // A list refreshed meanwhile does not start the wait again.
        driver->Advance(std::chrono::seconds(Item::kPictureWaitSeconds / 2));
        main->RequestInstanceList();
        DrainNet();
        Settle(main);
        driver->Advance(std::chrono::seconds(Item::kPictureWaitSeconds / 2 + 1));
        for (ui::Label* hint : hints) {
            EXPECT_TRUE(hint->IsVisible());
            EXPECT_EQ(hint->GetText(), Item::kNoPicture);
        }
    }
}

}  // namespace
