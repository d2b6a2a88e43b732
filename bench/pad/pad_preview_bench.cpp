// A preview page: 100 views at the preview level (288 x 512, 1 picture a second) fed by
// the streaming stand-in's render thread. Reports the process's processor time as a share
// of one core while they play, and while the same views sit idle (pictures off).
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pad/video_view.h"
#include "streaming/sw_data_source.h"
#include "streaming/sw_listener.h"
#include "streaming/sw_player.h"

namespace {

constexpr int kViews = 100;

double ProcessSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A preview view that counts the pictures it shows.
struct CountingView : ui::DuiVideoView {
    void onRenderer() override {
        DuiVideoView::onRenderer();
        pictures.fetch_add(1, std::memory_order_relaxed);
    }
    static inline std::atomic<int64_t> pictures{0};
};

struct Page {
    SWDataSourceListener listener;
    std::vector<std::unique_ptr<ui::DuiVideoView>> views;
    std::vector<std::unique_ptr<SWPlayer>> players;

    explicit Page(int cast) {
        for (int i = 0; i < kViews; ++i) {
            auto view = std::make_unique<CountingView>();
            view->SetPlacement(ui::UiRect(0, 0, 144, 256));
            auto player = std::make_unique<SWPlayer>();
            player->setDisplay(view.get());
            auto source = std::make_shared<SWDataSourceWebrtc>(player->getId(), &listener);
            source->setVideoLevel(2, 0, 288, 512, 0, 64, 1);
            player->setDataSource(source);
            player->start();
            source->screenCast(cast);
            views.push_back(std::move(view));
            players.push_back(std::move(player));
        }
    }
    ~Page() {
        players.clear();  // stopped before their views go
    }
};

// arg: the cast mode (1 pictures, 0 idle).
void BM_PreviewPage(benchmark::State& state) {
    Page page(static_cast<int>(state.range(0)));
    // Past the first pictures, which come at the level's size and settle the views' own.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    double cpu = 0;
    double wall = 0;
    const int64_t picturesBefore = CountingView::pictures.load();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu += ProcessSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["core_share_pct"] = 100.0 * cpu / wall;
    state.counters["pictures_per_s"] = static_cast<double>(CountingView::pictures.load() - picturesBefore) / wall;
}

BENCHMARK(BM_PreviewPage)->ArgName("cast")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
