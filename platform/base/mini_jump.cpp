#include "base/mini_jump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace base {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kFolderBytes = 3072;

// Two slots, so that a new folder is written into the slot the handler does not read,
// then published with one atomic store.
struct Target {
    char folder[kFolderBytes];
    IMiniJump::DumpCallback callback;
};
Target g_targets[2];
std::atomic<int> g_current{-1};
std::mutex g_install_mu;
struct sigaction g_previous[NSIG];

// The helpers below run inside the signal handler: no allocation, no locks.
size_t Append(char* out, size_t at, size_t cap, const char* text) {
    while (*text && at + 1 < cap) out[at++] = *text++;
    out[at] = '\0';
    return at;
}

size_t AppendNumber(char* out, size_t at, size_t cap, unsigned long long value, unsigned base = 10) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && n < 32);
    char text[33];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return Append(out, at, cap, text);
}

void WriteText(int fd, const char* text) {
    size_t length = ::strlen(text);
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void PassOn(int sig, siginfo_t* info, void* context) {
    struct sigaction& previous = g_previous[sig];
    ::sigaction(sig, &previous, nullptr);
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN) return;
    if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(sig);
        return;
    }
    // The default action: the signal is blocked while this handler runs, so it is
    // delivered, and ends the process, as soon as the handler returns.
    ::raise(sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    static std::atomic<bool> handling{false};
    if (handling.exchange(true)) {
        // Called again through a handler that passes signals back to this one: end here.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    int slot = g_current.load(std::memory_order_acquire);
    if (slot >= 0) {
        const Target& target = g_targets[slot];
        char path[kFolderBytes + 96];
        size_t at = Append(path, 0, sizeof path, target.folder);
        at = Append(path, at, sizeof path, "/depotkit_");
        at = AppendNumber(path, at, sizeof path, static_cast<unsigned long long>(::getpid()));
        at = Append(path, at, sizeof path, "_");
        at = AppendNumber(path, at, sizeof path, static_cast<unsigned long long>(::time(nullptr)));
        Append(path, at, sizeof path, ".dmp");
        int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char head[256];
            size_t h = Append(head, 0, sizeof head, "signal ");
            h = AppendNumber(head, h, sizeof head, static_cast<unsigned long long>(sig));
            h = Append(head, h, sizeof head, "\naddress 0x");
            h = AppendNumber(head, h, sizeof head,
                             reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
            h = Append(head, h, sizeof head, "\npid ");
            h = AppendNumber(head, h, sizeof head, static_cast<unsigned long long>(::getpid()));
            Append(head, h, sizeof head, "\nstack:\n");
            WriteText(fd, head);
            void* frames[64];
            int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
            if (target.callback) target.callback(path);
        }
    }
    PassOn(sig, info, context);
}

}  // namespace

int IMiniJump::GenerateMiniDump(const std::string& folder, DumpCallback callback) {
    if (folder.empty()) return -1;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return -1;
    // Fixed now: the program may change its working folder before it crashes.
    const std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (ec || absolute.size() >= kFolderBytes) return -1;

    std::lock_guard lock(g_install_mu);
    int current = g_current.load(std::memory_order_acquire);
    int next = current == 0 ? 1 : 0;
    std::memcpy(g_targets[next].folder, absolute.c_str(), absolute.size() + 1);
    g_targets[next].callback = callback;
    if (current < 0) {
        // The unwinder loads its library on first use; do that now, not in the handler.
        void* frame[1];
        ::backtrace(frame, 1);
    }
    for (int sig : kSignals) {
        // Already first in line: only folder and callback change. When another handler
        // took the signal since, this one goes in front of it and passes the signal on.
        struct sigaction installed {};
        ::sigaction(sig, nullptr, &installed);
        if ((installed.sa_flags & SA_SIGINFO) && installed.sa_sigaction == OnFatalSignal) continue;
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, &g_previous[sig]);
    }
    g_current.store(next, std::memory_order_release);
    return 0;
}

}  // namespace base
