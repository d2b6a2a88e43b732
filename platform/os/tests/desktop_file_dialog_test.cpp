#include <gtest/gtest.h>

#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "desktop_fake_program.h"
#include "os/file_dialog.h"
#include "os/process.h"
#include "testsupport/prerequisite.h"
#include "testsupport/scratch_dir.h"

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

TEST(DesktopFileDialog, AnUntitledRequestIsTitledInChineseRatherThanByTheChooser) {
    desktop_test::FakeProgram chooser("zenity", "", 1);
    auto dialog = os::CreateDesktopFileDialog(":7", chooser.path());
    os::OpenFileRequest request;
    request.filters = {{"图像文件(*.png)", "*.png"}};
    Answer answer;
    dialog->ShowOpen(request, answer.Callback());
    EXPECT_EQ(answer.Wait().first, DesktopError::kNone);
    const auto args = chooser.WaitForArgs();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, (std::vector<std::string>{"--file-selection", "--title=选择文件",
                                               "--file-filter=图像文件(*.png) | *.png"}));
}

// Sets (or removes) a variable of this process's environment for the test and puts back what
// was there.
class EnvSwitch {
public:
    EnvSwitch(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        Set(value);
    }
    ~EnvSwitch() { Set(saved_); }
    EnvSwitch(const EnvSwitch&) = delete;
    EnvSwitch& operator=(const EnvSwitch&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> saved_;
};

// Compiles zh_CN.UTF-8 into `dir`, a folder for $LOCPATH, so that the test does not depend on
// which locales this machine has generated. False when localedef or its sources are missing.
bool CompileChineseLocale(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    os::SpawnOptions options;
    options.output = os::ChildOutput::kNull;
    options.errorFile = "/dev/null";
    os::Process localedef = os::Process::Spawn("/usr/bin/localedef",
                                               {"-i", "zh_CN", "-f", "UTF-8", (dir / "zh_CN.UTF-8").string()}, options);
    return localedef.started() && localedef.Wait().success() &&
           std::filesystem::exists(dir / "zh_CN.UTF-8" / "LC_MESSAGES");
}

TEST(DesktopFileDialog, TheChooserRunsInChineseWhereTheMachineHasTheLocaleAndThisProcessKeepsItsOwn) {
    testsupport::ScratchDir locales;
    if (!CompileChineseLocale(locales / "with")) MISSING_PREREQUISITE("localedef cannot make zh_CN.UTF-8");
    std::filesystem::create_directories(locales / "without");
    // The user's own locale and language, which the chooser inherits unless it can speak Chinese.
    EnvSwitch all("LC_ALL", "C.UTF-8");
    EnvSwitch language("LANGUAGE", "en");
    const std::string ownLocale = std::setlocale(LC_ALL, nullptr);

    const struct {
        const char* locpath;
        std::string lcAll;
        std::string language;
    } cases[] = {
        {"with", "zh_CN.UTF-8", "zh_CN"},
        {"without", "C.UTF-8", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locpath);
        // The C library looks for locales only in $LOCPATH when it is set, this process and the
        // chooser alike.
        EnvSwitch locpath("LOCPATH", (locales / c.locpath).string());
        desktop_test::FakeProgram chooser("zenity", "", 1);
        auto dialog = os::CreateDesktopFileDialog(":7", chooser.path());
        Answer answer;
        dialog->ShowOpen(UploadRequest(), answer.Callback());
        EXPECT_EQ(answer.Wait().first, DesktopError::kNone);
        ASSERT_TRUE(chooser.WaitForArgs().has_value());
        const auto env = chooser.Environment();
        EXPECT_EQ(env.count("LC_ALL") ? env.at("LC_ALL") : "(unset)", c.lcAll);
        EXPECT_EQ(env.count("LANGUAGE") ? env.at("LANGUAGE") : "(unset)", c.language);
        EXPECT_EQ(env.count("DISPLAY") ? env.at("DISPLAY") : "(unset)", ":7");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), ownLocale);
    EXPECT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
}

TEST(DesktopFileDialog, CancelFailureAndMissingDesktopAreToldApart) {
    struct Case {
        int status;
        std::string chooser_suffix;
        DesktopError expected;
    };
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
