// The client's processor time per live preview tile: the demo account's in-house phones as
// level-5 preview sessions against the stand-in running as a process of its own (so its
// encoders do not count), a page of them live and the rest connected and paused, beside the
// same sessions all paused. Reports the share of one core in both states and per live tile.
// BM_ManyPhones: the stand-in lists many in-house phones (clones of its emulated one), a
// page of 4 live and the rest paused as the main window keeps them; once every session has
// played, reports the client's share of a core, its threads, its threads' wake-ups per
// second and its resident memory.
#include <dirent.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <json/json.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/store/config_manager.h"
#include "core/startup/main_thread.h"
#include "core/threads/misc_thread.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "main/instance_list.h"
#include "main/preview_page.h"
#include "os/known_folders.h"
#include "os/process.h"
#include "pad/pad_control_ic.h"
#include "pad/preview_tile.h"
#include "pad/video_view.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMobile = "13800138000";
constexpr const char* kPassword = "bench-pass";

double ProcessSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A preview view that counts the pictures it takes, handed over written out or written
// straight into its bitmap.
struct CountingView : ui::DuiVideoView {
    void onFrame(int width, int height, const uint32_t* pixels, int size, int direction) override {
        DuiVideoView::onFrame(width, height, pixels, size, direction);
        pictures.fetch_add(1, std::memory_order_relaxed);
    }
    bool onTimedPicture(const handset::QvPicture& picture, int direction, const handset::QvFrameTime& time) override {
        const bool written = DuiVideoView::onTimedPicture(picture, direction, time);
        if (written) pictures.fetch_add(1, std::memory_order_relaxed);
        return written;
    }
    static inline std::atomic<int64_t> pictures{0};
};

// A tile as the sessions see it: only its view.
struct Tile : IPreviewTile {
    VideoFrameRender* GetVideoDisplay() override { return view; }
    void SetOrientation(int) override {}
    void SetTileSize(int, int, int) override {}
    void RefreshInfo() override {}
    void RefreshSyncState() override {}
    VideoFrameRender* view = nullptr;
};

Json::Value Parse(const std::string& body) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(body);
    Json::parseFromStream(builder, in, &value, &errors);
    return value;
}

// The stand-in in its own process, with the in-house phone over wss, and the client's
// settings pointing at it; the demo account's phone list.
class Stand {
public:
    // inHouse > 0: the demo account lists that many in-house phones.
    explicit Stand(int inHouse = 0) {
        const auto& pki = testsupport::TestPki::Get();
        os::SpawnOptions options;
        options.output = os::ChildOutput::kPipe;
        std::vector<std::string> args = {"--port",          "0",
                                         "--phone-port",    "0",
                                         "--cert",          pki.cert_file.string(),
                                         "--key",           pki.key_file.string(),
                                         "--demo-password", kPassword};
        if (inHouse > 0) {
            args.push_back("--inhouse-phones");
            args.push_back(std::to_string(inHouse));
        }
        server_ = os::Process::Spawn(DEVSERVICE_PROGRAM, args, options);
        // With a certificate the stand-in serves https on "localhost".
        const std::regex listening("listening on (https://localhost:([0-9]+))");
        while (auto line = server_.ReadLine(std::chrono::steady_clock::now() + 10s)) {
            std::smatch m;
            if (std::regex_search(*line, m, listening)) {
                base_ = m[1];
                port_ = std::stoi(m[2]);
                break;
            }
        }
        if (port_ == 0) return;
        std::ofstream(dir_ / "config.ini")
            << "[CONFIG]\nSERVER_URL=" << base_ << "\nCA_FILE=" << pki.ca_file.string() << "\n";
        ConfigManager::ResetInstanceForTesting();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        httplib::Client client(base_);
        client.set_ca_cert_path(pki.ca_file.string());
        httplib::Headers headers = {
            {"appVersion", "1.0.89"}, {"appSource", "1"}, {"channelCode", "sk"}, {"appDeviceId", "bench"}};
        Json::Value login;
        login["phoneNumber"] = kMobile;
        login["password"] = kPassword;
        auto signedIn = client.Post("/api/app/account/login", headers, login.toStyledString(), "application/json");
        if (!signedIn) return;
        const Json::Value user = Parse(signedIn->body)["data"];
        headers.emplace("Authorization", user["token"].asString());
        auto list = client.Get("/api/app/instance/list", headers);
        if (!list) return;
        const auto entries = ParseInstanceList(Parse(list->body));
        if (!entries) return;
        // The records as the main window derives them (the supplier kind among them).
        UserData store;
        ApplyInstanceList(store, *entries, static_cast<std::int64_t>(std::time(nullptr)));
        for (const std::string& code : store.orderedCodes) {
            const std::shared_ptr<PadInfo>& pad = store.padInfos.at(code);
            if (pad->supplierKind != kSupplierIntelligent || pad->ak.empty()) continue;
            // The sessions sign in as the account, as after a sign-in.
            if (pad->uuid.empty()) pad->uuid = user["uuid"].asString();
            phones_.push_back(pad);
        }
    }
    const std::vector<std::shared_ptr<PadInfo>>& phones() const { return phones_; }

private:
    testsupport::ScratchDir dir_;
    os::ScopedKnownFolderOverride program_{os::KnownFolder::kProgram, dir_.path()};
    os::ScopedKnownFolderOverride data_{os::KnownFolder::kLocalAppData, dir_.path() / "data"};
    os::ScopedKnownFolderOverride runtime_{os::KnownFolder::kRuntime, dir_.path() / "run"};
    os::ScopedKnownFolderOverride config_{os::KnownFolder::kConfig, dir_.path() / "config"};
    os::Process server_;  // killed and reaped with the object
    std::string base_;
    int port_ = 0;
    std::vector<std::shared_ptr<PadInfo>> phones_;
};

// The client's UI and misc threads, which the sessions post to.
struct ClientThreads {
    ClientThreads() {
        for (ThreadId id : {kThreadUI, kThreadMisc}) {
            workers.push_back(std::make_unique<MiscThread>(id, std::string(ThreadName(id))));
            workers.back()->Start();
        }
    }
    std::vector<std::unique_ptr<MiscThread>> workers;
};

// The share of one core the process takes over `span`.
double CoreShare(std::chrono::milliseconds span) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessSeconds();
    std::this_thread::sleep_for(span);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (ProcessSeconds() - cpu) / wall;
}

// arg: how many of the phones are on the page (live); the others are started and paused.
void BM_LiveTileCoreShare(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ClientThreads threads;
    Stand stand;
    const int live = static_cast<int>(state.range(0));
    if (static_cast<int>(stand.phones().size()) < live) {
        state.SkipWithError("the stand-in lists too few in-house phones");
        return;
    }
    std::vector<std::unique_ptr<CountingView>> views;
    std::vector<std::unique_ptr<Tile>> tiles;
    std::vector<std::shared_ptr<PadControlIC>> sessions;
    // The page's work as the main window plans it: the page started, the others started
    // and paused; then every session paused; then the page resumed.
    std::vector<PageWorkEntry> page, paused, resumed;
    for (std::size_t i = 0; i < stand.phones().size(); ++i) {
        auto view = std::make_unique<CountingView>();
        view->SetPlacement(ui::UiRect(0, 0, 144, 256));
        auto session =
            std::make_shared<PadControlIC>(stand.phones()[i], [] { return handset::IHandset::CreateQVPhone(); });
        auto tile = std::make_unique<Tile>();
        tile->view = view.get();
        view->SetSession(session);
        session->SetPreviewItem(tile.get());
        session->SetQualityLevel(5);
        page.push_back({session, static_cast<int>(i) < live, true});
        paused.push_back({session, false, false});
        if (static_cast<int>(i) < live) resumed.push_back({session, true, false});
        views.push_back(std::move(view));
        tiles.push_back(std::move(tile));
        sessions.push_back(std::move(session));
    }
    ApplyPageWork(page, false);
    // Past connecting and the first pictures.
    std::this_thread::sleep_for(4s);
    double liveShare = 0, pausedShare = 0;
    int64_t livePictures = 0;
    for (auto _ : state) {
        const int64_t before = CountingView::pictures.load();
        liveShare = CoreShare(5s);
        livePictures = CountingView::pictures.load() - before;
        ApplyPageWork(paused, false);
        std::this_thread::sleep_for(1s);
        pausedShare = CoreShare(5s);
        ApplyPageWork(resumed, false);
        std::this_thread::sleep_for(2s);
    }
    state.counters["live_tiles"] = live;
    state.counters["paused_sessions"] = static_cast<double>(sessions.size()) - live;
    state.counters["core_pct_page_live"] = 100.0 * liveShare;
    state.counters["core_pct_all_paused"] = 100.0 * pausedShare;
    state.counters["core_pct_per_live_tile"] = live > 0 ? 100.0 * (liveShare - pausedShare) / live : 0;
    state.counters["pictures_per_s"] = static_cast<double>(livePictures) / 5.0;
    for (auto& session : sessions) session->Stop(kPadStopped | kPadClosing);
    for (auto& view : views) view->SetSession(nullptr);
}

BENCHMARK(BM_LiveTileCoreShare)->ArgName("live")->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// The process's threads and the sum of their voluntary context switches (each one a sleep
// that ended in a wake-up).
struct ThreadTally {
    int threads = 0;
    int64_t wakeups = 0;
    std::map<std::string, int> byName;  // threads by their name
    std::map<std::string, int64_t> wakeupsByName;
    std::map<std::string, double> cpuSecondsByName;  // user and system time
};

// The process's resident memory in bytes (VmRSS).
double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}

ThreadTally TallyThreads() {
    ThreadTally tally;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return tally;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        ++tally.threads;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line, name;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) {
                name = line.substr(line.find_first_not_of(" \t", 5));
                ++tally.byName[name];
            }
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                const int64_t n = std::stoll(line.substr(24));
                tally.wakeups += n;
                tally.wakeupsByName[name] += n;
            }
        }
    }
    closedir(dir);
    // Processor time by name, from each thread's stat line (fields 14 and 15, after the name's
    // closing parenthesis).
    static const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (DIR* tasks = opendir("/proc/self/task"); tasks != nullptr;) {
        dirent* entry = readdir(tasks);
        if (!entry) {
            closedir(tasks);
            break;
        }
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        tally.cpuSecondsByName[line.substr(open + 1, close - open - 1)] += static_cast<double>(utime + stime) / ticks;
    }
    return tally;
}

// arg: how many in-house phones the stand-in lists; 4 of them live, the others paused.
void BM_ManyPhones(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ClientThreads threads;
    const int count = static_cast<int>(state.range(0));
    const ThreadTally idle = TallyThreads();
    Stand stand(count);
    if (static_cast<int>(stand.phones().size()) < count) {
        state.SkipWithError("the stand-in lists too few in-house phones");
        return;
    }
    constexpr int kLive = 4;
    std::vector<std::unique_ptr<CountingView>> views;
    std::vector<std::unique_ptr<Tile>> tiles;
    std::vector<std::shared_ptr<PadControlIC>> sessions;
    std::vector<PageWorkEntry> page;
    for (int i = 0; i < count; ++i) {
        auto view = std::make_unique<CountingView>();
        view->SetPlacement(ui::UiRect(0, 0, 144, 256));
        auto session =
            std::make_shared<PadControlIC>(stand.phones()[i], [] { return handset::IHandset::CreateQVPhone(); });
        auto tile = std::make_unique<Tile>();
        tile->view = view.get();
        view->SetSession(session);
        session->SetPreviewItem(tile.get());
        session->SetQualityLevel(5);
        page.push_back({session, i < kLive, true});
        views.push_back(std::move(view));
        tiles.push_back(std::move(tile));
        sessions.push_back(std::move(session));
    }
    const double idleRss = ResidentBytes();
    ApplyPageWork(page, false);
    // Settled: every session has played (connection attempts are paced, so many phones take
    // a while), then a little longer for the pauses and the live tiles' first pictures.
    const auto playedBy = std::chrono::steady_clock::now() + std::chrono::seconds(30 + count / 2);
    int played = 0;
    while (std::chrono::steady_clock::now() < playedBy) {
        played = 0;
        for (const auto& session : sessions) {
            if ((session->GetState() & kPadPlaying) != 0) ++played;
        }
        if (played == count) break;
        std::this_thread::sleep_for(100ms);
    }
    if (played < count) {
        state.SkipWithError("not every session played");
        for (auto& session : sessions) session->Stop(kPadStopped | kPadClosing);
        for (auto& view : views) view->SetSession(nullptr);
        return;
    }
    std::this_thread::sleep_for(3s);
    double share = 0;
    ThreadTally before, after;
    int64_t pictures = 0;
    constexpr auto kSpan = 10s;
    for (auto _ : state) {
        const int64_t first = CountingView::pictures.load();
        before = TallyThreads();
        share = CoreShare(kSpan);
        after = TallyThreads();
        pictures = CountingView::pictures.load() - first;
    }
    state.counters["phones"] = count;
    state.counters["live_tiles"] = kLive;
    state.counters["core_pct"] = 100.0 * share;
    state.counters["threads"] = after.threads;
    state.counters["threads_added"] = after.threads - idle.threads;
    state.counters["wakeups_per_s"] = static_cast<double>(after.wakeups - before.wakeups) / 10.0;
    state.counters["pictures_per_s"] = static_cast<double>(pictures) / 10.0;
    const double rss = ResidentBytes();
    state.counters["rss_mb"] = rss / 1e6;
    state.counters["rss_added_mb"] = (rss - idleRss) / 1e6;
    // The memory the sessions added, per phone (the live page among them).
    state.counters["rss_mb_per_phone"] = (rss - idleRss) / 1e6 / count;
    std::string names;
    for (const auto& [name, n] : after.byName) names += " " + name + "=" + std::to_string(n);
    std::fprintf(stderr, "threads of %d phones by name:%s\n", count, names.c_str());
    std::string wakes;
    for (const auto& [name, n] : after.wakeupsByName) {
        const auto was = before.wakeupsByName.find(name);
        const int64_t delta = n - (was != before.wakeupsByName.end() ? was->second : 0);
        if (delta > 0) wakes += " " + name + "=" + std::to_string(delta / 10);
    }
    std::fprintf(stderr, "wake-ups a second by thread name:%s\n", wakes.c_str());
    std::string cpu;
    for (const auto& [name, seconds] : after.cpuSecondsByName) {
        const auto was = before.cpuSecondsByName.find(name);
        const double delta = seconds - (was != before.cpuSecondsByName.end() ? was->second : 0);
        if (delta > 0) cpu += " " + name + "=" + std::to_string(100.0 * delta / 10.0).substr(0, 5) + "%";
    }
    std::fprintf(stderr, "share of a core by thread name:%s\n", cpu.c_str());
    for (auto& session : sessions) session->Stop(kPadStopped | kPadClosing);
    for (auto& view : views) view->SetSession(nullptr);
}

BENCHMARK(BM_ManyPhones)
    ->ArgName("phones")
    ->Arg(10)
    ->Arg(44)
    ->Arg(100)
    ->Arg(150)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
