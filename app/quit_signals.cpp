#include "quit_signals.h"

#include <chrono>

QuitOnSignals::QuitOnSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (pipe_.ok()) watcher_ = std::thread([this] { Watch(); });
}

QuitOnSignals::~QuitOnSignals() {
    stopping_ = true;
    pipe_.Wake();
    if (watcher_.joinable()) watcher_.join();
}

void QuitOnSignals::Watch() {
    while (!stopping_) {
        const auto timeout = signalled_ ? std::optional(std::chrono::milliseconds(100)) : std::nullopt;
        if (pipe_.Wait(timeout)) signalled_ = true;
        if (stopping_) break;
        if (signalled_ && quit_) quit_();
    }
}
