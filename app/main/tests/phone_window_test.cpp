// Phone windows opened from the main window on the program's skin, against the stand-in with
// its emulated phone over wss: the batch app window they open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "devices/batch_start_form.h"
#include "main/tests/main_window_fixture.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "testsupport/test_pki.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/window_table.h"

namespace {

using namespace std::chrono_literals;

devservice::Options WithPhone() {
    const auto& pki = testsupport::TestPki::Get();
    devservice::Options options;
    devservice::PhoneOptions phone;
    phone.cert_file = pki.cert_file;
    phone.key_file = pki.key_file;
    options.phone = phone;
    return options;
}

class PhoneWindowTest : public main_test::MainWindowFixture {
protected:
    PhoneWindowTest() : MainWindowFixture(true, WithPhone()) {}
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
        ASSERT_TRUE(driver->RunUntil([this] { return !main->GetLoadingBox() || !main->GetLoadingBox()->IsVisible(); }));
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        unsetenv("SDL_AUDIODRIVER");
    }
    static nim_comp::WindowEx* BatchWindow() {
        return nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::BatchStartForm,
                                                                  window_class::BatchStartForm);
    }
    // Whether `upper` stands over `lower` in the toolkit's stacking (front first).
    static bool Over(ui::Window* upper, ui::Window* lower) {
        const std::vector<ui::Window*> stack = ui::GetAllWindows();
        const auto a = std::find(stack.begin(), stack.end(), upper), b = std::find(stack.begin(), stack.end(), lower);
        return a != stack.end() && b != stack.end() && a < b;
    }
    MainForm* main = nullptr;
};

// The app list a phone window opens is that window's own and stands over it: at the screen's
// right edge, where it lies over the phone window, it is not hidden under it, neither when it
// opens nor when it is asked for again, from the phone window or by its own refresh.
TEST_F(PhoneWindowTest, TheAppListStandsOverThePhoneWindowThatOpenedIt) {
    PadForm* form = OpenPadWindow(main->GetHWND(), "CPH-DEV-0001");
    ASSERT_NE(form, nullptr);
    driver->RunUntilIdle();
    const ui::UiRect work = ui::Screen::MonitorFromRect(form->GetWindowRect()).work;
    form->MoveWindow(static_cast<int>(work.right - form->GetWindowRect().GetWidth()), static_cast<int>(work.top));
    const struct {
        const char* what;
        std::function<bool()> ask;
    } cases[] = {
        {"opened from the grid icon", [&] { return driver->Click(form, L"btn_apps"); }},
        {"the grid icon again", [&] { return driver->Click(form, L"btn_apps"); }},
        {"the list's refresh", [&] { return BatchWindow() && driver->Click(BatchWindow(), L"btn_apps_refresh"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.ask());
        DrainNet();
        nim_comp::WindowEx* list = BatchWindow();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetParentHWND(), form->GetHWND()) << "owned by its phone window";
        EXPECT_TRUE(list->IsWindowVisible());
        EXPECT_TRUE(Over(list, form)) << "hidden under its phone window";
        driver->Advance(BatchStartForm::kRefreshLockMs * 1ms);
    }
}

}  // namespace
