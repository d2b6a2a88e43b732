#pragma once

// The demo account's main window against the stand-in, with the ways an account leaves it
// and comes back that the user takes: the account window's sign-out and a sign-in by code,
// and its switch to another account.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account/account_switch_form.h"
#include "account/info_form.h"
#include "account/tests/account_test_env.h"
#include "core/threads/misc_thread.h"
#include "main/group_item.h"
#include "pad/connect_pacer.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui_ext/client_controls.h"

namespace account_test {

// The account window's "退出登录" answered with "确定", and the demo account's sign-in by
// code in the sign-in window it leaves, on any of the sign-in fixtures.
template <class Fixture>
class SignOutRound : public Fixture {
protected:
    using Fixture::Fixture;

    // The sign-in window the sign-out leaves, with no main window beside it; when given,
    // `confirmed` gets the time "确定" was pressed.
    LoginForm* SignOut(MainForm* main, std::chrono::steady_clock::time_point* confirmed = nullptr) {
        ui::TestDriver& driver = *this->driver;
        EXPECT_TRUE(driver.Click(main, L"box_avatar"));
        auto* info = dynamic_cast<InfoForm*>(driver.FindWindow(L"InfoForm"));
        EXPECT_NE(info, nullptr);
        if (!info) return nullptr;
        EXPECT_TRUE(driver.Click(info, L"btn_logout"));
        std::vector<nim_comp::MsgBox*> boxes = Fixture::OpenBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.size() != 1u) return nullptr;
        if (confirmed) *confirmed = std::chrono::steady_clock::now();
        boxes[0]->GetYesButton()->Activate();
        driver.RunUntilIdle();
        LoginForm* login = Fixture::Login();
        EXPECT_NE(login, nullptr);
        EXPECT_EQ(Fixture::Main(), nullptr);
        return login;
    }
    // Types `mobile` (the demo account's number unless told), asks for a code, types it and signs in; false when
    // the window lacks one of its fields. The caller waits for the main window.
    bool SignInByCode(LoginForm* login, const std::string& mobile = signin_test::kDemo) {
        ui::TestDriver& driver = *this->driver;
        auto* phone = dynamic_cast<ui::RichEdit*>(driver.Find(login, L"edit_phone"));
        EXPECT_NE(phone, nullptr);
        if (!phone) return false;
        phone->SetText(Utf8ToWide(mobile));
        EXPECT_TRUE(driver.Click(login, L"btn_code"));
        this->DrainNet();
        auto* code = dynamic_cast<ui::RichEdit*>(driver.Find(login, L"edit_code"));
        EXPECT_NE(code, nullptr);
        if (!code) return false;
        code->SetText(L"246810");
        EXPECT_TRUE(driver.Click(login, L"btn_login"));
        return true;
    }
};

class AccountRoundsTest : public SignOutRound<AccountWindowTest> {
protected:
    void SetUp() override {
        AccountWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The page's sessions start, resume and pause on the misc thread.
        auto misc = std::make_unique<MiscThread>(kThreadMisc, std::string(ThreadName(kThreadMisc)));
        ASSERT_TRUE(misc->Start());
        workers.push_back(std::move(misc));
        // The timer that would hand out the next connection turns went with an earlier test's
        // misc thread: the pace starts as in a program that just began.
        ConnectPacer::Get().ForgetStarts();
        service.welfare().SetConfig("multi_group_buy", "1");  // no group-buying countdown window
        SignIn(kSecond, kSecondPassword);
        SignIn(kDemo, kDemoPassword);
        ui::RegisterClientControls();
        ShowMainForm(false);
        ASSERT_NE(WaitForMain(), nullptr);
    }

    static GroupItem* Group(MainForm* main, std::int64_t id) {
        return dynamic_cast<GroupItem*>(main->FindControl(std::to_wstring(id)));
    }
    // Waits until the page's sessions were started or paused and the loading overlay, which
    // takes the mouse meanwhile, is gone.
    void Settle(MainForm* main) {
        ASSERT_TRUE(driver->RunUntil([main] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    }
    // Waits until the main window of the current account is up with its lists in and its
    // loading overlay gone.
    MainForm* WaitForMain() {
        MainForm* main = nullptr;
        EXPECT_TRUE(driver->RunUntil([&] {
            DrainNet();
            main = Main();
            ui::Box* loading = main ? main->GetLoadingBox() : nullptr;
            return main && Group(main, 0) && (!loading || !loading->IsVisible());
        }));
        return main;
    }
    // The account window's sign-out, answered with "确定", then the sign-in of `mobile` by code.
    MainForm* SignOutAndInAgain(MainForm* main, const std::string& mobile = signin_test::kDemo) {
        LoginForm* login = SignOut(main);
        if (!login || !SignInByCode(login, mobile)) return nullptr;
        return WaitForMain();
    }
    // The account window's switch to the row of `account`.
    MainForm* SwitchTo(MainForm* main, std::int64_t account) {
        const OldMain old(main);
        EXPECT_TRUE(driver->Click(main, L"box_avatar"));
        auto* info = Form<InfoForm>(L"InfoForm");
        EXPECT_NE(info, nullptr);
        if (!info) return nullptr;
        EXPECT_TRUE(driver->Click(info, L"btn_switch"));
        auto* form = Form<AccountSwitchForm>(L"AccountSwitchForm");
        EXPECT_NE(form, nullptr);
        if (!form) return nullptr;
        auto* list = dynamic_cast<ui::ListBox*>(form->FindControl(L"listbox_account_list"));
        for (int row = 0; list && row < static_cast<int>(list->GetCount()); ++row) {
            EXPECT_TRUE(driver->SelectItem(form, L"listbox_account_list", row));
            if (form->selected().id == account) break;
        }
        EXPECT_EQ(form->selected().id, account);
        EXPECT_TRUE(driver->Click(form, L"btn_switch"));
        DrainNet();
        EXPECT_TRUE(driver->RunUntil([&] { return old.ReplacedBy(Main()); }));
        return WaitForMain();
    }
};

}  // namespace account_test
