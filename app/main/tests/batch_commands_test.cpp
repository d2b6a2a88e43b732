// The batch menu and the commands it sends, on the program's skin against the stand-in,
// with the test clock: the checks, the bodies as the service received them, the status
// texts of the restarted phones and the copied device numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "core/model/user_data.h"
#include "core/model/window_messages.h"
#include "devices/batch_start_form.h"
#include "devices/device_messages.h"
#include "main/group_list_menu.h"
#include "main/pad_menu.h"
#include "os/clipboard.h"
#include "pad/pad_control.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/list_box.h"
#include "ui/core/clipboard.h"
#include "ui_ext/desktop_clipboard.h"

namespace {

using namespace signin_test;

constexpr const char* kFaulty = "CPH-DEV-0004";  // "云手机4", faulty in the demo data
constexpr const wchar_t* kFaultyNotice = L"云手机【云手机4】出现故障，请先更换一台！";
constexpr const wchar_t* kRebooting = L"云手机重启中...";

// A phone's session that only records what the batch commands do to it: Start counts, and
// the test says whether the phone plays.
class RecordingSession : public PadControl {
public:
    using PadControl::PadControl;
    void Start(bool keepFlags) override {
        ++starts;
        EXPECT_TRUE(keepFlags);
    }
    void SetPlaying(bool playing) { state_.store(playing ? kPadPlaying : kPadStopped); }
    int starts = 0;
};

class BatchCommandsTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        if (HasFatalFailure()) return;
        MainForm::SetHandOffTimeoutForTesting(std::chrono::milliseconds(200));
        SignInDemoAccount();
        UserData::ResetInstanceForTesting();
        ui::SetClipboard(std::make_shared<ui::DesktopClipboard>(clipboard));
        main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        ASSERT_NE(main, nullptr);
        for (auto& [code, pad] : UserData::GetInstance().padInfos) pad->ticked = false;
        service.ClearRequests();
    }
    void TearDown() override {
        ui::SetClipboard(nullptr);
        SignInTest::TearDown();
        MainForm::SetHandOffTimeoutForTesting(MainForm::kHandOffTimeout);
    }

    static std::shared_ptr<PadInfo> Pad(const std::string& code) { return UserData::GetInstance().padInfos.at(code); }
    static void Tick(std::initializer_list<const char*> codes) {
        for (const char* code : codes) Pad(code)->ticked = true;
    }
    // The phone's session replaced by a recording one.
    static std::shared_ptr<RecordingSession> Record(const std::string& code) {
        auto session = std::make_shared<RecordingSession>(Pad(code));
        UserData::GetInstance().sessions[code] = session;
        return session;
    }
    // Opens the batch menu and clicks one of its entries.
    void Choose(const wchar_t* entry) {
        ASSERT_TRUE(driver->Click(main, L"btn_batch"));
        ASSERT_NE(driver->OpenMenu(), nullptr);
        ASSERT_TRUE(driver->Click(driver->OpenMenu(), entry)) << entry;
        driver->RunUntilIdle();
    }
    // The open box's text, answered yes or no (a notice only has yes); empty when none is open.
    std::wstring Answer(bool yes) {
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        if (boxes.empty()) return L"";
        std::wstring text = boxes[0]->GetContent()->GetText();
        ui::Button* no = boxes[0]->GetNoButton();
        (yes || !no->IsVisible() ? boxes[0]->GetYesButton() : no)->Activate();
        driver->RunUntilIdle();
        return text;
    }
    std::vector<std::string> Bodies(const std::string& path) {
        std::vector<std::string> bodies;
        for (const auto& r : service.requests_to("/api" + path)) bodies.push_back(r.body);
        return bodies;
    }
    // The ticked codes as the list orders them, as a JSON array's members.
    static std::string InListOrder(std::initializer_list<const char*> codes) {
        std::string out;
        for (const std::string& code : UserData::GetInstance().orderedCodes) {
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
            out += (out.empty() ? "\"" : ",\"") + code + "\"";
        }
        return out;
    }
    void Advance(int ms) {
        driver->Advance(std::chrono::milliseconds(ms));
        driver->RunUntilIdle();
    }

    std::shared_ptr<os::RecordingClipboard> clipboard = std::make_shared<os::RecordingClipboard>();
    MainForm* main = nullptr;
};

TEST_F(BatchCommandsTest, NothingTickedShowsOnlyTheNotice) {
    ASSERT_TRUE(driver->Click(main, L"btn_batch"));
    EXPECT_EQ(driver->OpenMenu(), nullptr);
    EXPECT_EQ(TakeBox().first, L"请先勾选云手机再进行操作");
}

TEST_F(BatchCommandsTest, AFaultyTickedPhoneBlocksTheCommandsThatNeedAWorkingPhone) {
    Tick({kFaulty, "BD-DEV-0005"});
    const struct {
        const wchar_t* entry;
        bool blocked;
    } cases[] = {
        {L"menu_batch_reboot", true},    {L"menu_batch_reset", true}, {L"menu_batch_upload", true},
        {L"menu_batch_renew", true},     {L"menu_batch_start", true}, {L"menu_batch_change", false},
        {L"menu_batch_deviceID", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Choose(c.entry);
        const std::wstring shown = Answer(false);
        EXPECT_EQ(shown == kFaultyNotice, c.blocked) << shown;
    }
    // Moving is not checked either: pointing at the entry opens the groups.
    ASSERT_TRUE(driver->Click(main, L"btn_batch"));
    ASSERT_TRUE(driver->Hover(driver->OpenMenu(), L"menu_batch_group"));
    EXPECT_NE(FindGroupListMenu(), nullptr);
    EXPECT_TRUE(OpenBoxes().empty());
    // Nothing blocked reached the service or opened a window.
    EXPECT_EQ(Sent("/app/command/reboot") + Sent("/app/command/reset"), 0u);
    EXPECT_EQ(Registered(L"oneKeyNewPadForm"), nullptr);
}

TEST_F(BatchCommandsTest, RestartBodiesNameOnePhoneOrTheTickedInListOrder) {
    Tick({"HS-DEV-0009", "BD-DEV-0005", "CPH-DEV-0002"});
    Choose(L"menu_batch_reboot");
    EXPECT_EQ(Answer(false), L"重启云手机能够完全关闭后台进程，恢复云手机运行的速度。重启期间云手机将无法控制。");
    Choose(L"menu_batch_reset");
    EXPECT_EQ(Answer(true), L"恢复出厂设置将清除云手机内所有数据，请谨慎使用，恢复出厂设置期间云手机将无法操作。");
    DrainNet();
    EXPECT_TRUE(Bodies("/app/command/reboot").empty()) << "取消 sends nothing";
    EXPECT_EQ(Bodies("/app/command/reset"),
              std::vector<std::string>{"{\"instanceCodes\":[" +
                                       InListOrder({"HS-DEV-0009", "BD-DEV-0005", "CPH-DEV-0002"}) + "]}"});
    main->RebootPads("HW-DEV-0010");  // one phone, ticked or not
    DrainNet();
    EXPECT_EQ(Bodies("/app/command/reboot"), std::vector<std::string>{R"({"instanceCodes":["HW-DEV-0010"]})"});
}

// The device rows' messages: a row's own phone while nothing is ticked, else every
// ticked phone for the copy and the group menu; reboot and reset always name their phone.
TEST_F(BatchCommandsTest, RowMessagesActOnTheirPhoneOrOnEveryTickedOne) {
    const std::string own = "HW-DEV-0010";
    auto send = [&](ui::UINT msg) {
        ui::SendMessage(main->GetHWND(), msg, reinterpret_cast<ui::WPARAM>(own.c_str()), 0);
        driver->RunUntilIdle();
    };
    send(WM_MAIN_COPY_IDS);
    EXPECT_EQ(Answer(true), L"已复制1个设备ID到剪切板");
    EXPECT_EQ(clipboard->text(), Pad(own)->instanceId);

    Tick({"BD-DEV-0005", "CPH-DEV-0002"});
    send(WM_MAIN_COPY_IDS);
    EXPECT_EQ(Answer(true), L"已复制2个设备ID到剪切板");
    std::string ticked;
    for (const std::string& code : UserData::GetInstance().orderedCodes)
        if (Pad(code)->ticked) ticked += Pad(code)->instanceId + "\n";
    EXPECT_EQ(clipboard->text(), ticked);

    send(WM_MAIN_GROUP_MENU);
    nim_comp::CMenuWnd* groups = FindGroupListMenu();
    ASSERT_NE(groups, nullptr);
    ASSERT_TRUE(driver->Click(groups, L"menu_element"));
    DrainNet();
    const std::string group = std::to_string(UserData::GetInstance().groupOrder.front());
    ASSERT_EQ(Bodies("/app/group/move/instance").size(), 1u);
    const std::string moved = Bodies("/app/group/move/instance")[0];
    for (const char* code : {"BD-DEV-0005", "CPH-DEV-0002"})
        EXPECT_NE(moved.find(std::to_string(Pad(code)->id)), std::string::npos) << moved;
    EXPECT_EQ(moved.find(std::to_string(Pad(own)->id)), std::string::npos)
        << "the ticked phones move, not the row's own";

    send(WM_MAIN_REBOOT_PAD);
    send(WM_MAIN_RESET_PAD);
    DrainNet();
    EXPECT_TRUE(OpenBoxes().empty()) << "the phone window asked already";
    EXPECT_EQ(Bodies("/app/command/reboot"), std::vector<std::string>{R"({"instanceCodes":["HW-DEV-0010"]})"});
    EXPECT_EQ(Bodies("/app/command/reset"), std::vector<std::string>{R"({"instanceCodes":["HW-DEV-0010"]})"});
}

TEST_F(BatchCommandsTest, NewPadBodiesFollowTheMode) {
    Tick({"BD-DEV-0005", "CPH-DEV-0001"});
    Record("CPH-DEV-0001");
    Record("BD-DEV-0005");
    const std::string ids = Pad("CPH-DEV-0001")->id < Pad("BD-DEV-0005")->id ? "[50001,50005]" : "[50005,50001]";
    ASSERT_EQ(InListOrder({"CPH-DEV-0001", "BD-DEV-0005"}).substr(1, 12), "CPH-DEV-0001") << "list order is by id";
    for (int mode : {0, 1, 2, 3, -1}) {
        NewPadRequest request{mode, "HUAWEI", "Mate 40"};
        ui::SendMessage(main->GetHWND(), WM_MAIN_NEW_PAD, reinterpret_cast<ui::WPARAM>(&request), 0);
    }
    DrainNet();
    EXPECT_EQ(Bodies("/app/command/newPad"),
              (std::vector<std::string>{
                  R"({"brand":"HUAWEI","ids":)" + ids + R"(,"manufacturer":"HUAWEI","model":"Mate 40"})",
                  R"({"ids":)" + ids + "}",
                  R"({"flag":1,"ids":)" + ids + "}",
              }));
    // The in-house phone's tile says so.
    EXPECT_EQ(Pad("CPH-DEV-0001")->statusText, L"更换型号中...");
    EXPECT_EQ(Pad("BD-DEV-0005")->statusText, L"");
}

TEST_F(BatchCommandsTest, StatusTextsFollowTheSupplierKind) {
    Tick({"BD-DEV-0005", "CPH-DEV-0001", "HS-DEV-0006"});
    auto kind0 = Record("BD-DEV-0005");
    auto inHouse = Record("CPH-DEV-0001");
    auto kind2 = Record("HS-DEV-0006");
    main->RebootPads("");
    DrainNet();
    EXPECT_FALSE(kind0->HasStatusText());
    EXPECT_EQ(Pad("CPH-DEV-0001")->statusText, kRebooting);
    EXPECT_TRUE(inHouse->HasStatusText());
    EXPECT_EQ(Pad("HS-DEV-0006")->statusText, kRebooting);

    Advance(MainForm::kStatusCheckMs);
    EXPECT_EQ(kind2->starts, 1) << "not playing yet: started again";
    EXPECT_TRUE(kind2->HasStatusText());
    kind2->SetPlaying(true);
    Advance(MainForm::kStatusCheckMs);
    EXPECT_FALSE(kind2->HasStatusText()) << "playing: the text goes";
    EXPECT_EQ(kind2->starts, 1);
    EXPECT_EQ(inHouse->starts, 0);
    EXPECT_EQ(kind0->starts, 0);

    Advance(MainForm::kStatusClearMs - 2 * MainForm::kStatusCheckMs - 1);
    EXPECT_TRUE(inHouse->HasStatusText());
    Advance(1);
    EXPECT_FALSE(inHouse->HasStatusText()) << "cleared at 90 s";
}

TEST_F(BatchCommandsTest, EachBatchIsCheckedOnItsOwnAtMostNineTimes) {
    auto first = Record("HS-DEV-0006");
    auto second = Record("HS-DEV-0009");
    main->RebootPads("HS-DEV-0006");
    DrainNet();
    Advance(MainForm::kStatusCheckMs / 2);
    main->ResetPads("HS-DEV-0009");
    DrainNet();
    EXPECT_EQ(Pad("HS-DEV-0009")->statusText, L"恢复出厂设置中...");

    // The first phone plays after its first check: its batch ends, the second goes on.
    Advance(MainForm::kStatusCheckMs / 2);
    EXPECT_EQ(first->starts, 1);
    first->SetPlaying(true);
    Advance(MainForm::kStatusCheckMs);
    EXPECT_FALSE(first->HasStatusText());
    for (int i = 0; i < 12; ++i) Advance(MainForm::kStatusCheckMs);
    EXPECT_EQ(second->starts, MainForm::kStatusChecks) << "never playing: started at every check, nine in all";
    EXPECT_EQ(first->starts, 1);
    EXPECT_TRUE(second->HasStatusText());
}

TEST_F(BatchCommandsTest, AFailedCallLeavesNoStatusText) {
    auto kind2 = Record("HS-DEV-0006");
    service.InjectFailure("/app/command/reboot", devservice::Failure::ServiceCode(500, "设备不存在"));
    main->RebootPads("HS-DEV-0006");
    DrainNet();
    EXPECT_FALSE(kind2->HasStatusText());
    Advance(MainForm::kStatusCheckMs * 2);
    EXPECT_EQ(kind2->starts, 0);
}

TEST_F(BatchCommandsTest, ChangeTakesOneTickedPhoneOnly) {
    Tick({"BD-DEV-0005", "BD-DEV-0008"});
    Choose(L"menu_batch_change");
    EXPECT_EQ(Answer(true), L"每次只能选择一台云手机进行操作");
    Pad("BD-DEV-0008")->ticked = false;
    Choose(L"menu_batch_change");
    EXPECT_EQ(Answer(true),
              L"将为您随机更换一台云手机，云手机内数据将自动清空，是否确定更换？（注：更换操作不可逆，确定之后"
              L"数据被清空无法找回）");
    DrainNet();
    EXPECT_EQ(Sent("/app/instance/change/50005"), 1u);
    EXPECT_EQ(service.requests_to("/api/app/instance/change/50005")[0].body, "");
}

TEST_F(BatchCommandsTest, CopiedDeviceNumbersGoToTheClipboard) {
    Tick({"BD-DEV-0008", "CPH-DEV-0001", "HS-DEV-0006"});
    Choose(L"menu_batch_deviceID");
    EXPECT_EQ(Answer(true), L"已复制3个设备ID到剪切板");
    std::string expected;
    for (const std::string& code : UserData::GetInstance().orderedCodes)
        if (Pad(code)->ticked) expected += Pad(code)->instanceId + "\n";
    EXPECT_EQ(clipboard->text(), expected);
    EXPECT_EQ(clipboard->set_count(), 1);

    main->CopyDeviceIds("HW-DEV-0010");
    EXPECT_EQ(Answer(true), L"已复制1个设备ID到剪切板");
    EXPECT_EQ(clipboard->text(), Pad("HW-DEV-0010")->instanceId);
}

TEST_F(BatchCommandsTest, TheMenuOpensItsWindowsAndMovesTheTickedPhones) {
    Tick({"BD-DEV-0005", "BD-DEV-0008"});
    Choose(L"menu_batch_renew");
    auto* oneKey = Registered(L"oneKeyNewPadForm");
    ASSERT_NE(oneKey, nullptr);
    Choose(L"menu_batch_renew");
    EXPECT_EQ(Registered(L"oneKeyNewPadForm"), oneKey) << "found, not opened twice";

    // Without a phone window to hand it to, the batch app window lists the first ticked phone.
    Choose(L"menu_batch_start");
    DrainNet();
    auto* apps = dynamic_cast<BatchStartForm*>(Registered(L"BatchStartForm"));
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->currentCode(), "BD-DEV-0005");

    ASSERT_TRUE(driver->Click(main, L"btn_batch"));
    ASSERT_TRUE(driver->Hover(driver->OpenMenu(), L"menu_batch_group"));
    nim_comp::CMenuWnd* groups = FindGroupListMenu();
    ASSERT_NE(groups, nullptr);
    ASSERT_TRUE(driver->Click(groups, L"menu_element"));
    DrainNet();
    const std::string group = std::to_string(UserData::GetInstance().groupOrder.front());
    EXPECT_EQ(Bodies("/app/group/move/instance"),
              std::vector<std::string>{R"({"deviceIds":[50005,50008],"id":)" + group + "}"});
}

// The pointer travelling in small steps from an entry of an open menu into the group list
// beside it (the window system's leave and move messages); false when the list closed.
bool MoveIntoGroupList(ui::TestDriver& driver, nim_comp::CMenuWnd* menu, const wchar_t* entryName) {
    const ui::UiRect entry = menu->FindControl(entryName)->GetPos();
    const ui::UiPoint from = menu->ClientToScreen({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
    driver.MovePointer(from);
    nim_comp::CMenuWnd* groups = FindGroupListMenu();
    if (!groups) return false;
    const ui::UiRect first = groups->FindControl(L"menu_element")->GetPos();
    const ui::UiPoint to = groups->ClientToScreen({(first.left + first.right) / 2, (first.top + first.bottom) / 2});
    const int steps = std::max(1, static_cast<int>(std::hypot(to.x - from.x, to.y - from.y) / 4));
    for (int i = 1; i <= steps; ++i) {
        driver.MovePointer({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        if (!FindGroupListMenu()) return false;
    }
    return true;
}

TEST_F(BatchCommandsTest, TheGroupListStaysOpenAsThePointerMovesIntoItFromThePhoneMenu) {
    // The tile's menu: its phone moves.
    ShowPadMenu(main->GetHWND(), Pad("CPH-DEV-0002"), false, {400, 300});
    driver->RunUntilIdle();
    ASSERT_NE(driver->OpenMenu(), nullptr);
    ASSERT_TRUE(MoveIntoGroupList(*driver, driver->OpenMenu(), L"menu_group")) << "the list closed on the way";
    ASSERT_TRUE(driver->Click(FindGroupListMenu(), L"menu_element"));
    DrainNet();
    EXPECT_EQ(driver->OpenMenu(), nullptr) << "the menu the list came from goes with the choice";
    const std::string group = std::to_string(UserData::GetInstance().groupOrder.front());
    EXPECT_EQ(Bodies("/app/group/move/instance"),
              std::vector<std::string>{R"({"deviceIds":[)" + std::to_string(Pad("CPH-DEV-0002")->id) + R"(],"id":)" +
                                       group + "}"});
}

TEST_F(BatchCommandsTest, TheGroupListStaysOpenAsThePointerMovesIntoItFromTheBatchMenu) {
    const std::string group = std::to_string(UserData::GetInstance().groupOrder.front());
    Tick({"BD-DEV-0005", "BD-DEV-0008"});
    ASSERT_TRUE(driver->Click(main, L"btn_batch"));
    ASSERT_NE(driver->OpenMenu(), nullptr);
    ASSERT_TRUE(MoveIntoGroupList(*driver, driver->OpenMenu(), L"menu_batch_group")) << "the list closed on the way";
    ASSERT_TRUE(driver->Click(FindGroupListMenu(), L"menu_element"));
    DrainNet();
    EXPECT_EQ(driver->OpenMenu(), nullptr) << "the menu the list came from goes with the choice";
    EXPECT_EQ(Bodies("/app/group/move/instance"),
              std::vector<std::string>{R"({"deviceIds":[50005,50008],"id":)" + group + "}"});
}

// Where a user points at a control of a window, on the screen.
ui::UiPoint ScreenCentre(ui::Window* window, ui::Control* control) {
    const ui::UiRect r = control->GetPos();
    return window->ClientToScreen({static_cast<double>(static_cast<int>((r.left + r.right) / 2)),
                                   static_cast<double>(static_cast<int>((r.top + r.bottom) / 2))});
}

// A menu that opens the group list beside an entry, and another entry of it (one that
// copies to the clipboard, so that a click on it shows whether it acted).
struct GroupEntryCase {
    const char* menu;
    const wchar_t* entry;
    const wchar_t* other;
};
const GroupEntryCase kBatchGroupEntry{"batch", L"menu_batch_group", L"menu_batch_deviceID"};
const GroupEntryCase kTileGroupEntry{"tile", L"menu_group", L"menu_copy"};

class GroupSubMenuTest : public BatchCommandsTest {
protected:
    // Opens the menu with the pointer resting on its group entry (the list open).
    nim_comp::CMenuWnd* OpenAtGroupEntry(const GroupEntryCase& c) {
        if (std::string(c.menu) == "batch") {
            Tick({"BD-DEV-0005", "BD-DEV-0008"});
            if (!driver->Click(main, L"btn_batch")) return nullptr;
        } else {
            ShowPadMenu(main->GetHWND(), Pad("CPH-DEV-0002"), false, {400, 300});
            driver->RunUntilIdle();
        }
        nim_comp::CMenuWnd* menu = driver->OpenMenu();
        if (!menu) return nullptr;
        driver->MovePointer(ScreenCentre(menu, menu->FindControl(c.entry)));
        return FindGroupListMenu() ? menu : nullptr;
    }
};

TEST_F(GroupSubMenuTest, ADiagonalPathAcrossTheEntryBelowReachesTheList) {
    nim_comp::CMenuWnd* menu = OpenAtGroupEntry(kBatchGroupEntry);
    ASSERT_NE(menu, nullptr);
    nim_comp::CMenuWnd* groups = FindGroupListMenu();
    auto* list = dynamic_cast<ui::ListBox*>(groups->FindControl(L"listbox_group"));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->GetCount(), 3u);
    // Every group shows whole, the last one too, without scrolling.
    const ui::UiRect shown = list->GetPos();
    for (size_t i = 0; i < list->GetCount(); ++i) {
        const ui::UiRect r = list->GetItemAt(i)->GetPos();
        EXPECT_TRUE(r.left >= shown.left && r.right <= shown.right && r.top >= shown.top && r.bottom <= shown.bottom)
            << "group " << i << " is cut by the list's edge";
    }
    const ui::UiPoint from = ScreenCentre(menu, menu->FindControl(L"menu_batch_group"));
    const ui::UiPoint to = ScreenCentre(groups, list->GetItemAt(list->GetCount() - 1));
    const ui::UiRect below = menu->FindControl(L"menu_batch_change")->GetPos();
    // 4 px steps at a hand's pace (8 ms each).
    bool crossed = false;
    const int steps = std::max(1, static_cast<int>(std::hypot(to.x - from.x, to.y - from.y) / 4));
    for (int i = 1; i <= steps; ++i) {
        const ui::UiPoint at{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        crossed = crossed || below.Contains(menu->ScreenToClient(at));
        driver->MovePointer(at);
        Advance(8);
        ASSERT_NE(FindGroupListMenu(), nullptr) << "the list closed on the way, step " << i << " of " << steps;
    }
    ASSERT_TRUE(crossed) << "the path never crossed the entry below";
    Advance(kGroupListCloseDelayMs * 3);
    ASSERT_EQ(FindGroupListMenu(), groups) << "the list closed under the pointer";
    driver->ClickAt(groups, groups->ScreenToClient(to));
    DrainNet();
    EXPECT_EQ(driver->OpenMenu(), nullptr);
    const std::string group = std::to_string(UserData::GetInstance().groupOrder.back());
    EXPECT_EQ(Bodies("/app/group/move/instance"),
              std::vector<std::string>{R"({"deviceIds":[50005,50008],"id":)" + group + "}"});
}

TEST_F(GroupSubMenuTest, TheListClosesAShortWhileAfterThePointerRestsOnAnotherEntry) {
    for (const GroupEntryCase& c : {kBatchGroupEntry, kTileGroupEntry}) {
        SCOPED_TRACE(c.menu);
        nim_comp::CMenuWnd* menu = OpenAtGroupEntry(c);
        ASSERT_NE(menu, nullptr);
        const ui::UiPoint other = ScreenCentre(menu, menu->FindControl(c.other));
        driver->MovePointer(other);
        Advance(kGroupListCloseDelayMs - 100);
        EXPECT_NE(FindGroupListMenu(), nullptr) << "closed before the delay";
        Advance(150);
        EXPECT_EQ(FindGroupListMenu(), nullptr) << "still open after the delay";
        EXPECT_EQ(driver->OpenMenu(), menu) << "the menu itself stays";

        // Back on the group entry, off it and into the list before the delay ends: it stays.
        driver->MovePointer(ScreenCentre(menu, menu->FindControl(c.entry)));
        nim_comp::CMenuWnd* groups = FindGroupListMenu();
        ASSERT_NE(groups, nullptr) << "the entry opens the list again";
        driver->MovePointer(other);
        Advance(kGroupListCloseDelayMs / 2);
        driver->MovePointer(ScreenCentre(groups, groups->FindControl(L"menu_element")));
        Advance(kGroupListCloseDelayMs * 3);
        EXPECT_EQ(FindGroupListMenu(), groups) << "the list closed with the pointer in it";

        // A click on another entry acts at once: it copies, and the menu and the list go.
        clipboard->SetText("");
        driver->MovePointer(other);
        driver->ClickAt(menu, menu->ScreenToClient(other));
        EXPECT_FALSE(clipboard->text().empty()) << "the click did not act";
        EXPECT_EQ(FindGroupListMenu(), nullptr);
        EXPECT_EQ(driver->OpenMenu(), nullptr);
        for (auto* box : OpenBoxes()) box->Close();
        driver->RunUntilIdle();
    }
}

}  // namespace
