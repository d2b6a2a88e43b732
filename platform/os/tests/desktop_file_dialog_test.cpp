#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "desktop_fake_program.h"
#include "os/file_dialog.h"

namespace {

using os::DesktopError;
using Paths = std::vector<std::filesystem::path>;

os::OpenFileRequest UploadRequest() {
    os::OpenFileRequest request;
    request.owner = 0x42;
    request.title = "选择文件";
    request.multiple = true;
    request.filters = {{"安卓(*.apk)", "*.apk"}, {"所以文件(*.*)", "*.*"}};
    return request;
}

// Waits for the one answer of a dialog.
struct Answer {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<std::pair<DesktopError, Paths>> result;
    int calls = 0;

    os::FileDialog::Done Callback() {
        return [this](DesktopError error, Paths paths) {
            std::lock_guard lock(mutex);
            ++calls;
            result.emplace(error, std::move(paths));
            cv.notify_all();
        };
    }
    std::pair<DesktopError, Paths> Wait() {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return result.has_value(); });
        return result.value_or(std::make_pair(DesktopError::kTimedOut, Paths{}));
    }
};

TEST(DesktopFileDialogDouble, AnswersTheOldestOpenDialogWithTheUsersChoice) {
    os::RecordingFileDialog dialog;
    Answer first, second;
    dialog.ShowOpen(UploadRequest(), first.Callback());
    os::OpenFileRequest other;
    other.title = "other";
    dialog.ShowOpen(other, second.Callback());
    ASSERT_EQ(dialog.pending(), 2u);
    EXPECT_EQ(dialog.request().filters.size(), 2u);
    EXPECT_EQ(dialog.request().filters[0].patterns, "*.apk");
    EXPECT_EQ(first.calls, 0);  // nothing until the user acts

    dialog.Choose({"/home/u/a.apk", "/home/u/b.txt"});
    EXPECT_EQ(first.Wait(), std::make_pair(DesktopError::kNone, Paths{"/home/u/a.apk", "/home/u/b.txt"}));
    EXPECT_EQ(dialog.request().title, "other");
    dialog.Cancel();
    EXPECT_EQ(second.Wait(), std::make_pair(DesktopError::kNone, Paths{}));
    EXPECT_EQ(dialog.pending(), 0u);

    dialog.SetAvailable(false);
    Answer third;
    dialog.ShowOpen(UploadRequest(), third.Callback());
    EXPECT_EQ(third.Wait().first, DesktopError::kUnavailable);
    EXPECT_EQ(first.calls + second.calls + third.calls, 3);
}

TEST(DesktopFileDialog, TheChooserGetsTheFiltersInOrderAndItsAnswerIsSplitIntoPaths) {
    desktop_test::FakeProgram chooser("zenity", "/home/u/a b.apk\x1e/home/u/两个.apk\n");
    auto dialog = os::CreateDesktopFileDialog(":7", chooser.path());
    auto request = UploadRequest();
    request.folder = "/home/u";
    Answer answer;
    dialog->ShowOpen(request, answer.Callback());
    EXPECT_EQ(answer.Wait(), std::make_pair(DesktopError::kNone, Paths{"/home/u/a b.apk", "/home/u/两个.apk"}));
    const auto args = chooser.WaitForArgs();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, (std::vector<std::string>{"--file-selection", "--title=选择文件", "--multiple", "--separator=\x1e",
                                               "--filename=/home/u/", "--file-filter=安卓(*.apk) | *.apk",
                                               "--file-filter=所以文件(*.*) | *"}));
}

TEST(DesktopFileDialog, CancelFailureAndMissingDesktopAreToldApart) {
    struct Case { int status; std::string chooser_suffix; DesktopError expected; };
    const Case cases[] = {
        {1, "", DesktopError::kNone},    // closed without a choice
        {3, "", DesktopError::kFailed},  // the chooser broke off
        {0, ".missing", DesktopError::kUnavailable},
    };
    for (const auto& c : cases) {
        desktop_test::FakeProgram chooser("zenity", "/ignored\n", c.status);
        auto dialog = os::CreateDesktopFileDialog(":7", chooser.path() + c.chooser_suffix);
        Answer answer;
        dialog->ShowOpen(UploadRequest(), answer.Callback());
        const auto [error, paths] = answer.Wait();
        EXPECT_EQ(error, c.expected) << c.status << c.chooser_suffix;
        EXPECT_TRUE(paths.empty());
    }
    if (std::getenv("DISPLAY") == nullptr) {  // no display given and none in the environment
        desktop_test::FakeProgram chooser("zenity", "/ignored\n");
        Answer answer;
        os::CreateDesktopFileDialog("", chooser.path())->ShowOpen(UploadRequest(), answer.Callback());
        EXPECT_EQ(answer.Wait().first, DesktopError::kUnavailable);
        EXPECT_FALSE(chooser.Ran());
    }
}

}  // namespace
