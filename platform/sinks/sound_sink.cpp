#include "sinks/sound_sink.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/log.h"

namespace soundsink {
namespace {

// SDL's subsystem set-up keeps a plain reference count, and several phones open and close
// their outputs from their own decode threads.
std::mutex& SdlMutex() {
    static std::mutex mu;
    return mu;
}

// SDL keeps per-thread data (its error text) for every thread that calls it; threads SDL did
// not start must hand it back before they end, or each decode thread leaves it behind.
void HoldSdlThreadData() {
    struct Release {
        ~Release() { SDL_TLSCleanup(); }
    };
    static thread_local Release release;
    (void)release;
}

void LogNoDeviceOnce(const char* why) {
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    int level = 40, tid = base::GetTid();
    base::IBaseLogInterface::GetLogInstance()->Write(
        level, tid, "[SOUNDSINK]no audio device (%s); sound is consumed without being heard", why);
}

}  // namespace

SoundSink::~SoundSink() { Close(); }

int SoundSink::init(int channels, int packetSamples, int sampleRate, int maxPackets, int, int) {
    Close();
    if (channels < 1 || channels > 8 || sampleRate < 8000 || sampleRate > 192000 || packetSamples < channels ||
        maxPackets < 1)
        return -1;
    channels_ = channels;
    sampleRate_ = sampleRate;
    packetFrames_ = packetSamples / channels;
    {
        std::lock_guard l(queueMu_);
        queue_ = std::make_unique<PacketQueue>(channels, maxPackets);
    }

    HoldSdlThreadData();
    std::unique_lock sdl(SdlMutex());
    sdlAudio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (sdlAudio_) {
        SDL_AudioSpec want{}, have{};
        want.freq = sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = static_cast<Uint16>(std::min(packetFrames_, 8192));
        want.callback = &SoundSink::Callback;
        want.userdata = this;
        // SDL converts to what the device takes; our callback always sees the asked format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device_ == 0) {
        const std::string why = SDL_GetError();
        sdl.unlock();
        LogNoDeviceOnce(why.c_str());
        quit_ = false;
        running_ = false;
        null_ = std::thread([this] { RunNull(); });
    }
    return 0;
}

void SoundSink::Close() {
    HoldSdlThreadData();
    std::unique_lock sdl(SdlMutex());
    if (device_) {
        SDL_CloseAudioDevice(device_);  // waits for a callback that runs
        device_ = 0;
    }
    if (sdlAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
    }
    sdl.unlock();
    if (null_.joinable()) {
        {
            std::lock_guard l(mu_);
            quit_ = true;
        }
        cv_.notify_all();
        null_.join();
    }
    std::lock_guard l(queueMu_);
    queue_.reset();
}

void SoundSink::play(std::shared_ptr<codec_interface::CAudioDecodeOutParam> packet) {
    if (queue_) queue_->Push(std::move(packet));
}

void SoundSink::start() {
    if (device_) {
        SDL_PauseAudioDevice(device_, 0);
    } else if (null_.joinable()) {
        std::lock_guard l(mu_);
        running_ = true;
        cv_.notify_all();
    }
}

void SoundSink::stop() {
    if (device_) {
        SDL_PauseAudioDevice(device_, 1);
    } else {
        std::lock_guard l(mu_);
        running_ = false;
    }
    if (queue_) queue_->Clear();
}

void SoundSink::Callback(void* self, Uint8* stream, int bytes) {
    auto* sink = static_cast<SoundSink*>(self);
    sink->queue_->Fill(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * sink->channels_));
}

void SoundSink::RunNull() {
    using Clock = std::chrono::steady_clock;
    std::vector<float> scratch(size_t(packetFrames_) * channels_);
    const auto period = std::chrono::microseconds(int64_t{packetFrames_} * 1'000'000 / sampleRate_);
    auto next = Clock::now();
    std::unique_lock l(mu_);
    while (!quit_) {
        if (!running_) {
            cv_.wait(l, [this] { return quit_ || running_; });
            next = Clock::now();
            continue;
        }
        if (cv_.wait_until(l, next, [this] { return quit_ || !running_; })) continue;
        l.unlock();
        queue_->Fill(scratch.data(), packetFrames_);
        l.lock();
        next += period;
    }
}

std::shared_ptr<IAudioPlayInterface> IAudioPlayInterface::CreateSoundsink() { return std::make_shared<SoundSink>(); }

}  // namespace soundsink
