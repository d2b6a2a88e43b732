#include "os/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

namespace os {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
std::atomic<bool> g_installed{false};
std::atomic<bool> g_handling{false};
alignas(16) char g_alt_stack[64 * 1024];

// Days since the epoch to a civil date, without the C library (not async-signal-safe there).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Appends decimal digits of v, zero-padded to `width`.
char* PutNumber(char* p, char* end, unsigned long long v, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 24);
    while (n < width && n < 24) digits[n++] = '0';
    while (n > 0 && p < end) *p++ = digits[--n];
    return p;
}

char* PutHex(char* p, char* end, unsigned long long v) {
    static const char* hex = "0123456789abcdef";
    char digits[16];
    int n = 0;
    do {
        digits[n++] = hex[v & 15];
        v >>= 4;
    } while (v);
    if (p + 2 <= end) {
        *p++ = '0';
        *p++ = 'x';
    }
    while (n > 0 && p < end) *p++ = digits[--n];
    return p;
}

char* PutText(char* p, char* end, const char* s) {
    while (*s && p < end) *p++ = *s++;
    return p;
}

void WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n <= 0) return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void CopyFile(int out, const char* path) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buf[4096];
    for (ssize_t n; (n = read(in, buf, sizeof(buf))) > 0;) WriteAll(out, buf, static_cast<size_t>(n));
    close(in);
}

void OnFatalSignal(int sig, siginfo_t* info, void* /*context*/) {
    if (!g_handling.exchange(true)) {
        char name[32];
        if (FormatDumpFileName(static_cast<long long>(time(nullptr)), name, sizeof(name))) {
            int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                char head[256];
                char* end = head + sizeof(head);
                char* p = PutText(head, end, "skylet crash dump\nsignal ");
                p = PutNumber(p, end, static_cast<unsigned>(sig), 1);
                p = PutText(p, end, "\ncode ");
                p = PutNumber(p, end, static_cast<unsigned>(info ? info->si_code : 0), 1);
                p = PutText(p, end, "\naddress ");
                p = PutHex(p, end, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr));
                p = PutText(p, end, "\npid ");
                p = PutNumber(p, end, static_cast<unsigned long long>(getpid()), 1);
                p = PutText(p, end, "\nthread ");
                p = PutNumber(p, end, static_cast<unsigned long long>(syscall(SYS_gettid)), 1);
                p = PutText(p, end, "\n\nbacktrace\n");
                WriteAll(fd, head, static_cast<size_t>(p - head));
                void* frames[64];
                int count = backtrace(frames, 64);
                backtrace_symbols_fd(frames, count, fd);
                static const char maps_head[] = "\nmemory map\n";
                WriteAll(fd, maps_head, sizeof(maps_head) - 1);
                CopyFile(fd, "/proc/self/maps");
                close(fd);
            }
        }
    }
    // Let the default handling go on: the process dies of the same signal.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

bool FormatDumpFileName(long long utc_seconds, char* out, unsigned size) {
    long long days = utc_seconds >= 0 ? utc_seconds / 86400 : -((-utc_seconds + 86399) / 86400);
    long long secs = utc_seconds - days * 86400;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    if (y < 0 || y > 9999 || size < 19) return false;
    char* p = out;
    char* end = out + size - 1;
    p = PutNumber(p, end, static_cast<unsigned>(y), 4);
    p = PutNumber(p, end, m, 2);
    p = PutNumber(p, end, d, 2);
    p = PutNumber(p, end, static_cast<unsigned>(secs / 3600), 2);
    p = PutNumber(p, end, static_cast<unsigned>(secs / 60 % 60), 2);
    p = PutNumber(p, end, static_cast<unsigned>(secs % 60), 2);
    p = PutText(p, end, ".dmp");
    *p = '\0';
    return true;
}

void InstallCrashHandler() {
    if (g_installed.exchange(true)) return;
    // backtrace() loads the unwinder on first use, which allocates: do it now, not in the handler.
    void* warm[1];
    backtrace(warm, 1);

    stack_t ss{};
    ss.ss_sp = g_alt_stack;
    ss.ss_size = sizeof(g_alt_stack);
    sigaltstack(&ss, nullptr);  // so a stack overflow can still be reported

    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

}  // namespace os
