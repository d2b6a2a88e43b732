#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/export.h"

// The SDK vendor's base library, as the SDK libraries use it: one process-wide logger
// that accepts lines from any thread at any time (also before it is configured and
// while the process exits), and the calling thread's id.
namespace base {

// Or'd into a line's level (`40 | kLogInputLine`): the line says what input reached a phone,
// whose numbers (the key, its press or release, the text's length) are the point of it, so
// the repeat window folds it only with lines identical to it, never with lines that differ
// from it in numbers. The line is written at the level without it.
inline constexpr int kLogInputLine = 1 << 16;

// The calling thread's id: the same for every call on one thread, different between
// threads that run at the same time.
BASE_API int32_t GetTid();

class BASE_API IBaseLogInterface {
public:
    // Lines below this level are not written. Levels used: 0 trace, 20 information,
    // 40 warning, 60 error, 80 severe.
    virtual void SetLogLevel(int level) = 0;
    virtual void SetLogDir(const std::string& folder) = 0;
    virtual void SetLogFileName(const std::string& name) = 0;
    // Size of one file in KiB before it is rotated.
    virtual void SetLogFileSize(int kib) = 0;
    // Non-zero also echoes every line to standard error.
    virtual void SetLogFlag(int flag) = 0;
    // How many files are kept: the current one and count-1 rotated ones.
    virtual void SetLogFileCount(int count) = 0;
    // A line like one written less than `ms` ago (the same level and the same text but for
    // its numbers: hex digit runs that hold a digit, so handle addresses and device numbers
    // too) is held back and counted; before the next line that is written, one line gives
    // the last held text and how many were held back, stamped with the time and thread of
    // the last of them, and once that time has passed the text is written again when it
    // next comes. A service that fails in a loop, or for every phone at once, then costs a
    // few lines a minute, not megabytes, and the file still reads in time order. A line
    // marked kLogInputLine is held back only when identical. 0 (the default) writes every
    // line.
    virtual void SetRepeatWindow(int ms) = 0;
    // Opens the file with the settings made so far. Lines written before are kept in
    // memory (a bounded number) and flushed then.
    virtual int Start() = 0;
    // Writes the held repeat counts and closes the file: lines written after are kept in
    // memory again, as before the first Start, and flushed by the next Start into the file
    // its settings name then (another folder or name too).
    virtual void Stop() = 0;

    virtual void Write(int& level, int& tid, const char* format, ...)
        __attribute__((format(printf, 4, 5))) = 0;

    // A test hook: every line that passes the level is also handed to the sink
    // (level, thread id, text). An empty function removes it.
    using Sink = std::function<void(int level, int tid, const std::string& text)>;
    virtual void SetSink(Sink sink) = 0;

    static std::shared_ptr<IBaseLogInterface> GetLogInstance();

    virtual ~IBaseLogInterface() = default;
};

}  // namespace base

// One log line through the process logger: the level, the calling thread's id and a
// printf-style text that starts with the caller's tag, e.g.
//   BASE_LOG("[SOCKLINE]", 40, "connect to %s failed", host);
// The tag is any C string (a library keeps its own as one constant), so every library
// tags its lines through this one macro.
#define BASE_LOG(tag, level, format, ...)                                                     \
    do {                                                                                      \
        int base_log_level_ = (level);                                                        \
        int base_log_tid_ = ::base::GetTid();                                                 \
        ::base::IBaseLogInterface::GetLogInstance()->Write(base_log_level_, base_log_tid_,    \
                                                           "%s" format, static_cast<const char*>(tag) \
                                                               __VA_OPT__(, ) __VA_ARGS__);   \
    } while (0)
