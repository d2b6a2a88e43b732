#include "os/file_dialog.h"

#include <locale.h>

#include <csignal>
#include <cstdlib>
#include <map>

#include "os/process.h"

namespace os {
namespace {

// Between the chosen paths in the chooser's answer: a character no sane file name holds.
constexpr char kSeparator = '\x1e';
// More than any list of chosen paths: a chooser that writes on is not believed.
constexpr size_t kMaxAnswer = 16 * 1024 * 1024;
// The title of a dialog whose caller gave none: never the chooser program's own name.
constexpr const char* kDefaultTitle = "选择文件";
// The chooser takes its own words (buttons, column heads, the places list) from its locale:
// this Chinese program's dialog speaks Chinese whenever the machine has the locale for it,
// whatever locale the user or this process runs in.
constexpr const char* kChooserLocale = "zh_CN.UTF-8";
constexpr const char* kChooserLanguage = "zh_CN";

// Whether the C library can load the locale `name` (from $LOCPATH when set, as the chooser
// will), without touching this process's own locale.
bool HasLocale(const char* name) {
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return false;
    freelocale(locale);
    return true;
}

// "安卓(*.apk)" with "*.apk;*.xapk" -> "安卓(*.apk) | *.apk *.xapk"; "*.*" (every file on
// Windows) is "*" here, so that names without a dot are offered too.
std::string ChooserFilter(const FileFilter& filter) {
    std::string name = filter.name;
    for (char& c : name) {
        if (c == '|') c = '/';  // the chooser splits name and patterns at the bar
    }
    std::string patterns;
    size_t start = 0;
    while (start <= filter.patterns.size()) {
        size_t end = filter.patterns.find(';', start);
        if (end == std::string::npos) end = filter.patterns.size();
        std::string pattern = filter.patterns.substr(start, end - start);
        if (pattern == "*.*") pattern = "*";
        if (!pattern.empty()) patterns += (patterns.empty() ? "" : " ") + pattern;
        start = end + 1;
    }
    return name + " | " + (patterns.empty() ? "*" : patterns);
}

class ChooserFileDialog : public FileDialog {
public:
    ChooserFileDialog(std::string display, std::string chooser)
        : display_(std::move(display)), chooser_(std::move(chooser)), chinese_(HasLocale(kChooserLocale)) {
        if (display_.empty()) {
            if (const char* env = std::getenv("DISPLAY")) display_ = env;
        }
    }

    ~ChooserFileDialog() override {
        std::map<int, std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            for (const auto& [key, chooser] : running_) chooser->Signal(SIGTERM);
            threads.swap(threads_);
        }
        for (auto& [key, thread] : threads) thread.join();
    }

    void ShowOpen(const OpenFileRequest& request, Done done) override {
        std::vector<std::string> argv{chooser_, "--file-selection"};
        argv.push_back("--title=" + (request.title.empty() ? std::string(kDefaultTitle) : request.title));
        if (request.multiple) {
            argv.emplace_back("--multiple");
            argv.push_back(std::string("--separator=") + kSeparator);
        }
        if (!request.folder.empty()) argv.push_back("--filename=" + (request.folder / "").string());
        for (const auto& filter : request.filters) argv.push_back("--file-filter=" + ChooserFilter(filter));

        std::lock_guard lock(mutex_);
        const int key = next_key_++;
        threads_.emplace(key, std::thread([this, key, argv = std::move(argv), done = std::move(done)] {
            std::vector<std::filesystem::path> paths;
            const DesktopError error = Run(key, argv, &paths);
            done(error, std::move(paths));
            Finish(key);
        }));
    }

private:
    DesktopError Run(int key, const std::vector<std::string>& argv, std::vector<std::filesystem::path>* paths) {
        if (display_.empty() || !IsProgram(chooser_)) return DesktopError::kUnavailable;
        SpawnOptions options;
        options.env = {"DISPLAY=" + display_};
        if (chinese_) {
            // LC_ALL outranks whatever LANG and LC_* the user has; LANGUAGE would still outrank
            // it for the chooser's messages, so it is set too.
            options.env.push_back(std::string("LC_ALL=") + kChooserLocale);
            options.env.push_back(std::string("LANGUAGE=") + kChooserLanguage);
        }
        options.output = ChildOutput::kPipe;
        Process chooser;
        {
            std::lock_guard lock(mutex_);
            if (closing_) return DesktopError::kFailed;
            chooser = Process::Spawn(chooser_, std::vector<std::string>(argv.begin() + 1, argv.end()), options);
            if (!chooser.started()) return DesktopError::kFailed;
            running_[key] = &chooser;
        }
        // The user takes as long as they like; closing the dialog object ends the chooser.
        std::string out;
        const bool whole = chooser.ReadAll(&out, Process::Clock::time_point::max(), kMaxAnswer);
        {
            // Before the wait below reaps it, while the destructor may still signal it.
            std::lock_guard lock(mutex_);
            running_.erase(key);
        }
        if (!whole) chooser.Kill();
        const ExitStatus status = chooser.Wait();
        if (!whole || !status.exited) return DesktopError::kFailed;
        if (status.code == 1) return DesktopError::kNone;  // closed without a choice
        if (status.code != 0) return DesktopError::kFailed;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find(kSeparator, start);
            if (end == std::string::npos) end = out.size();
            if (end > start) paths->emplace_back(out.substr(start, end - start));
            start = end + 1;
        }
        return DesktopError::kNone;
    }

    // The thread is done: it is detached from the table unless the destructor is waiting for it.
    void Finish(int key) {
        std::lock_guard lock(mutex_);
        auto it = threads_.find(key);
        if (it == threads_.end()) return;
        it->second.detach();
        threads_.erase(it);
    }

    std::string display_;
    std::string chooser_;
    const bool chinese_;  // whether the machine has the chooser's locale, seen once
    std::mutex mutex_;
    std::map<int, std::thread> threads_;
    std::map<int, const Process*> running_;
    int next_key_ = 0;
    bool closing_ = false;
};

}  // namespace

std::unique_ptr<FileDialog> CreateDesktopFileDialog(const std::string& display, const std::string& chooser) {
    return std::make_unique<ChooserFileDialog>(display, chooser);
}

void RecordingFileDialog::ShowOpen(const OpenFileRequest& request, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (available_) {
            open_.emplace_back(request, std::move(done));
            return;
        }
    }
    done(DesktopError::kUnavailable, {});
}

size_t RecordingFileDialog::pending() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

OpenFileRequest RecordingFileDialog::request() const {
    std::lock_guard lock(mutex_);
    return open_.front().first;
}

void RecordingFileDialog::Choose(std::vector<std::filesystem::path> paths) {
    Done done;
    {
        std::lock_guard lock(mutex_);
        if (open_.empty()) return;
        done = std::move(open_.front().second);
        open_.pop_front();
    }
    done(DesktopError::kNone, std::move(paths));
}

void RecordingFileDialog::Cancel() { Choose({}); }

void RecordingFileDialog::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

}  // namespace os
