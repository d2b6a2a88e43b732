#include "quit_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The write end of the pipe the handler writes to; -1 when no watcher listens.
volatile sig_atomic_t g_signal_fd = -1;

void OnQuitSignal(int signo) {
    const int saved = errno;
    const int fd = g_signal_fd;
    if (fd >= 0) {
        const char byte = static_cast<char>(signo);
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    watcher_ = std::thread([this] { Watch(); });
    g_signal_fd = pipe_[1];
    SetHandler(OnQuitSignal);
}

QuitOnSignals::~QuitOnSignals() {
    SetHandler(SIG_DFL);
    g_signal_fd = -1;
    stopping_ = true;
    if (pipe_[1] >= 0) {
        const char byte = 0;  // wakes the watcher
        (void)!::write(pipe_[1], &byte, 1);
    }
    if (watcher_.joinable()) watcher_.join();
    for (int& fd : pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void QuitOnSignals::Watch() {
    while (!stopping_) {
        pollfd fd{pipe_[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, signalled_ ? 100 : -1);
        if (ready > 0) {
            char bytes[16];
            ssize_t n;
            while ((n = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (bytes[i] != 0) signalled_ = true;
                }
            }
        }
        if (stopping_) break;
        if (signalled_ && quit_) quit_();
    }
}
