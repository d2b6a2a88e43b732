// Glass to glass on loopback: the emulated phone of the service stand-in (in-process, plain ws)
// streams its 720 x 1280 screen at 30 fps through the real phone library into a phone view in
// a real window on an X display (Xvfb when $DISPLAY is unset). The view's own record gives the
// median and p90 of capture -> decoded and capture -> on the window's surface over its last
// frames; the phone stamps its capture on the same machine's wall clock.
//
// The client's share is followed frame by frame: from the moment the stand-in handed the
// frame to the socket (on loopback, when it is in the client's socket) to the picture on the
// window's surface. The second argument lists more sessions beside the shown one, as the phone
// list does behind a phone window: three of them live (small pictures), the others paused
// (sound only), all on the same network threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "devservice/phone_picture.h"
#include "devservice/phone_video.h"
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

struct FrameTrace;

// The program's side of the phone: pictures in BGRA straight to the view, as a session does.
class ViewNotic final : public handset::IQVPhoneNotic {
public:
    ViewNotic(ui::DuiVideoViewEx* view, FrameTrace* trace) : view_(view), trace_(trace) {}
    void OnStatusNotic(int, const char*) override {}
    void OnServerErrorNotic(int, const char*, void*) override {}
    void OnPlayNotic(int, int videoResult, int, int, int, int, int, int, int) override {
        if (videoResult == 0) playable = true;
    }
    void OnScreenNotic(int, int, int, int, int) override {}
    void OnTimedVideoFrameNotic(int width, int height, const char* data, int size,
                                const handset::QvFrameTime& time) override;
    bool OnTimedVideoPictureNotic(const handset::QvPicture& picture, const handset::QvFrameTime& time) override;
    std::atomic<bool> playable{false};

private:
    ui::DuiVideoViewEx* view_;
    FrameTrace* trace_;
};

// A listed session beside the shown one: its pictures go nowhere.
class QuietNotic final : public handset::IQVPhoneNotic {
public:
    void OnStatusNotic(int code, const char*) override { lastStatus = code; }
    void OnServerErrorNotic(int, const char*, void*) override {}
    void OnPlayNotic(int, int videoResult, int, int, int, int, int, int, int) override {
        if (videoResult == 0) playable = true;
    }
    void OnScreenNotic(int, int, int, int, int) override {}
    std::atomic<bool> playable{false};
    std::atomic<int> lastStatus{0};
};

// Per frame of the shown phone: sent by the stand-in, presented by the view.
struct FrameTrace {
    std::mutex mu;
    std::map<int64_t, int64_t> sentUs;  // by sequence, the last few hundred
    std::vector<int64_t> shareUs;       // sent -> presented
    std::vector<int64_t> receivedUs;    // received by the phone object -> presented
    std::vector<int64_t> decodeUs;      // received by the phone object -> decoded
    // The stages of the share, frame by frame.
    struct Stages {
        int64_t convertedUs = 0;  // the picture scaled and converted, handed to the program
        int64_t viewUs = 0;       // the view's bitmap built and the window asked to paint
    };
    std::map<int64_t, Stages> stages;
    std::vector<int64_t> sentReceivedUs, decodedConvertedUs, convertedViewUs, viewSurfaceUs;

    void Sent(int64_t sequence, int64_t us) {
        std::lock_guard l(mu);
        sentUs[sequence] = us;
        while (sentUs.size() > 512) sentUs.erase(sentUs.begin());
    }
    void Handed(int64_t sequence, int64_t convertedUs, int64_t viewUs) {
        std::lock_guard l(mu);
        stages[sequence] = Stages{convertedUs, viewUs};
        while (stages.size() > 512) stages.erase(stages.begin());
    }
    void Presented(const handset::QvFrameTime& time, int64_t presentedUs) {
        std::lock_guard l(mu);
        const auto it = sentUs.find(time.sequence);
        if (it == sentUs.end()) return;
        shareUs.push_back(presentedUs - it->second);
        if (time.receivedUs > 0) receivedUs.push_back(presentedUs - time.receivedUs);
        if (time.receivedUs > 0 && time.decodedUs > 0) decodeUs.push_back(time.decodedUs - time.receivedUs);
        const auto st = stages.find(time.sequence);
        if (time.receivedUs > 0 && time.decodedUs > 0 && st != stages.end()) {
            sentReceivedUs.push_back(time.receivedUs - it->second);
            decodedConvertedUs.push_back(st->second.convertedUs - time.decodedUs);
            convertedViewUs.push_back(st->second.viewUs - st->second.convertedUs);
            viewSurfaceUs.push_back(presentedUs - st->second.viewUs);
        }
        if (st != stages.end()) stages.erase(st);
        sentUs.erase(it);
    }
};

void ViewNotic::OnTimedVideoFrameNotic(int width, int height, const char* data, int size,
                                       const handset::QvFrameTime& time) {
    const int64_t converted = handset::QvWallClockUs();
    view_->onTimedFrame(width, height, reinterpret_cast<const uint32_t*>(data), size, 1, time);
    trace_->Handed(time.sequence, converted, handset::QvWallClockUs());
}

bool ViewNotic::OnTimedVideoPictureNotic(const handset::QvPicture& picture, const handset::QvFrameTime& time) {
    // Written out by the view itself: "converted" is the hand-over, the conversion falls in the view's stage.
    const int64_t handed = handset::QvWallClockUs();
    if (!view_->onTimedPicture(picture, 1, time)) return false;
    trace_->Handed(time.sequence, handed, handset::QvWallClockUs());
    return true;
}

// Nearest rank over the samples after the first `skip`.
double PercentileMs(std::vector<int64_t> v, size_t skip, double p) {
    if (v.size() <= skip) return 0;
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(skip));
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    rank = std::clamp<size_t>(rank, 1, v.size());
    return v[rank - 1] / 1000.0;
}

handset::QvDataParam DataOf(devservice::Service& service, const std::string& instance) {
    const auto account = service.sdk().account_keys().at(0);
    handset::QvDataParam data;
    std::strcpy(data.apiUrl, service.base_url().c_str());
    std::strcpy(data.userId, "u-10001");
    std::strcpy(data.accessKey, account.access_key.c_str());
    std::strcpy(data.accessSecretKey, account.secret.c_str());
    std::strcpy(data.instanceNo, instance.c_str());
    data.streamMode = 1;
    return data;
}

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
    const int listed = std::max<int>(1, static_cast<int>(state.range(1)));

    for (auto _ : state) {
        devservice::Options options;
        options.phone = devservice::PhoneOptions{};
        options.inhouse_phones = listed;
        devservice::Service service(options);
        if (!service.Start() || !service.phone()) {
            state.SkipWithError("the service stand-in did not start");
            return;
        }
        const auto instances = service.sdk().instances_of(service.sdk().account_keys().at(0).access_key);
        if (static_cast<int>(instances.size()) < listed) {
            state.SkipWithError("the stand-in lists fewer phones than asked");
            return;
        }
        FrameTrace trace;
        const std::string shown = instances.at(0);
        service.phone()->SetVideoSentHook([&trace, shown](const std::string& instance, int64_t sequence, int64_t us) {
            if (instance == shown) trace.Sent(sequence, us);
        });
        ui::BindUiThread();
        if (!ui::InstallDisplayBackendIfAvailable()) {
            state.SkipWithError("no display back-end");
            return;
        }
        {
            ui::TestDriver driver;
            ui::Window window;
            window.Create(nullptr, L"glass", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, kViewW, kViewH));
            // The phone window's own view (its pictures written in bands).
            auto* view = new ui::DuiVideoViewEx;
            window.AttachBox(view);
            window.Resize(kViewW, kViewH);
            window.ShowWindow();

            view->Latency().SetPresentedHook(
                [&trace](const handset::QvFrameTime& time, int64_t us) { trace.Presented(time, us); });
            const handset::QvSysParam sys{true, 12000, 3000, false, 12000, 12000};
            const handset::QVOutParam out{false, 2, 1, true, 16, 8, true};

            // The other listed sessions first, as they are when a phone window opens.
            struct Other {
                std::shared_ptr<QuietNotic> notic = std::make_shared<QuietNotic>();
                std::shared_ptr<handset::IHandset> phone;
                bool live = false;
            };
            std::vector<Other> others(static_cast<size_t>(listed - 1));
            // Eight connections at a time, as the program's connection pacer lets them go.
            bool othersOk = true;
            std::string othersError;
            constexpr size_t kInFlight = 8;
            for (size_t first = 0; first < others.size() && othersOk; first += kInFlight) {
                const size_t last = std::min(others.size(), first + kInFlight);
                for (size_t i = first; i < last && othersOk; ++i) {
                    Other& o = others[i];
                    o.live = i < 3;
                    o.phone = handset::IHandset::CreateQVPhone();
                    const handset::QvDataParam data = DataOf(service, instances.at(i + 1));
                    handset::QvVideoParam video;
                    video.format = handset::QV_VIDEO_FORMAT_H264;
                    video.width = 360;
                    video.height = 640;
                    video.fps = 30;
                    video.bitrate = 512;
                    othersOk = o.phone->Init(o.notic, &data, &video, &sys, &out) == 0 && o.phone->Start() == 0;
                }
                for (size_t i = first; i < last && othersOk; ++i) {
                    Other& o = others[i];
                    othersOk =
                        driver.RunUntil([&] { return o.notic->playable.load(); }, 20s) && o.phone->StartOut() == 0;
                    if (!othersOk) {
                        othersError = "listed session " + std::to_string(i + 1) + " did not play (status " +
                                      std::to_string(o.notic->lastStatus.load()) + ")";
                        break;
                    }
                    if (o.live)
                        o.phone->SetShowSize(135, 240);
                    else
                        o.phone->SendPlayControl(false, true);
                }
            }

            auto notic = std::make_shared<ViewNotic>(view, &trace);
            auto phone = handset::IHandset::CreateQVPhone();
            const handset::QvDataParam data = DataOf(service, shown);
            handset::QvVideoParam video;
            video.format = handset::QV_VIDEO_FORMAT_H264;
            video.width = 720;
            video.height = 1280;
            video.fps = 30;
            video.bitrate = 2048;
            bool playing = othersOk && phone->Init(notic, &data, &video, &sys, &out) == 0 && phone->Start() == 0 &&
                           driver.RunUntil([&] { return notic->playable.load(); }, 10s) && phone->StartOut() == 0;
            // The decoder scales to the view, as a session asks it to.
            if (playing) phone->SetShowSize(kViewW, kViewH);
            const auto until = std::chrono::steady_clock::now() + seconds;
            if (playing) driver.RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 5s);
            const GlassToGlass::Summary s = view->Latency().Get();
            phone->Uninit();
            for (Other& o : others)
                if (o.phone) o.phone->Uninit();
            view->Latency().SetPresentedHook(nullptr);
            if (!othersOk) {
                state.SkipWithError(othersError.empty() ? "a listed session did not start" : othersError.c_str());
            } else if (!playing || s.presented < GlassToGlass::kWindowFrames) {
                state.SkipWithError("the phone did not play into the window");
            } else {
                state.counters["decoded_median_ms"] = s.decodedMedianUs / 1000.0;
                state.counters["decoded_p90_ms"] = s.decodedP90Us / 1000.0;
                state.counters["presented_median_ms"] = s.presentedMedianUs / 1000.0;
                state.counters["presented_p90_ms"] = s.presentedP90Us / 1000.0;
                state.counters["frames"] = double(s.presented);
                std::lock_guard l(trace.mu);
                const size_t skip = 60;  // the first two seconds: decoder and window settling
                state.counters["share_median_ms"] = PercentileMs(trace.shareUs, skip, 50);
                state.counters["share_p90_ms"] = PercentileMs(trace.shareUs, skip, 90);
                state.counters["recv_median_ms"] = PercentileMs(trace.receivedUs, skip, 50);
                state.counters["recv_p90_ms"] = PercentileMs(trace.receivedUs, skip, 90);
                state.counters["recv_decoded_median_ms"] = PercentileMs(trace.decodeUs, skip, 50);
                state.counters["traced"] = double(trace.shareUs.size());
                // Where the share goes: sent -> received -> decoded -> converted -> view -> surface.
                state.counters["st_sent_recv_med"] = PercentileMs(trace.sentReceivedUs, skip, 50);
                state.counters["st_sent_recv_p90"] = PercentileMs(trace.sentReceivedUs, skip, 90);
                state.counters["st_recv_dec_p90"] = PercentileMs(trace.decodeUs, skip, 90);
                state.counters["st_dec_conv_med"] = PercentileMs(trace.decodedConvertedUs, skip, 50);
                state.counters["st_conv_view_med"] = PercentileMs(trace.convertedViewUs, skip, 50);
                state.counters["st_view_surf_med"] = PercentileMs(trace.viewSurfaceUs, skip, 50);
                state.counters["st_view_surf_p90"] = PercentileMs(trace.viewSurfaceUs, skip, 90);
            }
            window.DestroyWindow();
            driver.RunUntilIdle();
        }
        ui::UninstallDisplayBackend();
        service.phone()->SetVideoSentHook(nullptr);
    }
}

// The stand-in's own share of glass to glass: its emulated phone encoding one 720 x 1280 picture
// of its screen (the moving background, no touch), paced at 30 fps as it streams them (caches
// and cores as they are between pictures). Reports the median and p90 of the encode alone.
void BM_StandInEncode(benchmark::State& state) {
    devservice::phone::VideoEncoder encoder;
    const devservice::PhoneVideo video{720, 1280, 30, 2048, 264};
    if (!encoder.Open(video)) {
        state.SkipWithError("the stand-in's encoder did not open");
        return;
    }
    devservice::PhoneScreen screen;
    screen.video = video;
    screen.text = "the quick brown fox jumps over the lazy dog 0123456789";
    devservice::phone::Picture picture;
    std::vector<int64_t> encodeUs;
    int64_t frame = 0;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        next += std::chrono::microseconds(1'000'000 / 30);
        devservice::phone::RenderScreen(screen, frame, picture);
        const auto start = std::chrono::steady_clock::now();
        const auto packets = encoder.Encode(picture, frame % 60 == 0);
        encodeUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(packets.data());
        ++frame;
    }
    const size_t skip = std::min<size_t>(30, encodeUs.size() / 2);  // the first second: the encoder settling
    state.counters["encode_median_ms"] = PercentileMs(encodeUs, skip, 50);
    state.counters["encode_p90_ms"] = PercentileMs(encodeUs, skip, 90);
}

// args: seconds of streaming, sessions listed (the shown one included). decoded_* and presented_*
// are the view's (capture -> ..., over its last 120 frames); share_* is sent -> on the surface and
// recv_* received by the phone library -> on the surface (recv_decoded_*: -> decoded), over every frame after the first
// two seconds.
BENCHMARK(BM_GlassToGlass)->Args({8, 1})->Args({8, 4})->Args({8, 44})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandInEncode)->Iterations(240)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
