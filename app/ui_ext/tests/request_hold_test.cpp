// A control held from a request's send until its answer.
#include <gtest/gtest.h>

#include <memory>

#include "ui_ext/request_hold.h"

namespace {

// The hold makes the control inactive; its release gives back the state the hold found, so a
// control the window had made inactive (a field not filled, a countdown running) stays so.
TEST(RequestHold, ReleaseGivesBackTheStateTheHoldFound) {
    for (bool enabledBefore : {true, false}) {
        SCOPED_TRACE(enabledBefore ? "active before" : "inactive before");
        ui::Control control;
        control.SetEnabled(enabledBefore);
        auto release = HoldUntilAnswer(&control);
        EXPECT_FALSE(control.IsEnabled());
        release();
        EXPECT_EQ(control.IsEnabled(), enabledBefore);
    }
}

// A release that comes after the control is gone touches nothing; no control, no hold.
TEST(RequestHold, ReleaseAfterTheControlIsGoneDoesNothing) {
    auto control = std::make_unique<ui::Control>();
    auto release = HoldUntilAnswer(control.get());
    control.reset();
    release();
    HoldUntilAnswer(nullptr)();
}

}  // namespace
