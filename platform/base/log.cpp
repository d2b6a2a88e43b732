#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

namespace base {

int32_t GetTid() {
    thread_local const int32_t tid = static_cast<int32_t>(::syscall(SYS_gettid));
    return tid;
}

namespace {

constexpr size_t kMaxPending = 1000;

class ProcessLogger final : public IBaseLogInterface {
public:
    void SetLogLevel(int level) override { std::lock_guard l(mu_); level_ = level; }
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

    void SetSink(Sink sink) override { std::lock_guard l(mu_); sink_ = std::move(sink); }

    void Write(int& level, int& tid, const char* format, ...) override {
        if (!format) return;
        char buf[2048];
        va_list ap;
        va_start(ap, format);
        int n = vsnprintf(buf, sizeof(buf), format, ap);
        va_end(ap);
        if (n < 0) return;
        std::string text(buf, std::min<size_t>(static_cast<size_t>(n), sizeof(buf) - 1));

        std::lock_guard l(mu_);
        if (level < level_) return;
        if (sink_) sink_(level, tid, text);
        std::string line = Prefix(level, tid) + text + "\n";
        if (!started_) {
            if (pending_.size() >= kMaxPending) pending_.pop_front();
            pending_.push_back(std::move(line));
            return;
        }
        Emit(line);
    }

    ~ProcessLogger() override { CloseFile(); }

private:
    static std::string Prefix(int level, int tid) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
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
    int level_ = 20;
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
};

}  // namespace

std::shared_ptr<IBaseLogInterface> IBaseLogInterface::GetLogInstance() {
    // Never destroyed: SDK threads may still log while static objects are torn down at exit.
    static auto* instance = new std::shared_ptr<IBaseLogInterface>(std::make_shared<ProcessLogger>());
    return *instance;
}

}  // namespace base
