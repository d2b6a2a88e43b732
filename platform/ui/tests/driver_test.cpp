#include "ui/base/task_threads.h"
#include "window_test_env.h"

namespace {

using namespace std::chrono_literals;
using ui_test::TestForm;

class DriverTest : public ui_test::WindowTest {};

TEST_F(DriverTest, AdvanceRunsDelayedTasksAndTimersInTimeOrder) {
    std::vector<std::string> order;
    auto owner = std::make_shared<int>(0);
    nbase::TaskThreads::PostAfter(ui::kUiThreadId, [&] { order.push_back("task 250"); }, 250'000);
    ui::TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<int>(owner), [&] { order.push_back("timer"); }, 100, 3);
    nbase::TaskThreads::PostAfter(ui::kUiThreadId, [&] {
        order.push_back("task 150");
        // Work that a due task posts runs in the same step.
        ui::PostToUiThread([&] { order.push_back("posted"); });
    }, 150'000);
    driver->Advance(299ms);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "task 150", "posted", "timer", "task 250"}));
    driver->Advance(1ms);
    EXPECT_EQ(order.back(), "timer");
    EXPECT_EQ(order.size(), 6u);
}

TEST_F(DriverTest, ReadsWhatTheUserSeesAndFindsWindows) {
    TestForm* form = TestForm::Open(L"PadForm", L"AC001");
    EXPECT_EQ(driver->FindWindow(L"PadForm", L"AC001"), form);
    EXPECT_EQ(driver->FindWindow(L"PadForm", L"AC002"), nullptr);
    EXPECT_EQ(driver->FindWindow(L"PadForm"), form);  // any window of the class
    EXPECT_EQ(driver->ActiveWindow(), form);
    EXPECT_EQ(driver->Text(form, L"btn_close_self"), L"关闭");
    EXPECT_TRUE(driver->IsVisible(form, L"btn_close_self"));
    EXPECT_FALSE(driver->IsVisible(form, L"overlay"));
    EXPECT_FALSE(driver->IsVisible(form, L"no_such_control"));
    EXPECT_FALSE(driver->IsEnabled(form, L"btn_disabled"));
    EXPECT_EQ(driver->Pos(form, L"btn_child"), ui::UiRect(14 + 80, 6, 14 + 160, 36));
    // Input helpers refuse controls the user cannot reach.
    EXPECT_FALSE(driver->Click(form, L"overlay"));
    EXPECT_FALSE(driver->Click(form, L"no_such_control"));
    form->ShowWindow(false);
    EXPECT_FALSE(driver->IsVisible(form, L"btn_close_self"));
}

// Records the files dropped on a window.
class DropRecorder : public ui::IUIMessageFilter {
public:
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool&) override {
        if (msg == ui::WM_DROPFILES) drops.push_back(*reinterpret_cast<const std::vector<std::wstring>*>(wparam));
        return 0;
    }
    std::vector<std::vector<std::wstring>> drops;
};

TEST_F(DriverTest, DropsFilesOnlyOnAWindowThatAcceptsThem) {
    TestForm* form = TestForm::Open(L"PadForm", L"AC001");
    DropRecorder recorder;
    form->AddMessageFilter(&recorder);
    const std::vector<std::wstring> paths = {L"/b/second.apk", L"/a/first.txt", L"/" + std::wstring(400, L'x')};
    EXPECT_FALSE(driver->DropFiles(form, paths));
    EXPECT_TRUE(recorder.drops.empty());
    form->DragAcceptFiles(true);
    EXPECT_TRUE(driver->DropFiles(form, paths));
    EXPECT_EQ(recorder.drops, (std::vector<std::vector<std::wstring>>{paths}));
    form->RemoveMessageFilter(&recorder);
}

}  // namespace
