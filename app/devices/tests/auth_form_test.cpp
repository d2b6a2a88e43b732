#include "devices/auth_form.h"
#include "devices/tests/devices_test_env.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/scratch_dir.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui/core/clipboard.h"
#include "ui_ext/page_opener.h"

namespace {

using devices_test::DevicesTest;
using devices_test::kDemo;
using devices_test::kSecond;

class AuthFormTest : public DevicesTest {
protected:
    AuthForm* Open(int mode) {
        ShowAuthForm(nullptr, mode);
        driver->RunUntilIdle();
        return Registered();
    }
    static AuthForm* Registered() {
        return dynamic_cast<AuthForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::AuthForm, window_class::AuthForm));
    }
    void Fill(AuthForm* form, const std::wstring& account, const std::wstring& time, const std::wstring& code) {
        for (auto [name, text] :
             {std::pair{L"rich_auth_account", account}, {L"rich_auth_time", time}, {L"rich_auth_code", code}}) {
            dynamic_cast<ui::RichEdit*>(driver->Find(form, name))->SetText(text);
        }
    }
    int Raised(AppEvent id) { return raised.at(static_cast<int>(id)).load(); }
    std::vector<std::wstring> Rows(AuthForm* form, const wchar_t* list, const wchar_t* label) {
        std::vector<std::wstring> out;
        auto* box = dynamic_cast<ui::ListBox*>(driver->Find(form, list));
        for (std::size_t i = 0; box && i < box->GetCount(); ++i) {
            auto* text = dynamic_cast<ui::Label*>(box->GetItemAt(i)->FindSubControl(label));
            out.push_back(text ? text->GetText() : L"?");
        }
        return out;
    }
};

TEST_F(AuthFormTest, ChecksRunInOrderAndNothingReachesTheService) {
    Tick({"CPH-DEV-0001"});
    AuthForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(driver->IsVisible(form, L"option_auth_device"));
    EXPECT_FALSE(driver->IsVisible(form, L"option_auth_manager"));
    EXPECT_FALSE(driver->IsVisible(form, L"option_auth_list"));

    const struct {
        bool agreed;
        const wchar_t* account;
        const wchar_t* time;
        const wchar_t* code;
        const wchar_t* text;
    } cases[] = {
        {false, L"", L"", L"", L"请阅读并同意协议后操作"},
        {true, L"", L"5", L"246810", L"请输入授权账号"},
        {true, L"13900139000", L"", L"246810", L"请输入授权时长"},
        {true, L"13900139000", L"12a", L"246810", L"请输入授权时长"},  // pasted, not a number
        {true, L"13900139000", L"5", L"", L"请输入验证码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        if (driver->IsSelected(form, L"chk_auth_agreement") != c.agreed) {
            ASSERT_TRUE(driver->Click(form, L"chk_auth_agreement"));
        }
        Fill(form, c.account, c.time, c.code);
        ASSERT_TRUE(driver->Click(form, L"btn_auth_save"));
        EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(c.text), std::wstring(L"系统提示")));
        EXPECT_TRUE(OpenBoxes().empty());
    }

    // The question: "取消" sends nothing.
    Fill(form, L"13900139000", L"5", L"246810");
    ASSERT_TRUE(driver->Click(form, L"btn_auth_save"));
    EXPECT_EQ(TakeBox(false),
              std::make_pair(std::wstring(L"授权可能会影响您的信息安全,您确定授权吗?"), std::wstring(L"系统提示")));
    DrainNet();
    EXPECT_EQ(Sent("/app/authorize"), 0u);
    EXPECT_EQ(Registered(), form);
}

TEST(AuthFormHours, OneToSixDigitsElseNothingTyped) {
    const struct {
        const char* text;
        std::optional<std::int64_t> hours;
    } cases[] = {
        {"5", 5},
        {"000007", 7},
        {"999999", 999999},
        {"", std::nullopt},
        {"1234567", std::nullopt},
        {"12a", std::nullopt},
        {" 5", std::nullopt},
        {"-1", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AuthForm::ParseHours(c.text), c.hours) << c.text;
}

TEST_F(AuthFormTest, GrantTakesTheTicksOfTheMomentAndTheInputsOfTheQuestion) {
    AuthForm* form = nullptr;
    {
        Tick({"CPH-DEV-0001"});
        form = Open(0);
        ASSERT_NE(form, nullptr);
    }
    // A wrong code: the service refuses, the window stays with its inputs, no event.
    Fill(form, L"13900139000", L"5", L"000000");
    ASSERT_TRUE(driver->Click(form, L"btn_auth_save"));
    TakeBox();
    DrainNet();
    ASSERT_EQ(Sent("/app/authorize"), 1u);
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), 1);
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 0);
    ASSERT_EQ(Registered(), form);
    EXPECT_EQ(driver->Text(form, L"rich_auth_code"), L"000000");

    // The code the service sends; ticks changed while the window was open count, and the
    // text typed after the question was asked does not.
    ASSERT_TRUE(driver->Click(form, L"btn_auth_code"));
    DrainNet();
    const auto code = service.accounts().SentCode(kDemo, "authorize");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(Bodies("/app/sendCode").back(), J(R"({"mobile":"13800138000","businessType":"authorize"})"));
    Fill(form, L"13900139000", L"48", Utf8ToWide(*code));
    ASSERT_TRUE(driver->Click(form, L"btn_auth_save"));
    Tick({"HS-DEV-0009", "HS-DEV-0006", "BD-DEV-0005"});  // 0006 and 0005 are authorized already
    Fill(form, L"13700000000", L"1", L"111111");
    TakeBox();
    DrainNet();
    ASSERT_EQ(Sent("/app/authorize"), 2u);
    EXPECT_EQ(Bodies("/app/authorize")[1],
              J(R"({"ids":[50001,50009],"accountNumber":"13900139000","code":")" + *code + R"(","time":48})"));
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    driver->RunUntilIdle();
    EXPECT_EQ(Registered(), nullptr) << "a grant closes the window";

    Reload();
    EXPECT_EQ(Pad("CPH-DEV-0001")->isAuthorized, 2);
    EXPECT_EQ(Pad("HS-DEV-0009")->isAuthorized, 2);
    EXPECT_EQ(Pad("CPH-DEV-0002")->isAuthorized, 0);
}

TEST_F(AuthFormTest, NothingEligibleTickedOpensNoWindowButEmptyIdsAreStillSent) {
    Tick({"BD-DEV-0005", "HS-DEV-0006"});
    EXPECT_EQ(Open(0), nullptr);
    EXPECT_EQ(TakeBox().first, L"筛除已授权和被授权设备后无有效设备，请重新选择");

    // Eligible when the window opened, authorized elsewhere before the grant.
    Tick({"CPH-DEV-0001"});
    AuthForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    Pad("CPH-DEV-0001")->isAuthorized = 2;
    Fill(form, L"13900139000", L"5", L"246810");
    ASSERT_TRUE(driver->Click(form, L"btn_auth_save"));
    TakeBox();
    DrainNet();
    ASSERT_EQ(Sent("/app/authorize"), 1u);
    EXPECT_EQ(Bodies("/app/authorize")[0]["ids"], J("[]"));
}

TEST_F(AuthFormTest, ManagementListsBothWaysAndCancelRemovesExactlyItsRow) {
    // Two grants from the demo account and one to it.
    for (auto [from, to, ids] : {std::tuple{kDemo, kSecond, "[50001,50009]"}, std::tuple{kSecond, kDemo, "[60001]"}}) {
        SignIn(from);
        Tick({});
        HttpClient::GetInstance().Request(service.api_base_url() + "/app/sendCode", {}, "POST",
                                          std::string(R"({"mobile":")") + from + R"(","businessType":"authorize"})",
                                          kThreadNet);
        DrainNet();
        const std::string body = std::string(R"({"ids":)") + ids + R"(,"accountNumber":")" + to + R"(","code":")" +
                                 *service.accounts().SentCode(from, "authorize") + R"(","time":24})";
        HttpClient::GetInstance().Request(service.api_base_url() + "/app/authorize", {}, "POST", body, kThreadNet);
        DrainNet();
    }
    SignIn(kDemo);
    EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load(), 0);

    AuthForm* form = Open(1);
    ASSERT_NE(form, nullptr);
    DrainNet();
    EXPECT_EQ(Sent("/app/authorize/list"), 1u) << "asked once at set-up";
    EXPECT_FALSE(driver->IsVisible(form, L"option_auth_device"));
    EXPECT_TRUE(driver->IsVisible(form, L"option_auth_manager"));
    EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_device"),
              (std::vector<std::wstring>{L"云手机1", L"云手机9"}));
    EXPECT_EQ(Rows(form, L"listbox_auth_list2", L"label_auth_device"), (std::vector<std::wstring>{L"备用手机1"}));
    auto* owned = dynamic_cast<ui::ListBox*>(driver->Find(form, L"listbox_auth_list1"));
    EXPECT_EQ(owned->GetItemAt(0)->FindSubControl(L"control_vip")->GetBkImage().file, L"pay/VIP1_LOGO.png");
    EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_date")[0].rfind(L"剩余时间：", 0), 0u);

    // Cancel the second row of list 1: exactly it goes, list 2 stays, the phones reload.
    auto* cancel = owned->GetItemAt(1)->FindSubControl(L"btn_auth_cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->Activate();
    DrainNet();
    EXPECT_EQ(Bodies("/app/authorize/v2/manage").back()["id"].isInt64(), true);
    EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_device"), (std::vector<std::wstring>{L"云手机1"}));
    EXPECT_EQ(Rows(form, L"listbox_auth_list2", L"label_auth_device"), (std::vector<std::wstring>{L"备用手机1"}));
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    EXPECT_EQ(Sent("/app/authorize/list"), 1u) << "no new request";
    Reload();
    EXPECT_EQ(Pad("HS-DEV-0009")->isAuthorized, 0);

    // A refused cancel keeps the row.
    service.InjectFailure("/app/authorize/v2/manage", devservice::Failure::ServiceCode(500, "取消失败"));
    dynamic_cast<ui::ListBox*>(driver->Find(form, L"listbox_auth_list2"))
        ->GetItemAt(0)
        ->FindSubControl(L"btn_auth_cancel")
        ->Activate();
    DrainNet();
    EXPECT_EQ(Rows(form, L"listbox_auth_list2", L"label_auth_device"), (std::vector<std::wstring>{L"备用手机1"}));
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);

    // Records: both directions, read as the party they name.
    ASSERT_TRUE(driver->Click(form, L"option_auth_list"));
    DrainNet();
    EXPECT_EQ(Rows(form, L"listbox_auth_record", L"label_auth_account"),
              (std::vector<std::wstring>{L"被授权人：13900139000", L"被授权人：13900139000", L"授权人：13900139000"}));
    EXPECT_EQ(Rows(form, L"listbox_auth_record", L"label_auth_device")[2], L"云手机名称：备用手机1");

    // Selecting management again asks again and rebuilds both lists.
    ASSERT_TRUE(driver->Click(form, L"option_auth_manager"));
    DrainNet();
    EXPECT_EQ(Sent("/app/authorize/list"), 2u);
    EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_device"), (std::vector<std::wstring>{L"云手机1"}));
}

TEST_F(AuthFormTest, RepliesAreReadWithTypeChecks) {
    AuthForm* form = Open(1);
    ASSERT_NE(form, nullptr);
    DrainNet();
    form->FillAuthLists(J(R"({"data":{"ownerAuthorizes":[{"id":"7","instanceName":5,"vipCode":"VIP3"},
        {"id":8,"instanceName":"甲","vipCode":"VIP9","timeRemaining":"1小时"}],"grantAuthorizes":{}}})"));
    EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_device"), (std::vector<std::wstring>{L"", L"甲"}));
    EXPECT_EQ(Rows(form, L"listbox_auth_list2", L"label_auth_device"), std::vector<std::wstring>{});
    auto* owned = dynamic_cast<ui::ListBox*>(driver->Find(form, L"listbox_auth_list1"));
    EXPECT_EQ(owned->GetItemAt(0)->FindSubControl(L"control_vip")->GetBkImage().file, L"pay/VIP3_LOGO.png");
    EXPECT_EQ(owned->GetItemAt(1)->FindSubControl(L"control_vip")->GetBkImage().file, L"pay/VIP_CUSTOM_LOGO.png");

    form->FillRecordList(
        J(R"({"data":[{"authorizeWayStatus":1,"phoneNumber":"1"},{"authorizeWayStatus":2,"phoneNumber":"2"},
        {"phoneNumber":"3"},{"authorizeWayStatus":"1","phoneNumber":"4"}]})"));
    EXPECT_EQ(Rows(form, L"listbox_auth_record", L"label_auth_account"),
              (std::vector<std::wstring>{L"授权人：1", L"被授权人：2", L"被授权人：3", L"被授权人：4"}));
    form->FillRecordList(J(R"({"data":null})"));
    EXPECT_TRUE(Rows(form, L"listbox_auth_record", L"label_auth_account").empty());
}

TEST_F(AuthFormTest, CodeButtonCountsDownSixtySecondsAndRunsAgain) {
    Tick({"CPH-DEV-0001"});
    AuthForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(driver->Click(form, L"btn_auth_code"));
        EXPECT_EQ(driver->Text(form, L"btn_auth_code"), L"重新发送(60s)");
        EXPECT_FALSE(driver->IsEnabled(form, L"btn_auth_code"));
        for (int second = 1; second < 60; ++second) {
            Drain(kThreadTimer);
            driver->Advance(std::chrono::seconds(1));
            const std::wstring want = L"重新发送(" + std::to_wstring(60 - second) + L"s)";
            ASSERT_TRUE(driver->RunUntil([&] { return driver->Text(form, L"btn_auth_code") == want; },
                                         std::chrono::seconds(10)))
                << second;
        }
        Drain(kThreadTimer);
        driver->Advance(std::chrono::seconds(1));
        ASSERT_TRUE(driver->RunUntil([&] { return driver->IsEnabled(form, L"btn_auth_code"); }));
        EXPECT_EQ(driver->Text(form, L"btn_auth_code"), L"发送验证码");
    }
    DrainNet();
    EXPECT_EQ(Sent("/app/sendCode"), 2u);
}

TEST_F(AuthFormTest, AgreementOpensTheStaticPageInTheBrowser) {
    Tick({"CPH-DEV-0001"});
    AuthForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"btn_auth_agreement"));
    EXPECT_EQ(opener->opened(), std::vector<std::string>{service.base_url() + "/app/auth_agreement.html"});
}

// The desktop's opener, with the verdicts it has handed on so far: each is counted once the
// handler it was given has returned. What the launcher's thread touches outlives the opener.
class CountingUrlOpener : public os::UrlOpener {
public:
    explicit CountingUrlOpener(std::shared_ptr<os::UrlOpener> desktop) : desktop_(std::move(desktop)) {}
    os::DesktopError Open(const std::string& url) override { return desktop_->Open(url); }
    void OpenThen(const std::string& url, Verdict done) override {
        desktop_->OpenThen(url, [seen = seen_, done = std::move(done)](os::DesktopError verdict) {
            done(verdict);
            std::lock_guard lock(seen->mutex);
            seen->verdicts.push_back(verdict);
        });
    }
    std::vector<os::DesktopError> verdicts() const {
        std::lock_guard lock(seen_->mutex);
        return seen_->verdicts;
    }

private:
    struct Seen {
        std::mutex mutex;
        std::vector<os::DesktopError> verdicts;
    };
    std::shared_ptr<os::UrlOpener> desktop_;
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
};

// A slow launcher that then finds no way to open the page, as xdg-open does on a desktop without
// a browser: the click returns at once, the failure is said over the form with the address
// (copied for the user), never as opened; a form closed before the launcher says gets nothing.
TEST_F(AuthFormTest, ASlowBrowserNeverHoldsTheClickAndItsFailureIsSaidOverTheFormWhileItIsOpen) {
    REQUIRE_TEST_DISPLAY();
    testsupport::ScratchDir scratch;
    const std::filesystem::path gate = scratch / "gate";
    // Held until the test lets it go (20 s at most), then gives up.
    const std::filesystem::path launcher =
        scratch.WriteScript("xdg-open", "n=0\nwhile [ ! -e '" + gate.string() +
                                            "' ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\nexit 3");
    auto counted = std::make_shared<CountingUrlOpener>(
        os::CreateDesktopUrlOpener(desktop_test::TestDisplay::Name(), launcher.string()));
    nim_comp::CefControl::SetUrlOpener(counted);
    const std::string url = service.base_url() + "/app/auth_agreement.html";
    Tick({"CPH-DEV-0001"});
    AuthForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    ui::GetClipboard().SetText(L"before");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(driver->Click(form, L"btn_auth_agreement"));
    // Well under the launcher's bound, which is what a wait for it would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "the UI thread waited for the launcher";
    driver->RunUntilIdle();
    EXPECT_TRUE(OpenBoxes().empty()) << "said before the launcher has";
    std::ofstream(gate).put('\n');
    ASSERT_TRUE(driver->RunUntil([&] { return !OpenBoxes().empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(counted->verdicts(), std::vector<os::DesktopError>{os::DesktopError::kFailed});
    ASSERT_EQ(OpenBoxes().size(), 1u);
    EXPECT_EQ(OpenBoxes()[0]->GetParentHWND(), form->GetHWND());
    EXPECT_EQ(TakeBox().first, std::wstring(kPageNotOpenedCopiedNote) + L"\n" + Utf8ToWide(url));
    EXPECT_EQ(ui::GetClipboard().GetText(), std::optional<std::wstring>(Utf8ToWide(url)));

    // Closed while the launcher still runs: its failure comes back to no one.
    std::filesystem::remove(gate);
    ASSERT_TRUE(driver->Click(form, L"btn_auth_agreement"));
    form->Close();
    driver->RunUntilIdle();
    ASSERT_EQ(Registered(), nullptr);
    std::ofstream(gate).put('\n');
    ASSERT_TRUE(driver->RunUntil([&] { return counted->verdicts().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(counted->verdicts().back(), os::DesktopError::kFailed) << "a failure that would have been said";
    driver->RunUntilIdle();
    EXPECT_TRUE(OpenBoxes().empty());
}

// A failed list or record request is reported and keeps the rows the list had; a reply without
// a list's key empties that list; a refused cancellation keeps its row and its button, which
// the user may click again.
TEST_F(AuthFormTest, FailedRequestsKeepTheRowsAndARefusedCancelCanBeClickedAgain) {
    SignIn(kDemo);
    Tick({});
    HttpClient::GetInstance().Request(service.api_base_url() + "/app/sendCode", {}, "POST",
                                      std::string(R"({"mobile":")") + kDemo + R"(","businessType":"authorize"})",
                                      kThreadNet);
    DrainNet();
    HttpClient::GetInstance().Request(service.api_base_url() + "/app/authorize", {}, "POST",
                                      std::string(R"({"ids":[50001],"accountNumber":")") + kSecond + R"(","code":")" +
                                          *service.accounts().SentCode(kDemo, "authorize") + R"(","time":24})",
                                      kThreadNet);
    DrainNet();
    AuthForm* form = Open(1);
    ASSERT_NE(form, nullptr);
    DrainNet();
    ASSERT_TRUE(driver->Click(form, L"option_auth_list"));
    DrainNet();
    const std::vector<std::wstring> owned = Rows(form, L"listbox_auth_list1", L"label_auth_device");
    const std::vector<std::wstring> records = Rows(form, L"listbox_auth_record", L"label_auth_device");
    ASSERT_EQ(owned, std::vector<std::wstring>{L"云手机1"});
    ASSERT_EQ(records.size(), 1u);

    // Each option is selected anew (from the other one), which asks again.
    const struct {
        const char* path;
        const wchar_t* option;
        const wchar_t* other;
        devservice::Failure failure;
    } failures[] = {
        {"/app/authorize/list", L"option_auth_manager", L"option_auth_list",
         devservice::Failure::ServiceCode(500, "系统繁忙")},
        {"/app/authorize/list", L"option_auth_manager", L"option_auth_list", devservice::Failure::HttpStatus(502)},
        {"/app/authorize/record/list", L"option_auth_list", L"option_auth_manager",
         devservice::Failure::ServiceCode(500, "系统繁忙")},
        {"/app/authorize/record/list", L"option_auth_list", L"option_auth_manager",
         devservice::Failure::HttpStatus(502)},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path + (" " + std::to_string(f.failure.status)));
        ASSERT_TRUE(driver->Click(form, f.other));
        DrainNet();
        service.InjectFailure(f.path, f.failure);
        const std::size_t sent = Sent(f.path);
        const int reported = Raised(AppEvent::ErrorMessage);
        ASSERT_TRUE(driver->Click(form, f.option));
        DrainNet();
        driver->RunUntilIdle();
        EXPECT_EQ(Sent(f.path), sent + 1);
        EXPECT_EQ(Raised(AppEvent::ErrorMessage) - reported, 1);
        EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_device"), owned);
        EXPECT_EQ(Rows(form, L"listbox_auth_record", L"label_auth_device"), records);
    }

    // A refused cancellation: the row stays and its button takes the next click, which goes.
    ASSERT_TRUE(driver->Click(form, L"option_auth_manager"));
    DrainNet();
    service.InjectFailure("/app/authorize/v2/manage", devservice::Failure::ServiceCode(500, "取消失败"));
    auto* list = dynamic_cast<ui::ListBox*>(driver->Find(form, L"listbox_auth_list1"));
    ASSERT_EQ(list->GetCount(), 1u);
    ui::Control* cancel = list->GetItemAt(0)->FindSubControl(L"btn_auth_cancel");
    cancel->Activate();
    DrainNet();
    driver->RunUntilIdle();
    EXPECT_EQ(Rows(form, L"listbox_auth_list1", L"label_auth_device"), owned);
    EXPECT_TRUE(cancel->IsEnabled());
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 0);
    cancel->Activate();
    DrainNet();
    driver->RunUntilIdle();
    EXPECT_EQ(Sent("/app/authorize/v2/manage"), 2u);
    EXPECT_TRUE(Rows(form, L"listbox_auth_list1", L"label_auth_device").empty());
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);

    // Replies without a list's key: the rows go.
    form->FillRecordList(J(R"({"code":200})"));
    EXPECT_TRUE(Rows(form, L"listbox_auth_record", L"label_auth_device").empty());
    form->FillAuthLists(J(R"({"data":{"ownerAuthorizes":[{"id":1,"instanceName":"甲"}]}})"));
    form->FillAuthLists(J(R"({"data":{"grantAuthorizes":[]}})"));
    EXPECT_TRUE(Rows(form, L"listbox_auth_list1", L"label_auth_device").empty());
    EXPECT_TRUE(Rows(form, L"listbox_auth_list2", L"label_auth_device").empty());
}

}  // namespace
