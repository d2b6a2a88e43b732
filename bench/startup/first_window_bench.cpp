// Exec to the first window mapped, on one Xvfb: the program (a fresh user's folders, config.ini
// pointing at the stand-in over https) against an empty SDL2 window program, in alternated
// pairs. Reports the median, minimum and maximum of each and the ratio of the medians.
//
//   build-rel/bench/startup/bench_first_window [--benchmark_filter=...]
// The number of pairs is the benchmark's argument (10). SKYLET_BENCH_PROGRAM names another
// build of the program to time in place of this build's (a before-and-after comparison).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "os/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A folder of the bench's own, removed with the object.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "skylet-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// An X server of the bench's own on a free display number, ended with the object.
class Xvfb {
public:
    Xvfb() {
        for (int n = 300 + static_cast<int>(getpid() % 300); n < 660 && name_.empty(); ++n) {
            os::SpawnOptions options;
            options.output = os::ChildOutput::kPipe;  // where -displayfd 1 writes
            options.errorFile = "/dev/null";
            const std::string display = ":" + std::to_string(n);
            os::Process server = os::Process::Spawn(
                "/usr/bin/Xvfb", {display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-displayfd", "1"},
                options);
            if (server.ReadLine(Clock::now() + 10s)) {
                server_ = std::move(server);
                name_ = display;
            }
        }
    }
    const std::string& name() const { return name_; }

private:
    os::Process server_;
    std::string name_;
};

// A self-signed certificate for localhost: the stand-in's, and the one authority the
// program is told to trust.
bool MakeCertificate(const fs::path& dir) {
    return os::RunAndCapture(
               "/usr/bin/openssl",
               {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
                (dir / "key.pem").string(), "-out", (dir / "cert.pem").string()},
               30s)
               .has_value() &&
           fs::exists(dir / "cert.pem");
}

// The stand-in in a process of its own, serving https on localhost.
class Stand {
public:
    explicit Stand(const fs::path& dir) {
        os::SpawnOptions options;
        options.output = os::ChildOutput::kFile;  // never a pipe nobody reads
        options.outputFile = dir / "devservice.txt";
        options.errorToOutput = true;
        server_ = os::Process::Spawn(DEVSERVICE_PROGRAM,
                                     {"--port", "0", "--phone-port", "0", "--cert", (dir / "cert.pem").string(),
                                      "--key", (dir / "key.pem").string()},
                                     options);
        const std::regex listening("listening on (https://localhost:[0-9]+)");
        for (const auto deadline = Clock::now() + 20s; base_.empty() && Clock::now() < deadline;) {
            std::ifstream in(options.outputFile);
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (std::regex_search(line, m, listening)) base_ = m[1];
            }
            if (base_.empty()) std::this_thread::sleep_for(20ms);
        }
    }
    const std::string& base() const { return base_; }

private:
    os::Process server_;  // ended with the object
    std::string base_;
};

// The display, watched for windows being mapped anywhere on it.
class MapWatch {
public:
    explicit MapWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~MapWatch() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    void Drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }
    // The moment a top-level window was mapped, or nothing by the deadline.
    std::optional<Clock::time_point> WaitForMap(Clock::time_point deadline) {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify) return Clock::now();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

private:
    Display* display_;
};

// Milliseconds from the spawn of `program` to its first window on the display; the program
// is ended afterwards. Nothing when no window came within 30 s.
std::optional<double> FirstWindow(MapWatch& watch, const fs::path& program, const os::SpawnOptions& options) {
    watch.Drain();
    const Clock::time_point start = Clock::now();
    os::Process child = os::Process::Spawn(program, {}, options);
    if (!child.started()) return std::nullopt;
    const std::optional<Clock::time_point> mapped = watch.WaitForMap(start + 30s);
    child.Signal(SIGTERM);
    if (!child.WaitUntil(Clock::now() + 20s)) {
        child.Signal(SIGKILL);
        child.Wait();
    }
    if (!mapped) return std::nullopt;
    return std::chrono::duration<double, std::milli>(*mapped - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ExecToFirstWindow(benchmark::State& state) {
    Xvfb xvfb;
    if (xvfb.name().empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    Scratch dir;
    if (dir.path().empty() || !MakeCertificate(dir.path())) {
        state.SkipWithError("no scratch folder or certificate");
        return;
    }
    Stand stand(dir.path());
    if (stand.base().empty()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    // The program in a folder of its own, config.ini beside it.
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    const char* other = std::getenv("SKYLET_BENCH_PROGRAM");
    fs::copy_file(other != nullptr && *other != '\0' ? other : SKYLET_PROGRAM, bin / "skylet");
    std::ofstream(bin / "config.ini") << "[CONFIG]\nSERVER_URL=" << stand.base()
                                      << "\nCA_FILE=" << (dir.path() / "cert.pem").string() << "\n";
    MapWatch watch(xvfb.name());
    if (!watch.ok()) {
        state.SkipWithError("the display cannot be opened");
        return;
    }
    const int pairs = static_cast<int>(state.range(0));
    std::vector<double> program, empty;
    for (auto _ : state) {
        for (int i = 0; i < pairs; ++i) {
            // A fresh user each time: no remembered account, folders made anew.
            const fs::path home = dir.path() / ("home" + std::to_string(i));
            fs::create_directories(home / "run");
            fs::permissions(home / "run", fs::perms::owner_all);
            os::SpawnOptions options;
            options.env = {"DISPLAY=" + xvfb.name(),
                           "HOME=" + home.string(),
                           "XDG_DATA_HOME=" + (home / "data").string(),
                           "XDG_CONFIG_HOME=" + (home / "config").string(),
                           "XDG_CACHE_HOME=" + (home / "cache").string(),
                           "XDG_RUNTIME_DIR=" + (home / "run").string(),
                           "WAYLAND_DISPLAY",
                           "SDL_AUDIODRIVER=dummy"};
            options.workingDirectory = home;
            options.output = os::ChildOutput::kNull;
            options.errorFile = home / "stderr.txt";
            const std::optional<double> a = FirstWindow(watch, bin / "skylet", options);
            const std::optional<double> b = FirstWindow(watch, EMPTY_WINDOW_PROGRAM, options);
            if (!a || !b) {
                state.SkipWithError("a program showed no window within 30 s");
                return;
            }
            program.push_back(*a);
            empty.push_back(*b);
        }
        state.SetIterationTime(Median(program) / 1000);
    }
    state.counters["program_median_ms"] = Median(program);
    state.counters["program_min_ms"] = *std::min_element(program.begin(), program.end());
    state.counters["program_max_ms"] = *std::max_element(program.begin(), program.end());
    state.counters["empty_median_ms"] = Median(empty);
    state.counters["empty_min_ms"] = *std::min_element(empty.begin(), empty.end());
    state.counters["empty_max_ms"] = *std::max_element(empty.begin(), empty.end());
    state.counters["ratio"] = Median(program) / Median(empty);
}
BENCHMARK(BM_ExecToFirstWindow)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
