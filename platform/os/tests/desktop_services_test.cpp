#include <gtest/gtest.h>

#include "os/desktop_services.h"

namespace {

using os::DesktopError;

TEST(DesktopServices, WithoutADisplayEveryServiceIsThereAndSaysUnavailable) {
    const os::DesktopServices desktop = os::CreateDesktopServices("unix:65000");
    std::string text;
    EXPECT_EQ(desktop.clipboard->GetText(&text), DesktopError::kUnavailable);
    EXPECT_FALSE(desktop.hot_keys->Register(1, 1000, os::kModControl, 'Q'));
    EXPECT_EQ(desktop.hot_keys->LastError(), DesktopError::kUnavailable);
    EXPECT_EQ(desktop.tray->Show({1, 1, {0xFF000000u}}, "tip"), DesktopError::kUnavailable);
    os::KeyState state;
    EXPECT_EQ(desktop.key_states->Query(os::vk::kShift, &state), DesktopError::kUnavailable);
    EXPECT_EQ(desktop.url_opener->Open("https://example.com"), DesktopError::kUnavailable);
    ASSERT_NE(desktop.file_dialog, nullptr);
    EXPECT_TRUE(desktop.input_method->IsEnabled(1));
}

TEST(DesktopServices, TheRecordingSetIsWhatTheWindowsSee) {
    os::RecordingDesktopServices doubles;
    const os::DesktopServices desktop = doubles.services();
    desktop.clipboard->SetText("VM0001");
    desktop.url_opener->Open("https://example.com/app/vip.html");
    desktop.input_method->Detach(3);
    EXPECT_EQ(doubles.clipboard->text(), "VM0001");
    EXPECT_EQ(doubles.url_opener->opened().size(), 1u);
    EXPECT_EQ(doubles.input_method->switches().size(), 1u);
}

}  // namespace
