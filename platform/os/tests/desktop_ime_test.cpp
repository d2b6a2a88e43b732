#include <gtest/gtest.h>

#include "os/ime.h"

namespace {

using Switches = std::vector<std::pair<os::WindowId, bool>>;

TEST(DesktopInputMethodDouble, DetachAndRestoreNestLikeKeptContexts) {
    os::RecordingInputMethod ime;
    const os::WindowId pad = 1, other = 2;
    EXPECT_TRUE(ime.IsEnabled(pad));

    // Key mapping takes the window's context away and keeps it.
    const os::InputContext kept = ime.Detach(pad);
    EXPECT_NE(kept, os::kNoInputContext);
    EXPECT_FALSE(ime.IsEnabled(pad));
    EXPECT_TRUE(ime.IsEnabled(other));

    // A shortcut capture in the same window finds nothing to take, and gives nothing back.
    const os::InputContext inner = ime.Detach(pad);
    EXPECT_EQ(inner, os::kNoInputContext);
    EXPECT_EQ(ime.Associate(pad, inner), os::kNoInputContext);
    EXPECT_FALSE(ime.IsEnabled(pad));

    EXPECT_EQ(ime.Associate(pad, kept), os::kNoInputContext);
    EXPECT_TRUE(ime.IsEnabled(pad));
    // Only real changes reach the desktop.
    EXPECT_EQ(ime.switches(), (Switches{{pad, false}, {pad, true}}));

    // Each window has a context of its own; a forgotten window starts afresh.
    const os::InputContext other_kept = ime.Detach(other);
    EXPECT_NE(other_kept, kept);
    ime.ForgetWindow(other);
    EXPECT_TRUE(ime.IsEnabled(other));
}

TEST(DesktopInputMethod, SwitchesMadeBeforeTheDisplayLayerIsReadyAreAppliedWhenItComes) {
    os::DesktopInputMethod ime;
    const os::InputContext kept = ime.Detach(7);
    ime.Detach(8);
    ime.Associate(8, kept);  // back on before anyone listened
    ime.Detach(9);
    ime.ForgetWindow(9);     // gone before anyone listened
    Switches seen;
    ime.SetSwitch([&](os::WindowId window, bool enabled) { seen.emplace_back(window, enabled); });
    EXPECT_EQ(seen, (Switches{{7, false}, {8, true}}));
    ime.Associate(7, kept);
    EXPECT_EQ(seen.back(), (std::pair<os::WindowId, bool>{7, true}));
}

}  // namespace
