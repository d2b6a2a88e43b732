#include <gtest/gtest.h>

#include <memory>

#include "os/clipboard.h"
#include "ui_ext/desktop_clipboard.h"

namespace {

TEST(DesktopClipboard, TextCrossesToAndFromOtherProgramsAsUtf8) {
    auto desktop = std::make_shared<os::RecordingClipboard>();
    ui::DesktopClipboard clipboard(desktop);

    EXPECT_TRUE(clipboard.SetText(L"云手机 ok"));
    EXPECT_EQ(desktop->text(), "云手机 ok");

    desktop->CopyFromOtherProgram("从别处复制");
    EXPECT_EQ(clipboard.GetText(), std::optional<std::wstring>(L"从别处复制"));

    // Without a desktop nothing is read or written, and the control is told so.
    desktop->SetAvailable(false);
    EXPECT_FALSE(clipboard.SetText(L"lost"));
    EXPECT_EQ(clipboard.GetText(), std::nullopt);
    desktop->SetAvailable(true);
    EXPECT_EQ(desktop->text(), "从别处复制");
}

}  // namespace
