#include "os/quit_signal_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace os {
namespace {

// The write end of the pipe the handler writes to; -1 when nobody listens.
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

QuitSignalPipe::QuitSignalPipe() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    g_signal_fd = pipe_[1];
    SetHandler(OnQuitSignal);
}

QuitSignalPipe::~QuitSignalPipe() {
    if (!ok()) return;
    SetHandler(SIG_DFL);
    g_signal_fd = -1;
    for (int& fd : pipe_) {
        ::close(fd);
        fd = -1;
    }
}

bool QuitSignalPipe::Wait(std::optional<std::chrono::milliseconds> timeout) {
    if (!ok()) return false;
    pollfd fd{pipe_[0], POLLIN, 0};
    const int ready = ::poll(&fd, 1, timeout ? static_cast<int>(timeout->count()) : -1);
    bool signalled = false;
    if (ready > 0) {
        char bytes[16];
        ssize_t n;
        while ((n = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] != 0) signalled = true;
            }
        }
    }
    return signalled;
}

void QuitSignalPipe::Wake() {
    if (!ok()) return;
    const char byte = 0;  // not a signal number
    (void)!::write(pipe_[1], &byte, 1);
}

}  // namespace os
