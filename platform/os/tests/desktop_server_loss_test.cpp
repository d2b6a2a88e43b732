#include <gtest/gtest.h>

#include "testsupport/desktop_xvfb.h"
#include "os/clipboard.h"
#include "os/hotkey.h"
#include "os/key_state.h"
#include "os/tray.h"

namespace {

using os::DesktopError;

// The display server goes away under running services (a crash, the session ends): they turn
// unavailable and the program lives on.
TEST(DesktopServerLoss, ServicesOfALostDisplayTurnUnavailableWithoutEndingTheProgram) {
    desktop_test::Xvfb server;
    if (server.name().empty()) MISSING_PREREQUISITE("Xvfb could not be started");
    auto clipboard = os::CreateDesktopClipboard(server.name());
    auto keys = os::CreateDesktopHotKeys(server.name());
    auto states = os::CreateDesktopKeyStates(server.name());
    auto tray = os::CreateDesktopTrayIcon(server.name());
    ASSERT_EQ(clipboard->SetText("before"), DesktopError::kNone);
    ASSERT_TRUE(keys->Register(1, 1000, os::kModControl | os::kModNoRepeat, 'Q'));

    server.Stop();

    std::string text = "x";
    EXPECT_EQ(clipboard->GetText(&text), DesktopError::kUnavailable);
    EXPECT_EQ(text, "");
    EXPECT_EQ(clipboard->SetText("after"), DesktopError::kUnavailable);
    EXPECT_FALSE(keys->Register(1, 1001, os::kModControl, 'S'));
    EXPECT_EQ(keys->LastError(), DesktopError::kUnavailable);
    keys->ReleaseWindow(1);  // bookkeeping still works
    EXPECT_TRUE(keys->IdsOf(1).empty());
    os::KeyState state;
    EXPECT_EQ(states->Query(os::vk::kShift, &state), DesktopError::kUnavailable);
    os::TrayIconImage image{1, 1, {0xFF000000u}};
    EXPECT_EQ(tray->Show(image, "tip"), DesktopError::kUnavailable);
}

}  // namespace
