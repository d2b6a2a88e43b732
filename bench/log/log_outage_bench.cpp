#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"

namespace fs = std::filesystem;

namespace {

// The logger's repeat window is real time, so the outage runs scaled down: one real
// millisecond stands for one second, the window of 60 s is 60 ms and an outage-hour 3.6 s.
constexpr int kScale = 1000;
constexpr int kWindowSeconds = 60;
constexpr int kHourSeconds = 3600;

// One phone's failed attempt, in the lines the libraries write for it at the program's
// level (trace included): its request handle, the connect answer, the websocket's retry.
void WriteAttempt(int phone, std::uintptr_t handle, bool answered) {
    char code[32];
    std::snprintf(code, sizeof(code), "CPH-DEV-%04d", phone);
    if (!answered) {
        BASE_LOG("[FETCHLINE]", 0, "add http handle[%p] [%d]", reinterpret_cast<void*>(handle), 1);
        BASE_LOG("[WIRELANE]", 20, "Begin connect websocket");
        return;
    }
    BASE_LOG("[CORELINK]", 60, "[%s]GetPhoneConnect failed; Error code [%d]", code, 7);
    BASE_LOG("[WIRELANE]", 60, "reConnect failed");
    BASE_LOG("[WIRELANE]", 20, "Start reconnect websocket timer");
}

std::uintmax_t FolderBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
    return bytes;
}

// An hour with the service away: every phone retries at 0, 1, 3, 7, 15 and 31 s and then
// every 30 s, each wait spread by up to a quarter either way, and each attempt's answer (a
// refused connection) comes 0.2 s after its request. Reports the log's bytes for the hour.
void BM_OutageHour(benchmark::State& state) {
    const int phones = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("bench_log_" + std::to_string(::getpid()));
    auto log = base::IBaseLogInterface::GetLogInstance();
    std::uintmax_t bytes = 0;
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        log->SetLogLevel(0);
        log->SetLogDir(folder.string());
        log->SetLogFileName("outage");
        log->SetLogFileSize(64 * 1024);  // one file holds the hour: no rotation to add up
        log->SetLogFileCount(1);
        log->Start();
        log->SetRepeatWindow(kWindowSeconds * 1000 / kScale);
        state.ResumeTiming();

        struct Event {
            double at;  // seconds into the outage
            int phone;
            bool answered;
        };
        std::mt19937 random(42);
        std::uniform_real_distribution<double> spread(0.75, 1.25);
        std::vector<Event> events;
        for (int phone = 1; phone <= phones; ++phone) {
            double at = 0;
            for (int attempt = 0; at < kHourSeconds; ++attempt) {
                events.push_back({at, phone, false});
                events.push_back({at + 0.2, phone, true});
                const double wait = attempt < 5 ? double(1 << attempt) : 30.0;
                at += 0.2 + wait * spread(random);
            }
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
        const auto start = std::chrono::steady_clock::now();
        std::uintptr_t handle = 0x55d0c3a2b000;
        for (const Event& e : events) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long>(e.at * 1e6 / kScale)));
            handle += 0x1a48;
            WriteAttempt(e.phone, handle, e.answered);
            lines += e.answered ? 3 : 2;
        }
        log->SetRepeatWindow(0);  // writes the held counts

        state.PauseTiming();
        bytes += FolderBytes(folder);
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    state.counters["log_bytes_per_outage_hour"] = static_cast<double>(bytes) / state.iterations();
    state.counters["lines_offered_per_hour"] = static_cast<double>(lines) / state.iterations();
}
BENCHMARK(BM_OutageHour)->Arg(44)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
