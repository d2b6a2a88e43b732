#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace base {

int32_t GetTid() {
    thread_local const int32_t tid = static_cast<int32_t>(::syscall(SYS_gettid));
    return tid;
}

namespace {

constexpr size_t kMaxPending = 1000;
// Distinct lines remembered for the repeat count; beyond that the oldest counts are written.
constexpr size_t kMaxRepeats = 512;

class ProcessLogger final : public IBaseLogInterface {
public:
    void SetLogLevel(int level) override { level_.store(level, std::memory_order_relaxed); }
    void SetLogDir(const std::string& folder) override { std::lock_guard l(mu_); folder_ = folder; }
    void SetLogFileName(const std::string& name) override { std::lock_guard l(mu_); name_ = name; }
    void SetLogFileSize(int kib) override {
        std::lock_guard l(mu_);
        if (kib > 0) max_bytes_ = static_cast<long>(kib) * 1024;
    }
    void SetLogFlag(int flag) override { std::lock_guard l(mu_); echo_ = flag != 0; }
    void SetLogFileCount(int count) override {
        std::lock_guard l(mu_);
        if (count > 0) file_count_ = count;
    }

    int Start() override {
        std::lock_guard l(mu_);
        CloseFile();
        started_ = true;
        if (!OpenFile()) return -1;
        for (const auto& line : pending_) Emit(line);
        pending_.clear();
        return 0;
    }

    void Stop() override {
        std::lock_guard l(mu_);
        WriteHeldCounts();
        repeats_.clear();
        CloseFile();
        started_ = false;
    }

    void SetSink(Sink sink) override { std::lock_guard l(mu_); sink_ = std::move(sink); }

    void SetRepeatWindow(int ms) override {
        std::lock_guard l(mu_);
        repeat_window_ = std::chrono::milliseconds(std::max(ms, 0));
        WriteHeldCounts();
        repeats_.clear();
    }

    void Write(int& level, int& tid, const char* format, ...) override {
        const bool input = (level & kLogInputLine) != 0;
        level &= ~kLogInputLine;
        // Trace lines sit on hot paths (every message a phone sends): one below the level
        // costs a load, not a formatting and a lock.
        if (!format || level < level_.load(std::memory_order_relaxed)) return;
        char buf[2048];
        va_list ap;
        va_start(ap, format);
        int n = vsnprintf(buf, sizeof(buf), format, ap);
        va_end(ap);
        if (n < 0) return;
        std::string text(buf, std::min<size_t>(static_cast<size_t>(n), sizeof(buf) - 1));

        std::lock_guard l(mu_);
        if (sink_) sink_(level, tid, text);
        if (repeat_window_.count() > 0 && HoldBack(level, tid, text, input)) return;
        Put(Prefix(level, tid) + text + "\n");
    }

    ~ProcessLogger() override {
        WriteHeldCounts();
        CloseFile();
    }

private:
    using Clock = std::chrono::steady_clock;

    // A text written within the repeat window: when it was written, and the repeats held
    // back since its count was last written (how many, the last one's text, time and thread,
    // and whether any of them differed from the written text in its numbers).
    struct Repeat {
        Clock::time_point since;
        int level = 0;
        std::string written;
        long held = 0;
        std::string lastText;
        bool varied = false;
        Clock::time_point lastAt;
        timespec lastStamp{};
        int lastTid = 0;
    };

    // The text with every number masked, so that lines which differ only in numbers (one per
    // phone, with its own handle address, port or device number) share one count: a run of
    // hex digits that holds a decimal digit becomes '#', which covers decimal numbers,
    // addresses with and without their 0x, and the digits in a device code alike.
    static std::string FoldKey(int level, const std::string& text) {
        std::string key = std::to_string(level) + ':';
        key.reserve(key.size() + text.size());
        const auto isHex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        for (size_t i = 0; i < text.size();) {
            if (!isHex(text[i])) {
                key.push_back(text[i++]);
                continue;
            }
            const size_t start = i;
            bool digit = false;
            for (; i < text.size() && isHex(text[i]); ++i) digit = digit || (text[i] >= '0' && text[i] <= '9');
            if (digit) {
                key.push_back('#');
            } else {
                key.append(text, start, i - start);
            }
        }
        return key;
    }

    void Put(std::string line) {
        if (!started_) {
            if (pending_.size() >= kMaxPending) pending_.pop_front();
            pending_.push_back(std::move(line));
            return;
        }
        Emit(line);
    }

    // True when the line repeats one written within the window (it is counted, not written).
    // A line that is written first has every held count written before it, so a count always
    // sits between the lines written around its repeats and a retry sequence reads back in
    // order.
    bool HoldBack(int level, int tid, const std::string& text, bool input) {
        const Clock::time_point now = Clock::now();
        if (now - last_sweep_ >= std::min<Clock::duration>(repeat_window_, std::chrono::seconds(1))) {
            last_sweep_ = now;
            ForgetBefore(now - repeat_window_);
        }
        // An input line's numbers are what it says: it shares a count only with its own text
        // (a key that cannot start with a level's digits, as every folded key does).
        std::string key = input ? "=" + std::to_string(level) + ':' + text : FoldKey(level, text);
        auto it = repeats_.find(key);
        if (it != repeats_.end() && now - it->second.since < repeat_window_) {
            Repeat& repeat = it->second;
            if (repeat.held++ == 0) held_.push_back(&*it);
            repeat.varied = repeat.varied || text != repeat.written;
            repeat.lastText = text;
            repeat.lastAt = now;
            clock_gettime(CLOCK_REALTIME, &repeat.lastStamp);
            repeat.lastTid = tid;
            return true;
        }
        WriteHeldCounts();
        if (it != repeats_.end()) repeats_.erase(it);
        if (repeats_.size() >= kMaxRepeats) repeats_.clear();
        repeats_.emplace(std::move(key), Repeat{now, level, text, 0, {}, false, now, {}, 0});
        return false;
    }

    // Forgets the texts first written before `before`; their held counts (and with them the
    // others', which keeps the counts in time order) are written first.
    void ForgetBefore(Clock::time_point before) {
        const auto old = [before](const auto& entry) { return entry.second.since < before; };
        if (std::any_of(held_.begin(), held_.end(), [&](const auto* entry) { return old(*entry); })) WriteHeldCounts();
        std::erase_if(repeats_, old);
    }

    // Writes the held counts in the order of their last repeats, each stamped with its last
    // repeat's time and thread and giving its text (which names the last phone of a fold),
    // and starts counting those texts afresh.
    void WriteHeldCounts() {
        std::sort(held_.begin(), held_.end(),
                  [](const auto* a, const auto* b) { return a->second.lastAt < b->second.lastAt; });
        for (auto* entry : held_) {
            Repeat& repeat = entry->second;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(repeat.lastAt - repeat.since).count();
            const std::string count = std::to_string(repeat.held);
            const std::string span = std::to_string(seconds) + " s)\n";
            Put(Prefix(repeat.level, repeat.lastTid, repeat.lastStamp) + repeat.lastText +
                (repeat.varied ? " (" + count + " more like it, differing in numbers, in " + span
                               : " (repeated " + count + " more times in " + span));
            repeat.held = 0;
            repeat.varied = false;
            repeat.lastText.clear();
        }
        held_.clear();
    }

    static std::string Prefix(int level, int tid) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return Prefix(level, tid, ts);
    }

    static std::string Prefix(int level, int tid, const timespec& ts) {
        tm t{};
        localtime_r(&ts.tv_sec, &t);
        char head[64];
        snprintf(head, sizeof(head), "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%d][%d] ", t.tm_year + 1900,
                 t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000, level, tid);
        return head;
    }

    std::filesystem::path FilePath(int index) const {
        std::string file = name_;
        if (index > 0) file.append(".").append(std::to_string(index));
        file.append(".log");
        return std::filesystem::path(folder_) / file;
    }

    bool OpenFile() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::create_directories(folder_, ec);
        // The lines name devices and accounts: the file is the user's alone, and one left
        // wider by an earlier version is narrowed.
        const int fd = ::open(FilePath(0).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::fchmod(fd, 0600);
        file_ = fdopen(fd, "a");
        if (!file_) {
            ::close(fd);
            return false;
        }
        written_ = ftell(file_);
        return true;
    }

    void CloseFile() {
        if (file_) fclose(file_);
        file_ = nullptr;
    }

    void Rotate() {
        CloseFile();
        std::error_code ec;
        std::filesystem::remove(FilePath(file_count_ - 1), ec);
        for (int i = file_count_ - 2; i >= 0; --i) std::filesystem::rename(FilePath(i), FilePath(i + 1), ec);
        OpenFile();
    }

    void Emit(const std::string& line) {
        if (echo_) fputs(line.c_str(), stderr);
        if (!file_) return;
        if (written_ > 0 && written_ + static_cast<long>(line.size()) > max_bytes_) Rotate();
        if (!file_) return;
        fputs(line.c_str(), file_);
        fflush(file_);
        written_ += static_cast<long>(line.size());
    }

    std::mutex mu_;
    std::atomic<int> level_{20};
    std::string folder_ = "./QVLog";
    std::string name_ = "QV_DATA";
    long max_bytes_ = 1024L * 1024;
    bool echo_ = false;
    int file_count_ = 5;
    bool started_ = false;
    FILE* file_ = nullptr;
    long written_ = 0;
    std::deque<std::string> pending_;
    Sink sink_;
    Clock::duration repeat_window_{0};
    Clock::time_point last_sweep_{};
    std::unordered_map<std::string, Repeat> repeats_;
    // The entries of repeats_ with held repeats, in no order (an entry's address stays put
    // until it is erased, and every erase writes these first).
    std::vector<std::pair<const std::string, Repeat>*> held_;
};

}  // namespace

std::shared_ptr<IBaseLogInterface> IBaseLogInterface::GetLogInstance() {
    // Never destroyed: SDK threads may still log while static objects are torn down at exit.
    static auto* instance = new std::shared_ptr<IBaseLogInterface>(std::make_shared<ProcessLogger>());
    return *instance;
}

}  // namespace base
