// The displays the real-window tests choose between: one a window manager runs on, one
// without, and a manager that goes when it is stopped.

#include "testsupport/desktop_wm.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopDisplays, TheManagedDisplayHasAManagerAndTheBareOneNone) {
    REQUIRE_MANAGED_TEST_DISPLAY();
    REQUIRE_BARE_TEST_DISPLAY();
    EXPECT_TRUE(desktop_test::HasWindowManager(desktop_test::ManagedTestDisplay::Name()));
    EXPECT_FALSE(desktop_test::HasWindowManager(desktop_test::BareTestDisplay::Name()));
    EXPECT_NE(desktop_test::ManagedTestDisplay::Name(), desktop_test::BareTestDisplay::Name());
}

TEST(DesktopDisplays, AStoppedManagerLeavesTheDisplayUnmanaged) {
    desktop_test::Xvfb server;
    if (server.name().empty()) MISSING_PREREQUISITE("Xvfb could not be started");
    EXPECT_FALSE(desktop_test::HasWindowManager(server.name()));
    desktop_test::Openbox manager(server.name());
    ASSERT_TRUE(manager.running());
    EXPECT_TRUE(desktop_test::HasWindowManager(server.name()));
    manager.Stop();
    EXPECT_FALSE(desktop_test::HasWindowManager(server.name()));
}

TEST(DesktopDisplays, NoServerMeansNoManager) { EXPECT_FALSE(desktop_test::HasWindowManager(":9999")); }

}  // namespace
