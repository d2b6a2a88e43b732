#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "account/tests/signin_test_env.h"
#include "core/model/event_bus.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "main/main_messages.h"
#include "ui/control/label.h"
#include "ui/control/tab_box.h"
#include "ui/render/window_renderer.h"

namespace {

using namespace signin_test;

// A phone window as far as the main window sees it: it counts the close requests and
// closes (signals its event) only at the third.
class StubPadWindow : public ui::Window {
public:
    explicit StubPadWindow(std::shared_ptr<nbase::WaitableEvent> open) : open_(std::move(open)) {}
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        if (msg == WM_PAD_CLOSE_REMOVED && ++closeRequests == 3) open_->Signal();
        return ui::Window::HandleMessage(msg, wparam, lparam);
    }
    int closeRequests = 0;

private:
    std::shared_ptr<nbase::WaitableEvent> open_;
};

class MainFormTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        MainForm::SetHandOffTimeoutForTesting(std::chrono::milliseconds(200));
        SignInDemoAccount();
    }
    void TearDown() override {
        SignInTest::TearDown();
        MainForm::SetHandOffTimeoutForTesting(MainForm::kHandOffTimeout);
    }
    MainForm* OpenMain() {
        MainForm* main = ShowMainForm(false);
        DrainNet();  // the list
        DrainNet();  // the groups behind it
        return main;
    }
    std::wstring Label(MainForm* main, const wchar_t* name) { return driver->Text(main, name); }
};

TEST_F(MainFormTest, StatusBarCountsTheDemoPhones) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetWindowText(), L"Skylet云手机");
    EXPECT_EQ(Label(main, L"label_status_online"), L"在线状态：9台");
    EXPECT_EQ(Label(main, L"label_status_maintenance"), L"维护状态：1台");
    EXPECT_EQ(Label(main, L"label_status_expire"), L"即将到期：2台");
    EXPECT_EQ(Label(main, L"label_device_total"), L"设备总数：10台");
    EXPECT_EQ(Label(main, L"label_authorize_total"), L"被授权：1台");
    const UserData& store = UserData::GetInstance();
    EXPECT_EQ(store.orderedCodes.size(), 10u);
    EXPECT_EQ(store.groupOrder, (std::vector<std::int64_t>{0, 101, 102, 103}));
    EXPECT_EQ(store.groups.at(103)->groupName, "空分组");
    EXPECT_EQ(main->group_renew_candidate().instanceCode, "HW-DEV-0007");
    EXPECT_EQ(main->reminder_mode(), 1);
    EXPECT_EQ(store.padInfos.at("CPH-DEV-0001")->supplierKind, kSupplierIntelligent);
    EXPECT_EQ(store.padInfos.at("CPH-DEV-0001")->ak, "AK-DEV-7Q2M9X4C");
}

// The window's set-up asks for the list; the welfare answer that comes beside it only
// chooses the device area's page.
TEST_F(MainFormTest, TheStartAsksForThePhoneListOnce) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    DrainNet();
    DrainNet();
    EXPECT_EQ(Sent("/app/activity/regWelfare"), 1u);
    EXPECT_EQ(Sent("/app/instance/list"), 1u);
    EXPECT_EQ(Sent("/app/group/list"), 1u);
    EXPECT_EQ(dynamic_cast<ui::TabBox*>(driver->Find(main, L"tabbox_sub_device"))->GetCurSel(), 0);
    EXPECT_EQ(Label(main, L"label_device_total"), L"设备总数：10台");
}

TEST_F(MainFormTest, ExpiringLabelFlashesOnlyWhenAsked) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto* expire = dynamic_cast<ui::Label*>(main->FindControl(L"label_status_expire"));
    const std::wstring still = expire->GetStateTextColor(ui::kControlStateNormal);
    driver->Advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(expire->GetStateTextColor(ui::kControlStateNormal), still);
    EXPECT_EQ(still, L"white");

    UserSettings::GetInstance().expireFlashing = true;
    main->UpdateStatusCounts();
    driver->Advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(expire->GetStateTextColor(ui::kControlStateNormal), L"#FFFFFFFF");
    driver->Advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(expire->GetStateTextColor(ui::kControlStateNormal), L"#FF000000");

    // Nothing expiring: the flashing stops and the label is white again.
    for (auto& [code, pad] : UserData::GetInstance().padInfos) pad->expireSeconds = 10 * 86400;
    main->UpdateStatusCounts();
    EXPECT_EQ(expire->GetStateTextColor(ui::kControlStateNormal), L"white");
    driver->Advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(expire->GetStateTextColor(ui::kControlStateNormal), L"white");
}

TEST_F(MainFormTest, AVanishedPhonesWindowIsAskedToCloseUntilItDoes) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    std::shared_ptr<PadInfo> pad = UserData::GetInstance().padInfos.at("CPH-DEV-0002");
    pad->windowEvent = std::make_shared<nbase::WaitableEvent>(nbase::WaitableEvent::Reset::kAutomatic);
    StubPadWindow window(pad->windowEvent);
    ASSERT_TRUE(window.Create(nullptr, L"pad", ui::WS_CAPTION, 0, false));
    pad->windowHandle = window.GetHWND();

    ASSERT_TRUE(service.accounts().RemovePhone("CPH-DEV-0002"));
    EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
    ASSERT_TRUE(driver->RunUntil([&] { return window.closeRequests == 1; }));
    DrainNet();  // the net thread gave up waiting and went on
    EXPECT_EQ(UserData::GetInstance().padInfos.count("CPH-DEV-0002"), 1u);
    EXPECT_EQ(Label(main, L"label_device_total"), L"设备总数：9台");

    driver->Advance(std::chrono::milliseconds(300));
    EXPECT_EQ(window.closeRequests, 2);
    EXPECT_EQ(UserData::GetInstance().padInfos.count("CPH-DEV-0002"), 1u);
    driver->Advance(std::chrono::milliseconds(300));
    EXPECT_EQ(window.closeRequests, 3);
    EXPECT_EQ(UserData::GetInstance().padInfos.count("CPH-DEV-0002"), 0u);
    driver->Advance(std::chrono::milliseconds(900));
    EXPECT_EQ(window.closeRequests, 3);  // the checks have stopped
    window.DestroyWindow();
}

TEST_F(MainFormTest, AListThatIsNotAListKeepsTheRecords) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    service.InjectFailure("/app/instance/list", devservice::Failure::RawBody(R"({"code":200,"msg":"OK","data":{}})"));
    main->ShowLoading(true);
    main->RequestInstanceList();
    DrainNet();
    EXPECT_FALSE(main->GetLoadingBox()->IsVisible());
    EXPECT_EQ(UserData::GetInstance().orderedCodes.size(), 10u);
    EXPECT_EQ(Label(main, L"label_device_total"), L"设备总数：10台");

    service.InjectFailure("/app/instance/list", devservice::Failure::RawBody(R"({"code":200,"msg":"OK","data":[]})"));
    main->RequestInstanceList();
    DrainNet();
    EXPECT_TRUE(UserData::GetInstance().padInfos.empty());
    EXPECT_EQ(Label(main, L"label_device_total"), L"设备总数：0台");
}

TEST_F(MainFormTest, LogoutReturnsTheSignInWindowAndForgetsTheAutomaticSignIn) {
    StorageManager::GetInstance().SetBool("check_auto", true);
    StorageManager::GetInstance().SetString("token", "kept");
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto* login = dynamic_cast<LoginForm*>(main->Logout(true, kDemo));
    driver->RunUntilIdle();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(Login(), login);
    EXPECT_EQ(login->mode(), 0);
    EXPECT_EQ(driver->Text(login, L"edit_phone"), L"13800138000");
    EXPECT_EQ(Main(), nullptr);
    EXPECT_FALSE(StorageManager::GetInstance().GetBool("check_auto", true));
    EXPECT_EQ(StorageManager::GetInstance().GetString("token", ""), "");
}

TEST_F(MainFormTest, AnAccountSwitchReplacesTheMainWindow) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    const signin_test::OldMain old(main);
    EventBus::GetInstance().Notify(AppEvent::AccountSwitched, 0);
    ASSERT_TRUE(driver->RunUntil([&] { return old.ReplacedBy(Main()); }));
    EXPECT_EQ(Login(), nullptr);  // the mode-2 window handed over and is gone
}

TEST_F(MainFormTest, ErrorTextsShowOneBoxAtATime) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    main->ShowLoading(true);
    service.InjectFailure("/app/instance/list", devservice::Failure::ServiceCode(500, "列表暂不可用"));
    main->RequestInstanceList();
    DrainNet();
    const std::wstring second = L"dropped while the first box is open";
    EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&second));
    driver->RunUntilIdle();
    EXPECT_FALSE(main->GetLoadingBox()->IsVisible());
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"列表暂不可用"), std::wstring(L"提示")));
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_EQ(Label(main, L"label_device_total"), L"设备总数：10台");  // the last list stays
}

TEST_F(MainFormTest, CloseRequestEndsTheProgram) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(driver->Click(main, L"btn_wnd_close"));
    EXPECT_EQ(Main(), nullptr);
    EXPECT_FALSE(nbase::TaskThreads::Post(kThreadUI, [] {}));
}

TEST_F(MainFormTest, EscLeavesTheMainWindowOpenWhateverTheCloseButtonDoes) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    for (bool exitOnClose : {true, false}) {
        SCOPED_TRACE(exitOnClose);
        UserSettings::GetInstance().settingExit = exitOnClose;
        driver->PressKey(main, ui::VK_ESCAPE);
        driver->RunUntilIdle();
        ASSERT_EQ(Main(), main);
        EXPECT_TRUE(main->IsWindowVisible());
        EXPECT_TRUE(nbase::TaskThreads::Post(kThreadUI, [] {})) << "the program ended";
    }
}

// The box around the pixels of `rc` for which `hit` holds; empty (right < left) when none.
template <class Hit>
ui::UiRect Extent(const ui::UiRect& rc, Hit hit) {
    ui::UiRect box{rc.right, rc.bottom, rc.left - 1, rc.top - 1};
    for (int y = static_cast<int>(rc.top); y < static_cast<int>(rc.bottom); ++y) {
        for (int x = static_cast<int>(rc.left); x < static_cast<int>(rc.right); ++x) {
            if (!hit(x, y)) continue;
            box.left = std::min<double>(box.left, x);
            box.top = std::min<double>(box.top, y);
            box.right = std::max<double>(box.right, x + 1);
            box.bottom = std::max<double>(box.bottom, y + 1);
        }
    }
    return box;
}

int Difference(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

// The unread dots of the sign-in and notice buttons sit at their word's top right, clear of
// the letters, and go when cleared.
TEST_F(MainFormTest, UnreadDotsStandClearOfTheirWords) {
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    const std::pair<const wchar_t*, ui::UINT> buttons[] = {{L"btn_sign", WM_MAIN_SIGN_RED_DOT},
                                                           {L"btn_notice", WM_MAIN_MESSAGE_RED_DOT}};
    for (const auto& [name, message] : buttons) {
        SCOPED_TRACE(testing::Message() << name);
        ui::Control* button = driver->Find(main, name);
        ASSERT_NE(button, nullptr);
        const ui::UiRect rc = button->GetPos();
        const ui::Bitmap plain = ui::RenderWindow(*main);
        const std::uint32_t ground = plain.GetPixel(static_cast<int>(rc.left) + 2, static_cast<int>(rc.top) + 2);
        ui::UiRect inside = rc;
        inside.Deflate(ui::UiRect(2, 2, 2, 2));  // a border is no word
        const ui::UiRect word =
            Extent(inside, [&](int x, int y) { return Difference(plain.GetPixel(x, y), ground) > 80; });
        ASSERT_LT(word.left, word.right) << "the button shows no word";

        ui::SendMessage(main->GetHWND(), message, 1, 0);
        driver->RunUntilIdle();
        const ui::Bitmap marked = ui::RenderWindow(*main);
        const ui::UiRect dot =
            Extent(rc, [&](int x, int y) { return Difference(marked.GetPixel(x, y), plain.GetPixel(x, y)) > 40; });
        ASSERT_LT(dot.left, dot.right) << "no dot drawn";
        const bool overlaps =
            dot.left < word.right && word.left < dot.right && dot.top < word.bottom && word.top < dot.bottom;
        EXPECT_FALSE(overlaps) << "dot " << dot.left << "," << dot.top << "-" << dot.right << "," << dot.bottom
                               << " over the word " << word.left << "," << word.top << "-" << word.right << ","
                               << word.bottom;

        ui::SendMessage(main->GetHWND(), message, 0, 0);
        driver->RunUntilIdle();
        const ui::Bitmap cleared = ui::RenderWindow(*main);
        EXPECT_TRUE(
            Extent(rc, [&](int x, int y) { return Difference(cleared.GetPixel(x, y), plain.GetPixel(x, y)) > 40; })
                .IsEmpty())
            << "the dot stays after it was cleared";
    }
}

}  // namespace
