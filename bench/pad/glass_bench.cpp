// Glass to glass on loopback: the emulated phone of the service stand-in (in-process, plain ws)
// streams its 720 x 1280 screen at 30 fps through the real phone library into a phone view in
// a real window on an X display (Xvfb when $DISPLAY is unset). The view's own record gives the
// median and p90 of capture -> decoded and capture -> on the window's surface over its last
// frames; the phone stamps its capture on the same machine's wall clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devservice/service.h"
#include "handset/handset.h"
#include "pad/video_view.h"
#include "testsupport/desktop_xvfb.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/sdl/sdl_display.h"
#include "ui/testing/test_driver.h"

namespace {

using namespace std::chrono_literals;

constexpr int kViewW = 405, kViewH = 720;

// The program's side of the phone: pictures in BGRA straight to the view, as a session does.
class ViewNotic final : public handset::IQVPhoneNotic {
public:
    explicit ViewNotic(ui::DuiVideoView* view) : view_(view) {}
    void OnStatusNotic(int, const char*) override {}
    void OnServerErrorNotic(int, const char*, void*) override {}
    void OnPlayNotic(int, int videoResult, int, int, int, int, int, int, int) override {
        if (videoResult == 0) playable = true;
    }
    void OnScreenNotic(int, int, int, int, int) override {}
    void OnTimedVideoFrameNotic(int width, int height, const char* data, int size,
                                const handset::QvFrameTime& time) override {
        view_->onTimedFrame(width, height, reinterpret_cast<const uint32_t*>(data), size, 1, time);
    }
    std::atomic<bool> playable{false};

private:
    ui::DuiVideoView* view_;
};

void BM_GlassToGlass(benchmark::State& state) {
    const std::string display = desktop_test::TestDisplay::Name();
    if (display.empty()) {
        state.SkipWithError("no X display: Xvfb could not be started");
        return;
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SKYLET_HEADLESS");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto seconds = std::chrono::seconds(state.range(0));

    for (auto _ : state) {
        devservice::Options options;
        options.phone = devservice::PhoneOptions{};
        devservice::Service service(options);
        if (!service.Start() || !service.phone()) {
            state.SkipWithError("the service stand-in did not start");
            return;
        }
        ui::BindUiThread();
        if (!ui::InstallDisplayBackendIfAvailable()) {
            state.SkipWithError("no display back-end");
            return;
        }
        {
            ui::TestDriver driver;
            ui::Window window;
            window.Create(nullptr, L"glass", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, kViewW, kViewH));
            auto* view = new ui::DuiVideoView;
            window.AttachBox(view);
            window.Resize(kViewW, kViewH);
            window.ShowWindow();

            auto notic = std::make_shared<ViewNotic>(view);
            auto phone = handset::IHandset::CreateQVPhone();
            const auto account = service.sdk().account_keys().at(0);
            handset::QvDataParam data;
            std::strcpy(data.apiUrl, service.base_url().c_str());
            std::strcpy(data.userId, "u-10001");
            std::strcpy(data.accessKey, account.access_key.c_str());
            std::strcpy(data.accessSecretKey, account.secret.c_str());
            std::strcpy(data.instanceNo, service.sdk().instances_of(account.access_key).at(0).c_str());
            data.streamMode = 1;
            handset::QvVideoParam video;
            video.format = handset::QV_VIDEO_FORMAT_H264;
            video.width = 720;
            video.height = 1280;
            video.fps = 30;
            video.bitrate = 2048;
            const handset::QvSysParam sys{true, 12000, 3000, false, 12000, 12000};
            const handset::QVOutParam out{false, 2, 1, true, 16, 8, true};
            bool playing = phone->Init(notic, &data, &video, &sys, &out) == 0 && phone->Start() == 0 &&
                           driver.RunUntil([&] { return notic->playable.load(); }, 10s) && phone->StartOut() == 0;
            // The decoder scales to the view, as a session asks it to.
            if (playing) phone->SetShowSize(kViewW, kViewH);
            const auto until = std::chrono::steady_clock::now() + seconds;
            if (playing) driver.RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 5s);
            const GlassToGlass::Summary s = view->Latency().Get();
            phone->Uninit();
            if (!playing || s.presented < GlassToGlass::kWindowFrames) {
                state.SkipWithError("the phone did not play into the window");
            } else {
                state.counters["decoded_median_ms"] = s.decodedMedianUs / 1000.0;
                state.counters["decoded_p90_ms"] = s.decodedP90Us / 1000.0;
                state.counters["presented_median_ms"] = s.presentedMedianUs / 1000.0;
                state.counters["presented_p90_ms"] = s.presentedP90Us / 1000.0;
                state.counters["frames"] = double(s.presented);
            }
            window.DestroyWindow();
            driver.RunUntilIdle();
        }
        ui::UninstallDisplayBackend();
    }
}

// args: seconds of streaming; the figures are the view's, over its last 120 frames.
BENCHMARK(BM_GlassToGlass)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
