#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "base/text_convert.h"
#include "main/tests/main_window_fixture.h"
#include "core/model/clipboard_history.h"
#include "core/model/window_messages.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "main/main_desktop.h"
#include "main/pad_sort.h"
#include "main/program_icon.h"
#include "main/setting_host_impl.h"
#include "main/tray_menu.h"
#include "os/desktop_services.h"
#include "pad/tests/pad_form_test_env.h"
#include "settings/setting_form.h"
#include "shop/sign_form.h"
#include "ui/control/label.h"
#include "ui/control/tab_box.h"
#include "ui/core/hot_key_service.h"
#include "ui/core/window_backend.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/hotkey_adapter.h"
#include "ui_ext/page_opener.h"
#include "ui_ext/tests/open_boxes.h"

namespace {

using namespace signin_test;

constexpr int kVkQ = 0x51;
constexpr int kVkS = 0x53;
constexpr std::uint16_t kCtrlQ = 593;

// The main window on the program's skin against the stand-in with the demo phones, the
// desktop's clipboard, hot keys, tray and browser as their recording doubles, and phone
// sessions that only record (no phone window starts a stream).
class MainActionsTest : public main_test::MainWindowFixture {
protected:
    MainActionsTest() : MainWindowFixture(false) {}
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ui::ConnectDesktopHotKeys(desk.services());
        SetMainDesktop({desk.clipboard, desk.tray, desk.url_opener});
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        SetMainDesktop({});
        ui::SetHotKeyService(nullptr);
        ui::Screen::Reset();
    }
    MainForm* OpenMain() {
        MainForm* main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        if (main) ScriptSessions();
        return main;
    }
    // Every phone's session replaced by one that records, before any window borrows it.
    void ScriptSessions() {
        UserData& store = UserData::GetInstance();
        for (const std::string& code : store.orderedCodes) {
            auto session = std::make_shared<pad_test::ScriptedSession>(store.padInfos.at(code));
            store.sessions[code] = session;
        }
    }
    PadForm* OpenPad(MainForm* main, const std::string& code) {
        ui::SendMessage(main->GetHWND(), WM_MAIN_OPEN_PAD, reinterpret_cast<ui::WPARAM>(code.c_str()), 0);
        driver->RunUntilIdle();
        return Pad(code);
    }
    static PadForm* Pad(const std::string& code) {
        return dynamic_cast<PadForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(PadForm::kClassName, Utf8ToWide(code)));
    }
    static std::size_t PadWindowCount() {
        return nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName).size();
    }
    static const std::vector<std::string>& Codes() { return UserData::GetInstance().orderedCodes; }
    std::wstring BoxText() { return TakeBox().first; }

    os::RecordingDesktopServices desk;
};

TEST_F(MainActionsTest, OpeningFindsOrCreatesOneWindowPerListedPhone) {
    struct Direction {
        int screenDirection;
        bool settingScreen;
        int orientation;
    };
    for (const Direction& row : {Direction{0, true, 1}, Direction{0, false, 0}, Direction{1, true, 0},
                                 Direction{2, false, 1}, Direction{7, true, 0}}) {
        UserSettings::GetInstance().screenDirection = row.screenDirection;
        UserSettings::GetInstance().settingScreen = row.settingScreen;
        EXPECT_EQ(NewPadWindowOrientation(), row.orientation) << row.screenDirection << " " << row.settingScreen;
    }

    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(OpenPad(main, "NO-SUCH-PHONE"), nullptr);
    EXPECT_EQ(PadWindowCount(), 0u);

    UserSettings::GetInstance().screenDirection = 1;
    PadForm* first = OpenPad(main, Codes()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOrientation(), 0);
    first->Minimize();
    UserSettings::GetInstance().screenDirection = 2;  // asks portrait now: the open window keeps its own
    EXPECT_EQ(OpenPad(main, Codes()[0]), first);
    EXPECT_FALSE(first->IsIconic());
    EXPECT_EQ(first->GetOrientation(), 0);
    EXPECT_EQ(PadWindowCount(), 1u);

    ASSERT_NE(OpenPad(main, Codes()[1]), nullptr);
    ASSERT_NE(OpenPad(main, Codes()[2]), nullptr);
    EXPECT_EQ(PadWindowCount(), 3u);
    UserSettings::GetInstance().onlyOpenOne = true;
    EXPECT_NE(OpenPad(main, Codes()[1]), nullptr);
    driver->RunUntilIdle();
    EXPECT_EQ(PadWindowCount(), 1u);
    EXPECT_NE(Pad(Codes()[1]), nullptr);
}

TEST_F(MainActionsTest, ArrangingPlacesTheWindowsOnTheMainWindowsMonitorInTreeOrder) {
    // The main window sits on the second monitor, whose work area starts at (4000, 30); the
    // first one is large enough for any phone window's size limits.
    ui::Screen::SetMonitors({{ui::UiRect(0, 0, 4000, 4000), ui::UiRect(0, 0, 4000, 3960)},
                             {ui::UiRect(4000, 0, 5920, 4000), ui::UiRect(4000, 30, 5920, 4000)}});
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    main->MoveWindow(4200, 200);
    const ui::UiRect corner = main->GetShadowCorner();
    const int ml = static_cast<int>(corner.left), mt = static_cast<int>(corner.top);
    const int shadowW = ml + static_cast<int>(corner.right), shadowH = mt + static_cast<int>(corner.bottom);

    // Opened in list order, arranged by remaining time: third, first, second.
    UserData& store = UserData::GetInstance();
    const std::vector<std::string> opened(Codes().begin(), Codes().begin() + 3);
    const std::int64_t remaining[] = {300, 500, 100};
    for (int k = 0; k < 3; ++k) {
        store.padInfos.at(opened[k])->expireSeconds = remaining[k];
        ASSERT_NE(OpenPad(main, opened[k]), nullptr);
    }
    const std::vector<std::string> order = {opened[2], opened[0], opened[1]};
    UserSettings& settings = UserSettings::GetInstance();
    settings.sortDeivceTree = kSortRemainTime;

    struct Case {
        const char* name;
        bool portrait, byColumns;
        int columns, width, height;
        bool cover;
        // The expected step W x H and the columns; W 0 means nothing may move.
        int W, H, n;
    };
    const Case cases[] = {
        {"portrait, 2 columns", true, true, 2, 405, 720, false, 960, 1706, 2},
        // 1920 = 2 x 720 + 480, and 480 / 720 is at least 0.44: a third column.
        {"landscape, fixed size", false, false, 2, 405, 720, false, 720, 405, 3},
        {"columns 0 counts as 1", true, true, 0, 405, 720, false, 1920, 3413, 1},
        {"covering the tool bars", true, true, 3, 405, 720, true, 640, 1137, 3},
        {"no width: nothing moves", true, false, 2, 0, 720, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.settingScreen = c.portrait;
        settings.windowAlignCol = c.byColumns;
        settings.alignColumns = c.columns;
        settings.windowWidth = c.width;
        settings.windowHeight = c.height;
        settings.coverToolbar = c.cover;
        std::vector<ui::UiRect> before;
        for (const std::string& code : order) before.push_back(Pad(code)->GetWindowRect());
        ASSERT_TRUE(driver->Click(main, L"btn_align_window"));
        for (std::size_t k = 0; k < order.size(); ++k) {
            const ui::UiRect rc = Pad(order[k])->GetWindowRect();
            if (c.W == 0) {
                EXPECT_EQ(rc, before[k]) << k;
                continue;
            }
            EXPECT_EQ(Pad(order[k])->GetOrientation(), c.portrait ? 1 : 0);
            const int cover = c.cover ? 40 : 0;
            const int column = static_cast<int>(k) % c.n, row = static_cast<int>(k) / c.n;
            EXPECT_EQ(rc.left, 4000 - ml + column * c.W) << k;
            EXPECT_EQ(rc.top, 30 - mt + row * c.H) << k;
            EXPECT_EQ(rc.GetWidth(), c.W + shadowW + cover) << k;
            EXPECT_EQ(rc.GetHeight(), c.H + shadowH + cover) << k;
        }
    }

    // A minimised window is restored first; the hot key arranges as the button does.
    Pad(order[0])->Minimize();
    settings.windowAlignCol = true;
    settings.alignColumns = 2;
    settings.coverToolbar = false;
    EXPECT_TRUE(desk.hot_keys->Press(os::kModControl, kVkS));
    driver->RunUntilIdle();
    EXPECT_FALSE(Pad(order[0])->IsIconic());
    EXPECT_EQ(Pad(order[1])->GetWindowRect().left, 4000 - ml + 960);

    // Ctrl+Q closes them all.
    EXPECT_TRUE(desk.hot_keys->Press(os::kModControl, kVkQ));
    driver->RunUntilIdle();
    EXPECT_EQ(PadWindowCount(), 0u);
}

// On a screen lower than a column's window is tall, each phone window keeps its proportions
// and comes out narrower and lower than its share: the next window starts where the one
// before it ends, and the next row where the row above ends, with no gap between them.
TEST_F(MainActionsTest, ArrangedWindowsTrimmedByTheirOwnLimitsStandEdgeToEdge) {
    ui::Screen::SetMonitors({{ui::UiRect(0, 0, 1600, 1000), ui::UiRect(0, 0, 1600, 960)}});
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    main->MoveWindow(100, 50);
    const ui::UiRect corner = main->GetShadowCorner();
    const int shadowW = static_cast<int>(corner.left + corner.right);
    const int shadowH = static_cast<int>(corner.top + corner.bottom);
    for (int k = 0; k < 4; ++k) ASSERT_NE(OpenPad(main, Codes()[k]), nullptr);
    UserSettings& settings = UserSettings::GetInstance();
    ASSERT_TRUE(settings.settingScale);

    struct Case {
        const char* name;
        int columns;
        bool cover;
        int rowLength;  // windows per row
    };
    for (const Case& c : {Case{"2 columns", 2, false, 2}, Case{"3 columns covering the tool bars", 3, true, 3}}) {
        SCOPED_TRACE(c.name);
        settings.settingScreen = true;
        settings.windowAlignCol = true;
        settings.alignColumns = c.columns;
        settings.coverToolbar = c.cover;
        ASSERT_TRUE(driver->Click(main, L"btn_align_window"));
        std::vector<ui::UiRect> rects;
        for (int k = 0; k < 4; ++k) rects.push_back(Pad(Codes()[k])->GetWindowRect());
        std::sort(rects.begin(), rects.end(), [](const ui::UiRect& a, const ui::UiRect& b) {
            return a.top != b.top ? a.top < b.top : a.left < b.left;
        });
        const int cover = c.cover ? 40 : 0;
        // The column's share is wider than the window may be at the screen's height.
        EXPECT_LT(rects[0].GetWidth(), 1600 / c.columns + shadowW + cover);
        EXPECT_EQ(rects[0].left, -corner.left);
        EXPECT_EQ(rects[0].top, -corner.top);
        for (int k = 1; k < 4; ++k) {
            const ui::UiRect& rc = rects[k];
            if (k % c.rowLength != 0) {
                const ui::UiRect& before = rects[k - 1];
                EXPECT_EQ(rc.left, before.right - shadowW - cover) << k;
                EXPECT_EQ(rc.top, before.top) << k;
            } else {
                const ui::UiRect& above = rects[k - c.rowLength];
                EXPECT_EQ(rc.left, above.left) << k;
                EXPECT_EQ(rc.top, above.bottom - shadowH - cover) << k;
            }
        }
    }
}

TEST_F(MainActionsTest, TheBossKeyHidesEveryWindowButTheSignInRewardsAndShowsThemAgain) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(MainForm::AllWindowsShown());
    PadForm* pad = OpenPad(main, Codes()[0]);
    ASSERT_NE(pad, nullptr);
    ShowSignForm(main->sign_form());
    driver->RunUntilIdle();
    ASSERT_TRUE(main->sign_form()->IsWindowVisible());

    main->ToggleAllWindows();
    EXPECT_FALSE(MainForm::AllWindowsShown());
    EXPECT_FALSE(main->IsWindowVisible());
    EXPECT_FALSE(pad->IsWindowVisible());
    EXPECT_TRUE(main->sign_form()->IsWindowVisible());

    main->ToggleAllWindows();
    EXPECT_TRUE(MainForm::AllWindowsShown());
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_TRUE(pad->IsWindowVisible());
}

TEST_F(MainActionsTest, HotKeysAreRegisteredReportedAndReleased) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetGlobalHotKeys(), (std::vector<int>{1000, 1001}));
    EXPECT_TRUE(desk.hot_keys->IsGrabbed(os::kModControl, kVkQ));
    EXPECT_TRUE(desk.hot_keys->IsGrabbed(os::kModControl, kVkS));
    EXPECT_TRUE(OpenBoxes().empty());

    // Moving "close all" to Ctrl+D releases Ctrl+Q; then another program takes Ctrl+Q.
    main->RegisterHotKeyWithNotice(static_cast<std::uint16_t>(0x200 | 'D'), 1000);
    EXPECT_FALSE(desk.hot_keys->IsGrabbed(os::kModControl, kVkQ));
    EXPECT_FALSE(desk.hot_keys->Press(os::kModControl, kVkQ));
    desk.hot_keys->HoldByOtherProgram(os::kModControl, kVkQ);

    for (bool hint : {true, false}) {
        SCOPED_TRACE(hint);
        UserSettings::GetInstance().keyConflictHint = hint;
        main->RegisterHotKeyWithNotice(kCtrlQ, 1003);
        driver->RunUntilIdle();
        EXPECT_EQ(BoxText(), hint ? L"快捷键【Ctrl+q】被其他程序占用了！" : L"");
        EXPECT_EQ(main->GetGlobalHotKeys(), (std::vector<int>{1001, 1000}));
    }

    // Group control by hot key needs two ticked phones, as the check box does.
    UserData::GetInstance().padInfos.at(Codes()[0])->ticked = true;
    main->RegisterHotKeyWithNotice(static_cast<std::uint16_t>(0x200 | 'G'), 1002);
    EXPECT_TRUE(desk.hot_keys->Press(os::kModControl, 'G'));
    driver->RunUntilIdle();
    EXPECT_EQ(BoxText(), L"请先勾选2台云手机再进行同步操作");
    EXPECT_FALSE(driver->IsSelected(main, L"option_sync"));
    EXPECT_FALSE(UserData::GetInstance().syncOn);
}

TEST_F(MainActionsTest, WithoutExitTheCloseButtonHidesIntoTheTray) {
    UserSettings::GetInstance().settingExit = false;
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetIcon(), kProgramIconId);
    ASSERT_NE(OpenPad(main, Codes()[0]), nullptr);

    ASSERT_TRUE(driver->Click(main, L"btn_wnd_close"));
    ASSERT_TRUE(desk.tray->IsShown());
    EXPECT_EQ(desk.tray->tip(), "Skylet云手机");
    const os::TrayIconImage icon = desk.tray->image();
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.argb.size(), 32u * 32u);
    EXPECT_FALSE(main->IsWindowVisible());
    EXPECT_EQ(PadWindowCount(), 1u);

    // Right click: the menu; dismissed, everything stays.
    desk.tray->Click(os::TrayClick::kRightDown);
    driver->RunUntilIdle();
    ASSERT_TRUE(desk.tray->menu_open());
    const std::vector<os::TrayMenuItem> items = desk.tray->menu_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, 3051);
    EXPECT_EQ(items[0].text, "显示主面板");
    EXPECT_EQ(items[1].command, 0);
    EXPECT_EQ(items[2].command, 3050);
    EXPECT_EQ(items[2].text, "退出");
    desk.tray->DismissMenu();
    driver->RunUntilIdle();
    EXPECT_TRUE(desk.tray->IsShown());
    EXPECT_FALSE(main->IsWindowVisible());

    // Left click brings it back and takes the icon away; so does "显示主面板".
    desk.tray->Click(os::TrayClick::kLeftDown);
    driver->RunUntilIdle();
    EXPECT_FALSE(desk.tray->IsShown());
    EXPECT_TRUE(main->IsWindowVisible());
    ASSERT_TRUE(driver->Click(main, L"btn_wnd_close"));
    desk.tray->Click(os::TrayClick::kRightDown);
    driver->RunUntilIdle();
    desk.tray->ChooseMenuCommand(3051);
    driver->RunUntilIdle();
    EXPECT_FALSE(desk.tray->IsShown());
    EXPECT_TRUE(main->IsWindowVisible());

    // Without a notification area the window is minimised, never lost.
    desk.tray->SetAvailable(false);
    ASSERT_TRUE(driver->Click(main, L"btn_wnd_close"));
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_TRUE(main->IsIconic());
    EXPECT_FALSE(main->HasTrayIcon());
    main->Restore();

    // "退出" closes the main window with its close request.
    desk.tray->SetAvailable(true);
    ASSERT_TRUE(driver->Click(main, L"btn_wnd_close"));
    desk.tray->Click(os::TrayClick::kRightDown);
    driver->RunUntilIdle();
    desk.tray->ChooseMenuCommand(3050);
    driver->RunUntilIdle();
    EXPECT_EQ(Main(), nullptr);
    EXPECT_FALSE(desk.tray->IsShown());
}

TEST_F(MainActionsTest, TheTraysMenuOnTheDesktopIsAToolkitMenu) {
    desk.tray->SetMenuPresenter(MakeTrayMenuPresenter());
    UserSettings::GetInstance().settingExit = false;
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(driver->Click(main, L"btn_wnd_close"));
    for (bool dismiss : {true, false}) {
        desk.tray->Click(os::TrayClick::kRightDown);
        driver->RunUntilIdle();
        EXPECT_EQ(driver->MenuItems(), (std::vector<std::wstring>{L"tray_menu_3051", L"tray_menu_3050"}));
        ASSERT_TRUE(dismiss ? driver->DismissMenu() : driver->ChooseMenuItem(L"tray_menu_3051"));
        driver->RunUntilIdle();
        EXPECT_EQ(main->IsWindowVisible(), !dismiss);
        EXPECT_EQ(desk.tray->IsShown(), dismiss);
    }
}

TEST_F(MainActionsTest, TheClipboardHistoryGrowsWithTheMainWindowsLifeOnly) {
    std::vector<ClipboardEntry>& history = UserData::GetInstance().clipboardHistory;
    auto copy = [&](const std::string& text) {
        desk.clipboard->CopyFromOtherProgram(text);
        driver->RunUntilIdle();
    };
    copy("before any main window");
    EXPECT_TRUE(history.empty());

    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    copy("same");
    copy("same");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].id, history[0].id + 1);
    desk.clipboard->CopyNonTextFromOtherProgram();
    driver->RunUntilIdle();
    EXPECT_EQ(history.size(), 2u);

    struct Case {
        int pinned;  // of 200 entries, the first ones
        std::size_t size;
        std::int64_t shiftedIn;  // the entry before the copy that moves to index 3, -1 none
    };
    for (const Case& c : {Case{3, 200, 4}, Case{200, 201, -1}}) {
        history.clear();
        for (int k = 0; k < 200; ++k) AppendClipboardEntry(history, L"entry " + std::to_wstring(k));
        for (int k = 0; k < c.pinned; ++k) history[static_cast<std::size_t>(k)].pinned = true;
        const std::vector<ClipboardEntry> before = history;
        copy("new");
        ASSERT_EQ(history.size(), c.size);
        EXPECT_EQ(history.back().text, L"new");
        if (c.shiftedIn >= 0) {
            // The oldest unpinned entry (index 3) made room; the pinned ones stayed.
            EXPECT_EQ(history[2].id, before[2].id);
            EXPECT_EQ(history[3].id, before[static_cast<std::size_t>(c.shiftedIn)].id);
        }
    }

    // A sign-out keeps the history; the next main window appends to it, the old one no more.
    history.clear();
    copy("kept");
    main->Logout(false, kDemo);
    driver->RunUntilIdle();
    copy("while signed out");
    EXPECT_EQ(history.size(), 1u);
    MainForm* next = OpenMain();
    ASSERT_NE(next, nullptr);
    copy("after");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].text, L"kept");
    EXPECT_EQ(history[1].text, L"after");
}

TEST_F(MainActionsTest, PreviousAndNextPhoneMessages) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    std::vector<std::string> opened;
    main->SetOpenPadHook([&](const std::string& code) { opened.push_back(code); });
    auto neighbour = [&](ui::UINT msg, const std::string& code) {
        PadNeighbourRequest request{code, 1};
        return ui::SendMessage(main->GetHWND(), msg, reinterpret_cast<ui::WPARAM>(&request), 0);
    };

    // Nothing displayed yet.
    ASSERT_TRUE(UserData::GetInstance().displayedCodes.empty());
    EXPECT_EQ(neighbour(WM_MAIN_OPEN_PREV_PAD, "ABSENT"), 0);
    EXPECT_EQ(neighbour(WM_MAIN_OPEN_NEXT_PAD, "ABSENT"), 0);
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
    ASSERT_TRUE(driver->RunUntil([main] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    const std::vector<std::string> shown = UserData::GetInstance().displayedCodes;
    const int perPage = main->tiles_per_page();
    ASSERT_GE(shown.size(), 3u);
    ASSERT_LT(perPage, static_cast<int>(shown.size())) << "the window must be small enough for two pages";
    const std::string last = shown.back(), lastOnFirst = shown[static_cast<std::size_t>(perPage - 1)],
                      firstOnSecond = shown[static_cast<std::size_t>(perPage)];

    struct Case {
        ui::UINT msg;
        std::string from;
        ui::LRESULT result;
        std::string opens;  // empty: nothing
        int page;           // the page afterwards
    };
    const Case cases[] = {
        {WM_MAIN_OPEN_PREV_PAD, shown[0], 0, "", 0},
        {WM_MAIN_OPEN_NEXT_PAD, shown[0], 1, shown[1], 0},
        {WM_MAIN_OPEN_PREV_PAD, "ABSENT", 1, shown[0], 0},
        {WM_MAIN_OPEN_NEXT_PAD, "ABSENT", 1, shown[0], 0},
        {WM_MAIN_OPEN_NEXT_PAD, lastOnFirst, 1, firstOnSecond, 1},
        {WM_MAIN_OPEN_PREV_PAD, firstOnSecond, 1, lastOnFirst, 0},
        {WM_MAIN_OPEN_NEXT_PAD, last, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.msg) + " " + c.from);
        opened.clear();
        EXPECT_EQ(neighbour(c.msg, c.from), c.result);
        ASSERT_TRUE(driver->RunUntil([main] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
        EXPECT_EQ(opened, c.opens.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opens});
        EXPECT_EQ(main->current_page(), c.page);
    }
}

TEST_F(MainActionsTest, TheSettingsWindowReachesHotKeysPhoneWindowsSessionsAndTheBrowser) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    PadForm* pad = OpenPad(main, Codes()[1]);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(driver->Click(main, L"btn_setting"));
    auto* form = dynamic_cast<SettingForm*>(Registered(window_class::SettingForm));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(main->IsWindowEnabled());  // modal over the main window

    MainSettingHost host(main);
    host.RegisterHotKeyWithNotice(0, 1000);
    EXPECT_EQ(main->GetGlobalHotKeys(), (std::vector<int>{1001}));
    const auto windows = host.OpenPhoneWindows();
    ASSERT_EQ(windows.size(), 1u);
    windows[0]->SetOrientation(false, false);
    EXPECT_EQ(pad->GetOrientation(), 0);
    EXPECT_FALSE(windows[0]->IsPortrait());
    windows[0]->Resize(760, 445);
    EXPECT_EQ(pad->GetWindowRect().GetWidth() - pad->GetShadowCorner().left - pad->GetShadowCorner().right, 760);

    // Level 5 only for sessions without a window, in list order.
    UserData& store = UserData::GetInstance();
    const auto sessions = host.SessionsInListOrder();
    ASSERT_EQ(sessions.size(), Codes().size());
    for (const auto& session : sessions) {
        if (!session->GetWindowOpenFlag()) session->SetQualityLevel(5);
    }
    for (const std::string& code : Codes()) {
        auto* scripted = dynamic_cast<pad_test::ScriptedSession*>(store.sessions.at(code).get());
        ASSERT_NE(scripted, nullptr);
        const std::vector<std::string> calls = scripted->Take();
        const bool leveled = std::find(calls.begin(), calls.end(), "Level(5)") != calls.end();
        EXPECT_EQ(leveled, code != Codes()[1]) << code;
    }

    const std::string privacy = host.StaticSiteUrl() + "/app/privacy_policy.html";
    host.OpenWebPage(privacy);
    EXPECT_EQ(desk.url_opener->opened(),
              (std::vector<std::string>{ConfigManager::GetInstance().GetStaticSiteUrl() + "/app/privacy_policy.html"}));
    driver->RunUntilIdle();
    EXPECT_TRUE(ui_ext_test::OpenMsgBoxes().empty()) << "an opened page says nothing";
    // A browser that cannot start is said over the settings window, never taken as opened.
    desk.url_opener->SetAvailable(false);
    host.OpenWebPage(privacy);
    driver->RunUntilIdle();
    std::vector<nim_comp::MsgBox*> boxes = ui_ext_test::OpenMsgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetParentHWND(), form->GetHWND());
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), std::wstring(kPageNotOpenedCopiedNote) + L"\n" + Utf8ToWide(privacy));
    boxes[0]->GetYesButton()->Activate();
    driver->RunUntilIdle();
    desk.url_opener->SetAvailable(true);
    EXPECT_EQ(host.SiteUrl(), ConfigManager::GetInstance().GetWebSiteUrl());

    // The window closes through its close button and the main window is usable again.
    form->Close(0);
    driver->RunUntilIdle();
    EXPECT_TRUE(main->IsWindowEnabled());
    pad->Close(1);
    driver->RunUntilIdle();
    EXPECT_TRUE(host.OpenPhoneWindows().empty());
    windows[0]->Resize(100, 100);  // a port of a closed window does nothing

    // A sign-out takes an open settings window (owned by the main window) with it, so it never
    // outlives the host it reaches the main window through.
    ASSERT_TRUE(driver->Click(main, L"btn_setting"));
    ASSERT_NE(Registered(window_class::SettingForm), nullptr);
    main->Logout(false, kDemo);
    driver->RunUntilIdle();
    EXPECT_EQ(Registered(window_class::SettingForm), nullptr);
}

TEST_F(MainActionsTest, EveryNamedControlExistsWithItsKind) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    const std::pair<const wchar_t*, const wchar_t*> controls[] = {
        {L"option_device", L"Option"},
        {L"option_pay", L"Option"},
        {L"option_active", L"Option"},
        {L"option_redemption_code", L"Option"},
        {L"option_chat", L"Button"},
        {L"box_avatar", L"ButtonBox"},
        {L"btn_sign", nullptr},
        {L"btn_message", nullptr},
        {L"btn_setting", nullptr},
        {L"btn_wnd_close", nullptr},
        {L"btn_group", L"ButtonBox"},
        {L"btn_group_all", L"CheckBox"},
        {L"btn_refresh", L"ButtonBox"},
        {L"btn_sort", L"ButtonBox"},
        {L"padcode_tree", L"TreeView"},
        {L"opt_treeview_fold", L"CheckBox"},
        {L"btn_search_fold", L"CheckBoxBox"},
        {L"btn_batch_upload", L"ButtonBox"},
        {L"btn_transfer", L"ButtonBox"},
        {L"btn_batch_auth", L"Button"},
        {L"btn_auth", L"Button"},
        {L"btn_renew", L"Button"},
        {L"btn_invite", L"Button"},
        {L"btn_notice", L"Button"},
        {L"rich_main_search", L"RichEdit"},
        {L"combo_main_system", L"Combo"},
        {L"combo_main_vip", L"Combo"},
        {L"combo_main_status", L"Combo"},
        {L"btn_main_search", L"Button"},
        {L"option_all", L"CheckBox"},
        {L"option_invert", L"CheckBox"},
        {L"option_sync", L"CheckBox"},
        {L"btn_batch", L"ButtonBox"},
        {L"btn_screen_preview", L"OptionBox"},
        {L"btn_screen_list", L"OptionBox"},
        {L"btn_align_window", L"ButtonBox"},
        {L"combo_screen_view", L"Combo"},
        {L"btn_direction", L"CheckBoxBox"},
        {L"btn_fold", L"CheckBoxBox"},
        {L"tile_list", nullptr},
        {L"btn_page_previous", nullptr},
        {L"btn_page_next", nullptr},
        {L"btn_page_go", L"Button"},
        {L"rich_page_code", L"RichEdit"},
        {L"listbox_list_mode", L"VListBox"},
        {L"btn_free", L"Button"},
        {L"btn_seckill", L"Button"},
        {L"btn_novice", L"Button"},
    };
    for (const auto& [name, kind] : controls) {
        ui::Control* control = main->FindControl(name);
        ASSERT_NE(control, nullptr) << WideToUtf8(name);
        if (kind) {
            EXPECT_EQ(control->GetType(), kind) << WideToUtf8(name);
        }
    }
}

// The device area's promotion pages: each offer's two lines above its button, in order.
TEST_F(MainActionsTest, ThePromotionPagesShowTheirOffers) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto* pages = dynamic_cast<ui::TabBox*>(main->FindControl(L"tabbox_sub_device"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->GetCount(), 4u);
    const std::vector<std::wstring> offers[] = {
        {L"新人免费领取体验云手机", L"自动托管、自动安装、畅玩手游", L"立即领取"},
        {L"Skylet云手机每日准点限量免费抢", L"自动托管、自动安装、畅玩手游", L"立即去抢"},
        {L"新人超低价体验，好用再买！", L"强劲性能，玩转手游", L"马上体验"},
    };
    for (std::size_t page = 1; page <= 3; ++page) {
        auto* box = dynamic_cast<ui::Box*>(pages->GetItemAt(page));
        ASSERT_NE(box, nullptr) << page;
        std::vector<std::wstring> texts;
        for (std::size_t i = 0; i < box->GetCount(); ++i) {
            auto* label = dynamic_cast<ui::Label*>(box->GetItemAt(i));
            if (label && label->IsVisible() && !label->GetText().empty()) texts.push_back(label->GetText());
        }
        EXPECT_EQ(texts, offers[page - 1]) << page;
    }
}

}  // namespace
