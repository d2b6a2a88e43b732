// A reboot the user asked for, of an in-house phone whose window is open, through the real
// phone library against the stand-in's emulated phone: the window is no place for a fault.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "account/tests/signin_test_env.h"
#include "core/model/user_data.h"
#include "main/tests/main_window_fixture.h"
#include "pad/pad_control.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"

namespace {

using namespace std::chrono_literals;
using namespace signin_test;

constexpr const char* kInHouse = "CPH-DEV-0001";

class RebootOpenPhoneTest : public main_test::MainWindowFixture {
protected:
    RebootOpenPhoneTest() : MainWindowFixture(true, main_test::WithEmulatedPhone(), main_test::Audio::kDummy) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        service.commands().SetRestartTime(2s);
        main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        ASSERT_NE(main, nullptr);
    }
    MainForm* main = nullptr;
};

// The phone goes down under its open window and comes back: no error box on the way, the
// window stays open and shows the phone again.
TEST_F(RebootOpenPhoneTest, TheWindowWaitsForTheRebootedPhone) {
    const struct {
        const char* what;
        bool fromWindow;
    } cases[] = {{"the window's reboot", true}, {"the batch reboot", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PadForm* form = OpenPadWindow(main->GetHWND(), kInHouse);
        ASSERT_NE(form, nullptr);
        const ui::HWND hwnd = form->GetHWND();
        std::shared_ptr<PadControl> session = form->GetSession();
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(driver->RunUntil([&] { return (session->GetState() & kPadPlaying) != 0; }, 30s))
            << "the window never played";
        const int connections = service.phone()->connections_accepted();

        if (c.fromWindow) {
            ASSERT_TRUE(driver->Click(form, L"btn_reboot"));
            ASSERT_EQ(TakeBox().first,
                      L"重启云手机能够完全关闭后台进程，恢复云手机运行的速度。重启期间云手机将无法控制。");
        } else {
            for (auto& [code, pad] : UserData::GetInstance().padInfos) pad->ticked = code == kInHouse;
            main->RebootPads("");
        }
        DrainNet();
        ASSERT_EQ(Sent("/app/command/reboot"), c.fromWindow ? 1u : 2u);

        // Down, then back: a new connection that plays, and never a box meanwhile. The
        // session's restarts wait out their back-off on the program's clock, which moves
        // on here about twice as fast as the phone's time.
        bool boxShown = false;
        bool back = false;
        for (const auto deadline = std::chrono::steady_clock::now() + 60s;
             !boxShown && !back && std::chrono::steady_clock::now() < deadline;) {
            driver->Advance(20ms);
            std::this_thread::sleep_for(10ms);
            boxShown = !OpenBoxes().empty();
            back = service.phone()->connections_accepted() > connections && (session->GetState() & kPadPlaying) != 0;
        }
        ASSERT_FALSE(boxShown) << "the reboot showed as a fault: " << TakeBox().first;
        EXPECT_TRUE(back) << "the phone never came back; session state " << session->GetState();
        EXPECT_TRUE(ui::IsWindow(hwnd)) << "the window closed";
        EXPECT_EQ(session->GetForm(), form) << "the window let its phone go";

        form->Close(1);
        driver->RunUntilIdle();
    }
}

}  // namespace
