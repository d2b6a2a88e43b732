#include <gtest/gtest.h>

#include "os/committed_text.h"

namespace {

const std::string kGbChinese = "\xD6\xD0\xCE\xC4";  // "中文" in GB
const std::string kUtf8Chinese = "中文";

TEST(CommittedText, GbIsConvertedAndUtf8PassesAsItIs) {
    EXPECT_EQ(os::CommittedTextUtf8({kGbChinese, os::TextEncoding::kGb}), kUtf8Chinese);
    EXPECT_EQ(os::CommittedTextUtf8({kUtf8Chinese, os::TextEncoding::kUtf8}), kUtf8Chinese);
    EXPECT_EQ(os::CommittedTextUtf8({"abc", os::TextEncoding::kGb}), "abc");
}

// The desktop's seam reads what the window layer recorded, per window, the last commit
// replacing the one before; a forgotten window has nothing again.
TEST(DesktopInputSeam, AnswersTheLastCommitOfEachWindowAndControlFromTheKeyboard) {
    auto keys = std::make_shared<os::RecordingKeyStates>();
    auto seam = os::CreateDesktopInputSeam(keys);
    const os::WindowId a = 0x1000, b = 0x2000;
    os::ProcessCommittedTexts().Record(a, "first", os::TextEncoding::kUtf8);
    os::ProcessCommittedTexts().Record(a, kUtf8Chinese, os::TextEncoding::kUtf8);
    os::ProcessCommittedTexts().Record(b, kGbChinese, os::TextEncoding::kGb);

    os::CommittedText text;
    EXPECT_EQ(seam->LastCommittedText(a, &text), int(kUtf8Chinese.size()));
    EXPECT_EQ(text.bytes, kUtf8Chinese);
    EXPECT_EQ(seam->LastCommittedText(b, &text), 4);
    EXPECT_EQ(text.encoding, os::TextEncoding::kGb);
    EXPECT_EQ(os::CommittedTextUtf8(text), kUtf8Chinese);
    EXPECT_EQ(seam->LastCommittedText(0, &text), os::InputSeam::kNoWindow);

    os::ProcessCommittedTexts().ForgetWindow(a);
    EXPECT_EQ(seam->LastCommittedText(a, &text), 0);
    EXPECT_TRUE(text.bytes.empty());
    os::ProcessCommittedTexts().ForgetWindow(b);

    EXPECT_FALSE(seam->IsControlDown());
    keys->SetDown(os::vk::kControl, true);
    EXPECT_TRUE(seam->IsControlDown());
    keys->SetAvailable(false);
    EXPECT_FALSE(seam->IsControlDown()) << "no keyboard to ask: not down";
}

TEST(FakeInputSeam, AnswersWhatTheTestSet) {
    os::FakeInputSeam seam;
    seam.SetControlDown(true);
    EXPECT_TRUE(seam.IsControlDown());
    seam.SetCommittedText(7, kGbChinese, os::TextEncoding::kGb);
    os::CommittedText text;
    EXPECT_EQ(seam.LastCommittedText(7, &text), 4);
    EXPECT_EQ(text.encoding, os::TextEncoding::kGb);
    seam.SetError(7, -5);
    EXPECT_EQ(seam.LastCommittedText(7, &text), -5);
    EXPECT_EQ(seam.LastCommittedText(8, &text), 0);
}

}  // namespace
