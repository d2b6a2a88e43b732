#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}
#include <libyuv.h>

#include "../bare_h264.h"
#include "codec/codec_interface.h"
#include "devservice/phone_video.h"
#include "phone_control.h"
#include "sinks/framesink.h"

namespace {

using namespace codec_interface;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 720, kHeight = 1280;

// Three seconds of the emulated phone's screen as it streams it (libx264, 30 fps, 2 Mbit/s);
// the first packet is a key picture with the parameter sets, so the packets loop.
const std::vector<std::string>& Packets() {
    static const std::vector<std::string> packets =
        devservice::phone::EncodeScreenClip(devservice::PhoneVideo{kWidth, kHeight, 30, 2048, 264}, 90);
    return packets;
}

// A session that only carries the phone's events: the packets come from the benchmark.
class BenchCorelink final : public corelink::IQVInternalCorelink {
public:
    std::shared_ptr<corelink::ICorelinkNotic> notic;
    int Init(const char*, const char*, const char*, const char*, int, std::shared_ptr<corelink::ICorelinkNotic> n,
             const corelink::QvVideoParam*, const corelink::QvDataSystemParam*, int, const char*) override {
        notic = std::move(n);
        return 0;
    }
    int UnInit() override {
        notic.reset();
        return 0;
    }
    int GetPhoneConnect() override { return 0; }
    int SendInTouchReq(int, int*, int*, int) override { return 0; }
    int SendInKeyReq(bool, uint8_t) override { return 0; }
    int SendInLocationReq(float, float, float, float, float, float, float, float) override { return 0; }
    int SendInSensorReq(int, float, float, float) override { return 0; }
    int SendMsgTransReq(const char*, const char*) override { return 0; }
    int SendCopyStringReq(const char*) override { return 0; }
    int SendInputStringReq(const char*) override { return 0; }
    int SendPlayControlReq(bool, bool) override { return 0; }
    int SendSetVideoParamReq(int, int, int, int) override { return 0; }
    int SendInMicParamReq(int, int, int) override { return 0; }
    int SendInMicDataReq(const char*, size_t) override { return 0; }
    int SendInCameraParamReq(int, int, int, const char*, int) override { return 0; }
    int SendInCameraDataReq(const char*, size_t) override { return 0; }
    int SendSetRotationReq(int, int) override { return 0; }
    int SendInputModeReq(int) override { return 0; }
    int ChangeIsp(int) override { return 0; }
    int ReportStat(bool, int, int, const char*, const char*) override { return 0; }
    int SetSdkVersion(const char*) override { return 0; }
};

// Counts pictures as they come out, at the program or at the frame sink's target.
class PictureClock {
public:
    void Arrived() {
        {
            std::lock_guard lock(mu_);
            ++count_;
            last_ = Clock::now();
        }
        cv_.notify_all();
    }
    // Waits for picture number n (1-based); the time it came, or nothing after a second.
    bool Wait(int64_t n, Clock::time_point& at) {
        std::unique_lock lock(mu_);
        if (!cv_.wait_for(lock, std::chrono::seconds(1), [&] { return count_ >= n; })) return false;
        at = last_;
        return true;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int64_t count_ = 0;
    Clock::time_point last_;
};

class ClockNotic final : public handset::IQVPhoneNotic {
public:
    explicit ClockNotic(PictureClock& clock) : clock_(clock) {}
    void OnStatusNotic(int, const char*) override {}
    void OnServerErrorNotic(int, const char*, void*) override {}
    void OnPlayNotic(int, int, int, int, int, int, int, int, int) override {}
    void OnScreenNotic(int, int, int, int, int) override {}
    void OnVideoFrameNotic(int, int, const char* data, int) override {
        benchmark::DoNotOptimize(data);
        clock_.Arrived();
    }
    // The library's stamps of the last picture (wall clock): the packet in, decoded, handed
    // to the program.
    void OnTimedVideoFrameNotic(int, int, const char* data, int, const handset::QvFrameTime& time) override {
        benchmark::DoNotOptimize(data);
        receivedUs = time.receivedUs;
        decodedUs = time.decodedUs;
        handedUs = handset::QvWallClockUs();
        clock_.Arrived();
    }
    // Written on the decode thread before Arrived, read after the wait for it.
    int64_t receivedUs = 0, decodedUs = 0, handedUs = 0;

private:
    PictureClock& clock_;
};

class ClockTarget final : public framesink::IFrameTarget {
public:
    explicit ClockTarget(PictureClock& clock) : clock_(clock) {}
    int PixelFormat() const override { return kPixelBGRA; }
    void OnFrame(const framesink::FramePicture& picture, const framesink::RECT&) override {
        benchmark::DoNotOptimize(picture.data[0]);
        clock_.Arrived();
    }

private:
    PictureClock& clock_;
};

// A playing phone over the platform's codec and outputs, pictures to the program in BGRA
// (showMode false) or drawn for a window through the frame sink (showMode true).
struct BenchPhone {
    explicit BenchPhone(bool showMode) {
        auto backends = handset::PhoneBackends::Platform();
        backends.corelink = [this] { return session; };
        phone = std::make_shared<handset::CQVPhoneControl>(backends);
        handset::QvDataParam data;
        for (char* text : {data.apiUrl, data.userId, data.accessKey, data.accessSecretKey, data.instanceNo}) {
            text[0] = 'x';
        }
        const handset::QVOutParam out{showMode, 2, kPixelBGRA, false, 16, 8, true};
        ok = phone->Init(notic, &data, nullptr, nullptr, &out) == 0 && phone->Start() == 0;
        if (!ok) return;
        session->notic->OnPlayResNotic(0, "ok", 264, 2048, 30, kWidth, kHeight, 1, 48000, 2);
        if (showMode) {
            framesink::RegisterFrameTarget(&window, target);
            const handset::RECT rect{0, 0, kWidth / 2, kHeight / 2};
            ok = phone->StartShow(&window, &rect, 0) == 0;
        } else {
            ok = phone->StartOut() == 0;
        }
    }
    ~BenchPhone() {
        phone->Uninit();
        framesink::RegisterFrameTarget(&window, nullptr);
    }
    void Feed(const std::string& packet) { session->notic->OnVideoNotic(0, 0, packet.data(), int(packet.size())); }

    PictureClock clock;
    std::shared_ptr<BenchCorelink> session = std::make_shared<BenchCorelink>();
    std::shared_ptr<ClockNotic> notic = std::make_shared<ClockNotic>(clock);
    std::shared_ptr<ClockTarget> target = std::make_shared<ClockTarget>(clock);
    int window = 0;
    std::shared_ptr<handset::CQVPhoneControl> phone;
    bool ok = false;
};

double Median(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void Percentiles(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// From the packet entering the phone (as the session hands it up) to its picture.
void PacketToPicture(benchmark::State& state, bool showMode) {
    const auto& packets = Packets();
    BenchPhone bench(showMode);
    if (packets.empty() || !bench.ok) {
        state.SkipWithError("no stream or the phone did not start");
        return;
    }
    std::vector<double> ms;
    int64_t n = 0;
    for (auto _ : state) {
        const auto sent = Clock::now();
        bench.Feed(packets[size_t(n) % packets.size()]);
        Clock::time_point at;
        if (!bench.clock.Wait(++n, at)) {
            state.SkipWithError("a packet gave no picture");
            return;
        }
        const std::chrono::duration<double> took = at - sent;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    Percentiles(state, std::move(ms));
}

void BM_PacketToProgram(benchmark::State& state) { PacketToPicture(state, false); }
void BM_PacketToFrameTarget(benchmark::State& state) { PacketToPicture(state, true); }

// The same packets decoded and converted to full-size BGRA by the codec layer alone.
void BM_BareDecodeAndConvert(benchmark::State& state) {
    const auto& packets = Packets();
    auto decoder = ICodecInterface::Create(kCodecH264Decoder);
    const CVideoCodecParam param{kPixelBGRA, 0, 0, 1};
    if (packets.empty() || decoder->init(kCodecH264Decoder, &param) != 0) {
        state.SkipWithError("no stream or no decoder");
        return;
    }
    std::vector<uint8_t> bgra(size_t(ICodecInterface::ImageGetBufferSize(kPixelBGRA, kWidth, kHeight)));
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        const std::string& packet = packets[i++ % packets.size()];
        CVideoDecodeOutParam out;
        if (decoder->decode(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()), &out) != 1 ||
            ICodecInterface::ImageCopyToBuffer(bgra.data(), int(bgra.size()), &out, 0) != int(bgra.size())) {
            state.SkipWithError("a packet gave no picture");
            return;
        }
        const std::chrono::duration<double> took = Clock::now() - begin;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    Percentiles(state, std::move(ms));
}

// libavcodec and libyuv called directly, decoding and converting to full-size BGRA on the
// calling thread. `likeThePhone`: the decoder set up as the codec layer sets it up for the
// phone's stream (the low-delay flag, slice threads: the phone library asks for 4 for a stream
// of this size, and the stream comes in four slices a picture); otherwise libavcodec's defaults
// (one thread).
class BareDecoder : public BareH264ToBgra {
public:
    explicit BareDecoder(bool likeThePhone) : BareH264ToBgra(kWidth, kHeight, likeThePhone ? 4 : 1) {}
};

// The same bare decoder on a thread of its own, a packet handed to it and its picture handed
// back the way the phone's path hands them (a lock and a condition variable each way): the
// phone's thread structure with nothing of the library in it.
class HandedOverBareDecoder {
public:
    HandedOverBareDecoder() : thread_([this] { Run(); }) {}
    ~HandedOverBareDecoder() {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool ok() const { return decoder_.ok(); }
    bool Decode(const std::string& packet) {
        std::unique_lock lock(mu_);
        packet_ = &packet;
        cv_.notify_all();
        // The phone's picture clock waits at most a second as well.
        if (!done_.wait_for(lock, std::chrono::seconds(1), [&] { return packet_ == nullptr; })) return false;
        return decoded_;
    }

private:
    void Run() {
        std::unique_lock lock(mu_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || packet_ != nullptr; });
            if (stop_) return;
            const std::string* packet = packet_;
            lock.unlock();
            const bool decoded = decoder_.Decode(*packet);
            lock.lock();
            decoded_ = decoded;
            packet_ = nullptr;
            done_.notify_all();
        }
    }

    BareDecoder decoder_{true};
    std::mutex mu_;
    std::condition_variable cv_, done_;
    const std::string* packet_ = nullptr;
    bool decoded_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The phone's path (a packet in, as the session hands it up, to its BGRA picture at the
// program) and bare libavcodec + libyuv loops on the same packets, frame by frame in turn (the
// order rotating), so that a machine's load falls on all alike; per-frame medians of each and
// the phone's ratio to each (the argument: frames a way decodes at its turn):
// - `bare`: libavcodec's defaults (one thread), decoding and converting on the feeding thread;
// - `bare_phone_setup`: the decoder set up as the codec layer sets it up for this stream, on the
//   feeding thread;
// - `bare_handed_over`: that decoder on a thread of its own, the packet handed to it and the
//   picture handed back: the like-for-like figure, as the phone's packets come on a network
//   thread and are decoded on the phone's own, and its picture is seen here on the feeding
//   thread again. The bare loops on the feeding thread have neither hand-over.
// The phone's time is broken down by the library's own stamps: in -> decoded (the hand-over to
// the decode thread and the decode), decoded -> handed (the conversion into the library's
// buffer), handed -> seen by the feeding thread (its wake-up).
void BM_PhoneAgainstBareAlternated(benchmark::State& state) {
    const auto& packets = Packets();
    BenchPhone bench(false);
    BareDecoder bare(false), barePhoneSetup(true);
    HandedOverBareDecoder bareHandedOver;
    if (packets.empty() || !bench.ok || !bare.ok() || !barePhoneSetup.ok() || !bareHandedOver.ok()) {
        state.SkipWithError("no stream, no decoder or the phone did not start");
        return;
    }
    constexpr int kWays = 4;
    // Frames each way decodes before the next takes its turn: at 1, the four decoders' pictures
    // crowd each other out of the caches between frames; a longer run leaves each its own warm
    // (the first frame of a run is then the cold one).
    const int64_t run = state.range(0);
    std::vector<double> took[kWays], phoneDecode, phoneConvert, phoneWake;
    int64_t fed = 0;  // packets the phone has been given
    int64_t done[kWays] = {};
    int64_t runs = 0;
    for (auto _ : state) {
        double phoneSeconds = 0;
        for (int k = 0; k < kWays; ++k) {
            const int way = int((runs + k) % kWays);
            for (int64_t i = 0; i < run; ++i) {
                const std::string& packet = packets[size_t(done[way]++) % packets.size()];
                const auto begin = Clock::now();
                bool decoded = true;
                Clock::time_point end;
                if (way == 0) {
                    bench.Feed(packet);
                    decoded = bench.clock.Wait(++fed, end);
                } else {
                    decoded = way == 1   ? bare.Decode(packet)
                              : way == 2 ? barePhoneSetup.Decode(packet)
                                         : bareHandedOver.Decode(packet);
                    end = Clock::now();
                }
                if (!decoded) {
                    state.SkipWithError("a packet gave no picture");
                    return;
                }
                const std::chrono::duration<double> seconds = end - begin;
                took[way].push_back(seconds.count() * 1000);
                if (way != 0) continue;
                phoneSeconds += seconds.count();
                const auto& t = *bench.notic;
                phoneDecode.push_back(double(t.decodedUs - t.receivedUs) / 1000);
                phoneConvert.push_back(double(t.handedUs - t.decodedUs) / 1000);
                phoneWake.push_back(double(handset::QvWallClockUs() - t.handedUs) / 1000);
            }
        }
        ++runs;
        state.SetIterationTime(phoneSeconds / double(run));
    }
    const char* names[kWays] = {"phone", "bare", "bare_phone_setup", "bare_handed_over"};
    const double phoneMs = Median(took[0]);
    state.counters["phone_ms"] = phoneMs;
    for (int way = 1; way < kWays; ++way) {
        const double ms = Median(took[way]);
        state.counters[std::string(names[way]) + "_ms"] = ms;
        state.counters[std::string("ratio_vs_") + names[way]] = ms > 0 ? phoneMs / ms : 0;
    }
    state.counters["in_to_decoded_ms"] = Median(phoneDecode);
    state.counters["decoded_to_handed_ms"] = Median(phoneConvert);
    state.counters["handed_to_seen_ms"] = Median(phoneWake);
}

int64_t ResidentKiB() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? int64_t(resident) * sysconf(_SC_PAGESIZE) / 1024 : 0;
}

// Ten minutes of frames at 30 fps, each fed once the one before has come out: the resident
// size after warm-up and at the end.
void BM_MemoryOverTenMinutes(benchmark::State& state) {
    constexpr int64_t kFrames = 18000, kWarmUp = 900;
    const auto& packets = Packets();
    for (auto _ : state) {
        BenchPhone bench(false);
        if (packets.empty() || !bench.ok) {
            state.SkipWithError("no stream or the phone did not start");
            return;
        }
        int64_t warm = 0;
        for (int64_t n = 1; n <= kFrames; ++n) {
            bench.Feed(packets[size_t(n - 1) % packets.size()]);
            Clock::time_point at;
            if (!bench.clock.Wait(n, at)) {
                state.SkipWithError("a packet gave no picture");
                return;
            }
            if (n == kWarmUp) warm = ResidentKiB();
        }
        const int64_t end = ResidentKiB();
        state.counters["rss_warm_kib"] = double(warm);
        state.counters["rss_end_kib"] = double(end);
        state.counters["growth_kib"] = double(end - warm);
    }
}

BENCHMARK(BM_PacketToProgram)->Iterations(900)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacketToFrameTarget)->Iterations(900)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecodeAndConvert)->Iterations(900)->UseManualTime()->Unit(benchmark::kMillisecond);
// Turns of one frame and of one second of the stream (30 frames), 900 frames each way.
BENCHMARK(BM_PhoneAgainstBareAlternated)->Arg(1)->Iterations(900)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhoneAgainstBareAlternated)->Arg(30)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOverTenMinutes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
