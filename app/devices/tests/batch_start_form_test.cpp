#include "devices/batch_start_form.h"
#include "devices/tests/devices_test_env.h"
#include "devices/tests/window_double.h"

#include <mutex>

#include "base/text_convert.h"

namespace {

using devices_test::DevicesTest;
using devices_test::WindowDouble;
using App = devservice::PhoneAppRoutes::App;
using namespace std::chrono_literals;

class BatchStartTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        auto worker = std::make_unique<MiscThread>(kThreadMisc, std::string(ThreadName(kThreadMisc)));
        ASSERT_TRUE(worker->Start());
        workers.push_back(std::move(worker));
        BatchStartForm::SetPauseForTesting([this](std::chrono::milliseconds span) {
            std::lock_guard lock(pauseMutex);
            pauses.push_back(span);
        });
    }
    void TearDown() override {
        BatchStartForm::SetPauseForTesting(nullptr);
        DevicesTest::TearDown();
    }
    BatchStartForm* Open(const std::string& code) {
        ShowBatchStartForm(code);
        driver->RunUntilIdle();
        return Registered();
    }
    static BatchStartForm* Registered() {
        return dynamic_cast<BatchStartForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(L"BatchStartForm", L"BatchStartForm"));
    }
    static std::vector<std::string> Names(BatchStartForm* form) {
        std::vector<std::string> names;
        for (const PodAppInfo& app : form->apps()) names.push_back(app.appName);
        return names;
    }
    std::vector<std::wstring> Rows(BatchStartForm* form) {
        std::vector<std::wstring> rows;
        auto* list = dynamic_cast<ui::ListBox*>(driver->Find(form, L"apps_list_box"));
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* option =
                dynamic_cast<ui::Label*>(dynamic_cast<ui::Box*>(list->GetItemAt(i))->FindSubControl(L"opt_app_name"));
            rows.push_back(option ? option->GetText() : L"?");
        }
        return rows;
    }
    static bool Loading(BatchStartForm* form) { return form->GetLoadingBox() && form->GetLoadingBox()->IsVisible(); }
    // Runs the commands handed to the misc thread and the requests they made.
    void DrainCommands() {
        Drain(kThreadMisc);
        DrainNet();
    }

    std::mutex pauseMutex;
    std::vector<std::chrono::milliseconds> pauses;
};

TEST(BatchRunner, RequestsOfTwoHundredWithAPauseAfterEachFullOneWhenThereAreMore) {
    const struct {
        int targets;
        std::string plan;
    } cases[] = {
        {1, "1"}, {200, "200"}, {201, "200 p 1"}, {400, "200 p 200 p"}, {450, "200 p 200 p 50"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> targets;
        for (int i = 0; i < c.targets; ++i) targets.push_back("P" + std::to_string(i));
        std::string plan;
        std::vector<std::string> sent;
        BatchStartForm::RunBatches(
            targets,
            [&](const std::vector<std::string>& batch) {
                plan += (plan.empty() ? "" : " ") + std::to_string(batch.size());
                sent.insert(sent.end(), batch.begin(), batch.end());
            },
            [&] { plan += " p"; });
        EXPECT_EQ(plan, c.plan) << c.targets;
        EXPECT_EQ(sent, targets) << "in order, each once";
    }
}

TEST_F(BatchStartTest, ListsDirectlyOrThroughATaskPolledTwice) {
    const struct {
        const char* what;
        int notReady;  // -1: listed directly
        std::size_t polls;
        bool listed;
    } cases[] = {
        {"direct", -1, 0, true},
        {"first poll", 0, 1, true},
        {"second poll", 1, 2, true},
        {"never ready", 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.ClearRequests();
        const std::string code = c.notReady < 0 ? "CPH-DEV-0001" : "CPH-DEV-0002";
        if (c.notReady >= 0) service.apps().ListThroughTask(code, c.notReady);
        BatchStartForm* form = Open(code);
        ASSERT_NE(form, nullptr);
        DrainNet();
        for (int i = 0; i < 2; ++i) {
            driver->Advance(2500ms);
            DrainNet();
        }
        EXPECT_EQ(Sent("/app/command/getBdPodAppByTaskId"), c.polls);
        EXPECT_FALSE(Loading(form));
        if (c.listed) {
            EXPECT_EQ(Names(form), (std::vector<std::string>{"设置", "浏览器", "便签"}));
            EXPECT_EQ(Rows(form), (std::vector<std::wstring>{L"设置", L"浏览器", L"便签"}));
        } else {
            EXPECT_TRUE(Rows(form).empty());
        }
        EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load(), 0);
        EXPECT_FALSE(driver->IsEnabled(form, L"btn_start"));
    }
    EXPECT_EQ(service.requests_to("/api/app/command/getPodAppByInstanceCode").back().method, "GET");

    // Replies the service should not give: the window lists what it can read.
    const struct {
        const char* body;
        std::vector<std::string> names;
    } odd[] = {
        {R"({"code":200,"msg":"ok","data":[{"taskId":null,"appId":7,"packageName":"p.a","appName":"A"}]})", {"A"}},
        {R"({"code":200,"msg":"ok","data":{"taskId":"5"}})", {}},
        {R"({"code":200,"msg":"ok","data":[3,{"appName":null},{"appName":"B","packageName":{}}]})", {"", "B"}},
        {R"({"code":200,"msg":"ok"})", {}},
    };
    for (const auto& o : odd) {
        SCOPED_TRACE(o.body);
        service.InjectFailure("/app/command/getPodAppByInstanceCode", devservice::Failure::RawBody(o.body));
        BatchStartForm* form = Open("CPH-DEV-0001");
        DrainNet();
        EXPECT_EQ(Names(form), o.names);
        EXPECT_FALSE(Loading(form));
    }
    EXPECT_EQ(Registered()->apps()[0].appId, "");
}

// A failed listing or poll: the service client's text, the overlay hidden, nothing listed
// and the commands disabled; a failed first poll still leaves the second one to be made.
TEST_F(BatchStartTest, AFailedListingOrPollHidesTheOverlayAndListsNothing) {
    const struct {
        const char* what;
        int failedListings;
        int failedPolls;
        std::size_t polls;
        bool listed;
    } cases[] = {
        {"listing", 1, 0, 0, false},
        {"both polls", 0, 2, 2, false},
        {"first poll", 0, 1, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.ClearRequests();
        const int errorsBefore = raised.at(static_cast<int>(AppEvent::ErrorMessage)).load();
        const std::string code = c.failedListings ? "CPH-DEV-0001" : "CPH-DEV-0002";
        if (!c.failedListings) service.apps().ListThroughTask(code, 0);
        for (int i = 0; i < c.failedListings; ++i) {
            service.InjectFailure("/app/command/getPodAppByInstanceCode",
                                  devservice::Failure::ServiceCode(500, "应用列表获取失败"));
        }
        for (int i = 0; i < c.failedPolls; ++i) {
            service.InjectFailure("/app/command/getBdPodAppByTaskId", devservice::Failure::HttpStatus(500));
        }
        BatchStartForm* form = Open(code);
        ASSERT_NE(form, nullptr);
        DrainNet();
        for (int i = 0; i < 2; ++i) {
            driver->Advance(2500ms);
            DrainNet();
            if (i == 0 && c.failedPolls > 0) {
                EXPECT_FALSE(Loading(form)) << "hidden after the failed poll";
            }
        }
        EXPECT_EQ(Sent("/app/command/getBdPodAppByTaskId"), c.polls);
        EXPECT_FALSE(Loading(form));
        EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load() - errorsBefore,
                  c.failedListings + c.failedPolls);
        if (c.listed) {
            EXPECT_EQ(Rows(form), (std::vector<std::wstring>{L"设置", L"浏览器", L"便签"}));
        } else {
            EXPECT_TRUE(Rows(form).empty());
            for (const wchar_t* button : {L"btn_start", L"btn_stop", L"btn_uninstall"}) {
                EXPECT_FALSE(driver->IsEnabled(form, button)) << button;
            }
        }
        service.apps().ListThroughTask(code, -1);
    }
}

TEST_F(BatchStartTest, ARePointedWindowNeverShowsTheFirstPhonesApps) {
    service.apps().SetApps("CPH-DEV-0001", {App{"9", "old.app", "旧手机的应用", false}});
    // Through a task: the second phone is asked for before the poll.
    service.apps().ListThroughTask("CPH-DEV-0001", 0);
    BatchStartForm* form = Open("CPH-DEV-0001");
    DrainNet();
    Open("CPH-DEV-0002");
    DrainNet();
    driver->Advance(5000ms);
    DrainNet();
    EXPECT_EQ(Sent("/app/command/getBdPodAppByTaskId"), 0u) << "the first phone's polls stopped";
    EXPECT_EQ(form->currentCode(), "CPH-DEV-0002");
    EXPECT_EQ(Names(form), (std::vector<std::string>{"设置", "浏览器", "便签"}));

    // A slow direct reply arriving after the re-point is dropped.
    service.apps().ListThroughTask("CPH-DEV-0001", -1);
    service.InjectFailure("/app/command/getPodAppByInstanceCode", devservice::Failure::Delay(300));
    form->RequestApps("CPH-DEV-0001");
    form->RequestApps("CPH-DEV-0002");
    DrainNet();
    EXPECT_EQ(Names(form), (std::vector<std::string>{"设置", "浏览器", "便签"}));
}

TEST_F(BatchStartTest, CommandsReachTheCurrentPhoneFirstThenTheOtherTickedOnes) {
    Tick({"HS-DEV-0009", "CPH-DEV-0002", "CPH-DEV-0001"});
    BatchStartForm* form = Open("CPH-DEV-0002");
    DrainNet();
    ASSERT_TRUE(driver->SelectItem(form, L"apps_list_box", 1));
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_start"));
    auto* list = dynamic_cast<ui::ListBox*>(driver->Find(form, L"apps_list_box"));
    auto option = [&](std::size_t row) {
        return dynamic_cast<ui::Box*>(list->GetItemAt(row))->FindSubControl(L"opt_app_name")->IsSelected();
    };
    EXPECT_TRUE(option(1));
    EXPECT_FALSE(option(0));

    ASSERT_TRUE(driver->Click(form, L"btn_start"));
    EXPECT_TRUE(Loading(form));
    DrainCommands();
    ASSERT_EQ(Sent("/app/command/startInstanceCodeApp"), 1u);
    EXPECT_EQ(
        Bodies("/app/command/startInstanceCodeApp")[0],
        J(R"({"appId":"1002","instanceCodes":["CPH-DEV-0002","CPH-DEV-0001","HS-DEV-0009"],"packageName":"com.skylet.browser"})"));
    EXPECT_TRUE(service.apps().Apps("HS-DEV-0009")[1].running);
    driver->Advance(2999ms);
    EXPECT_TRUE(Loading(form));
    driver->Advance(1ms);
    EXPECT_FALSE(Loading(form)) << "the busy overlay lasts 3000 ms";

    // A double click starts without the overlay; stop goes the same way.
    list->GetItemAt(0)->SetName(L"row_0");
    ASSERT_TRUE(driver->DoubleClick(form, L"row_0"));
    EXPECT_FALSE(Loading(form));
    DrainCommands();
    ASSERT_EQ(Sent("/app/command/startInstanceCodeApp"), 2u);
    EXPECT_EQ(Bodies("/app/command/startInstanceCodeApp")[1]["packageName"], "com.android.settings");
    ASSERT_TRUE(driver->Click(form, L"btn_stop"));
    DrainCommands();
    EXPECT_FALSE(service.apps().Apps("CPH-DEV-0001")[0].running);
    EXPECT_TRUE(pauses.empty());
    driver->Advance(3000ms);  // the overlay keeps the mouse off the buttons meanwhile

    // Uninstall asks first; "取消" sends nothing.
    ASSERT_TRUE(driver->Click(form, L"btn_uninstall"));
    EXPECT_EQ(TakeBox(false), std::make_pair(std::wstring(L"确认卸载应用“设置”?"), std::wstring(L"系统提示")));
    DrainCommands();
    EXPECT_EQ(Sent("/app/command/uninstallInstanceCodeApp"), 0u);
    ASSERT_TRUE(driver->Click(form, L"btn_uninstall"));
    TakeBox(true);
    DrainCommands();
    ASSERT_EQ(Sent("/app/command/uninstallInstanceCodeApp"), 1u);
    EXPECT_EQ(Bodies("/app/command/uninstallInstanceCodeApp")[0]["instanceCodes"],
              J(R"(["CPH-DEV-0002","CPH-DEV-0001","HS-DEV-0009"])"));
    // About four seconds later the list is asked for again, now without the app.
    const std::size_t listings = Sent("/app/command/getPodAppByInstanceCode");
    driver->Advance(3999ms);
    DrainNet();
    EXPECT_EQ(Sent("/app/command/getPodAppByInstanceCode"), listings);
    driver->Advance(1ms);
    DrainNet();
    EXPECT_EQ(Sent("/app/command/getPodAppByInstanceCode"), listings + 1);
    EXPECT_EQ(Names(form), (std::vector<std::string>{"浏览器", "便签"}));

    // Listed meanwhile: no second listing.
    driver->Advance(3000ms);
    ASSERT_TRUE(driver->SelectItem(form, L"apps_list_box", 0));
    ASSERT_TRUE(driver->Click(form, L"btn_uninstall"));
    TakeBox(true);
    DrainCommands();
    driver->Advance(1000ms);
    form->RequestApps("CPH-DEV-0002");
    DrainNet();
    driver->Advance(3000ms);
    DrainNet();
    EXPECT_EQ(Sent("/app/command/getPodAppByInstanceCode"), listings + 2);
}

TEST_F(BatchStartTest, RefreshFollowsThePhoneWindowActivatedLast) {
    WindowDouble* pad = WindowDouble::Open(L"PadDouble");
    ASSERT_NE(pad, nullptr);
    // The phone window passes 3078 on with its own phone, as the main window then lists it.
    pad->onBatchOpen = [](const std::string& code) {
        if (code.empty()) ShowBatchStartForm("HW-DEV-0007");
    };
    BatchStartForm* form = Open("CPH-DEV-0001");
    DrainNet();
    ui::SendMessage(form->GetHWND(), WM_BATCH_FOLLOW_PAD, reinterpret_cast<ui::WPARAM>(pad->GetHWND()), 0);
    EXPECT_EQ(form->followedPad(), pad->GetHWND());
    ASSERT_TRUE(driver->Click(form, L"btn_apps_refresh"));
    EXPECT_EQ(pad->batchOpens, (std::vector<std::string>{""}));
    EXPECT_EQ(form->currentCode(), "HW-DEV-0007");
    EXPECT_FALSE(driver->IsEnabled(form, L"btn_apps_refresh"));
    driver->Advance(1499ms);
    EXPECT_FALSE(driver->IsEnabled(form, L"btn_apps_refresh"));
    driver->Advance(1ms);
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_apps_refresh"));
    DrainNet();

    // The phone window has gone: refresh lists the current phone again.
    pad->DestroyWindow();
    driver->RunUntilIdle();
    service.ClearRequests();
    ASSERT_TRUE(driver->Click(form, L"btn_apps_refresh"));
    DrainNet();
    ASSERT_EQ(Sent("/app/command/getPodAppByInstanceCode"), 1u);
    EXPECT_EQ(service.requests_to("/api/app/command/getPodAppByInstanceCode")[0].body, "");
    EXPECT_EQ(form->currentCode(), "HW-DEV-0007");
}

}  // namespace
