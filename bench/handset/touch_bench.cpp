// A touch from the program to the wire: the phone's SendTouch (the view's point mapped to the
// phone's screen, then the session layer and the control channel) beside the session
// layer's sender alone given the already mapped point, both against the emulated phone of
// the local service stand-in in the same run. Downs and ups alternate: the channel thins
// moves to one per 20 ms. Every 500 sends the benchmark waits, untimed,
// until the phone has received them all, so no backlog builds up on the channel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "corelink/corelink.h"
#include "devservice/phone_protocol.h"
#include "devservice/service.h"
#include "phone_control.h"
#include "sinks/framesink.h"

namespace {

using namespace std::chrono_literals;
constexpr int kBatch = 500;

// The stand-in with its SDK service and one emulated phone, and the keys of its first phone.
struct Stand {
    Stand() {
        devservice::Options options;
        options.phone = devservice::PhoneOptions{};
        service = std::make_unique<devservice::Service>(options);
        ok = service->Start() && service->phone() != nullptr;
        if (!ok) return;
        account = service->sdk().account_keys().at(0);
        instance = service->sdk().instances_of(account.access_key).at(0);
    }
    devservice::PhoneServer& phone() { return *service->phone(); }
    // Waits until the phone has received `count` touches since the last Reset.
    bool Received(int count) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (phone().CountInputs(devservice::phone::msg::kInTouchReq) < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        phone().ClearInputs();
        return true;
    }
    std::unique_ptr<devservice::Service> service;
    devservice::SdkService::KeyPair account;
    std::string instance;
    bool ok = false;
};

class PlayNotic final : public handset::IQVPhoneNotic {
public:
    void OnStatusNotic(int, const char*) override {}
    void OnServerErrorNotic(int, const char*, void*) override {}
    void OnPlayNotic(int, int, int, int, int, int, int, int, int) override { played = true; }
    void OnScreenNotic(int, int, int, int, int) override {}
    std::atomic<bool> played{false};
};

class NoTarget final : public framesink::IFrameTarget {
public:
    int PixelFormat() const override { return codec_interface::kPixelBGRA; }
    void OnFrame(const framesink::FramePicture&, const framesink::RECT&) override {}
};

class SessionNotic final : public corelink::ICorelinkNotic {
public:
    void OnStatusNotic(int, const char*) override {}
    void OnServerErrorNotic(int, const char*) override {}
    void OnPlayResNotic(int code, const char*, int, int, int, int, int, int, int, int) override { played = code == 0; }
    std::atomic<bool> played{false};
};

bool WaitFor(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void BM_SendTouchToWire(benchmark::State& state) {
    Stand stand;
    if (!stand.ok) return state.SkipWithError("the stand-in did not start");
    auto phone = std::make_shared<handset::CQVPhoneControl>(handset::PhoneBackends::Platform());
    auto notic = std::make_shared<PlayNotic>();
    handset::QvDataParam data;
    std::strcpy(data.apiUrl, stand.service->base_url().c_str());
    std::strcpy(data.userId, "u-bench");
    std::strcpy(data.accessKey, stand.account.access_key.c_str());
    std::strcpy(data.accessSecretKey, stand.account.secret.c_str());
    std::strcpy(data.instanceNo, stand.instance.c_str());
    const handset::QvSysParam sys{true, 12000, 3000, false, 12000, 12000};
    const handset::QVOutParam out{true, 2, codec_interface::kPixelBGRA, false, 16, 8, true};
    if (phone->Init(notic, &data, nullptr, &sys, &out) != 0 || phone->Start() != 0 || !WaitFor(notic->played))
        return state.SkipWithError("the phone did not play");
    const int window = 0;
    auto target = std::make_shared<NoTarget>();
    framesink::RegisterFrameTarget(&window, target);
    const handset::RECT view{0, 0, 360, 640};
    phone->StartShow(&window, &view, 1);
    stand.Received(1);  // the play answer's cancel

    int sent = 0;
    for (auto _ : state) {
        int mx = 90 + (sent & 63), my = 160;
        benchmark::DoNotOptimize(phone->SendTouch(sent & 1, &mx, &my, 1));
        if (++sent % kBatch == 0) {
            state.PauseTiming();
            if (!stand.Received(kBatch)) {
                state.SkipWithError("touches were lost");
                break;
            }
            state.ResumeTiming();
        }
    }
    phone->Uninit();
    framesink::RegisterFrameTarget(&window, nullptr);
}
BENCHMARK(BM_SendTouchToWire)->Iterations(20 * kBatch);

void BM_SessionSenderToWire(benchmark::State& state) {
    Stand stand;
    if (!stand.ok) return state.SkipWithError("the stand-in did not start");
    auto session = corelink::ICorelink::Create();
    auto notic = std::make_shared<SessionNotic>();
    const corelink::QvVideoParam video{};
    corelink::QvDataSystemParam system;
    system.secure = false;
    if (session->Init("u-bench", stand.account.access_key.c_str(), stand.account.secret.c_str(), stand.instance.c_str(),
                      0, notic, &video, &system, 1, stand.service->base_url().c_str()) != 0 ||
        session->GetPhoneConnect() != 0 || !WaitFor(notic->played))
        return state.SkipWithError("the session did not play");
    stand.Received(0);

    int sent = 0;
    for (auto _ : state) {
        // The point as the phone's mapping leaves it.
        int mx = 540 + (sent & 63), my = 320;
        benchmark::DoNotOptimize(session->SendInTouchReq(sent & 1, &mx, &my, 1));
        if (++sent % kBatch == 0) {
            state.PauseTiming();
            if (!stand.Received(kBatch)) {
                state.SkipWithError("touches were lost");
                break;
            }
            state.ResumeTiming();
        }
    }
    session->UnInit();
}
BENCHMARK(BM_SessionSenderToWire)->Iterations(20 * kBatch);

}  // namespace

BENCHMARK_MAIN();
