#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_interface.h"
#include "codec/codec_interface.h"
#include "corelink/corelink.h"
#include "handset/handset.h"
#include "hardware_probe.h"
#include "media_queue.h"
#include "os/committed_text.h"
#include "sinks/framesink.h"
#include "sinks/soundsink.h"

namespace handset {

// What a phone object builds on. The process's phones use the platform's libraries;
// tests put stand-ins in their place.
struct PhoneBackends {
    std::function<std::shared_ptr<corelink::IQVInternalCorelink>()> corelink;
    CodecFactory codecs;
    std::function<std::shared_ptr<framesink::IVideoPlayInterface>()> pictureOutput;
    std::function<std::shared_ptr<soundsink::IAudioPlayInterface>()> soundOutput;
    HardwareDecodeProbe* probe = nullptr;
    size_t queueCapBytes = MediaQueue::kDefaultCapBytes;
    // The desktop's answers for keys and input-method text; null: Control up, no text.
    std::shared_ptr<os::InputSeam> input;
    // The clock of the sound output's retries; null: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // How long a parked phone keeps its video decoder, picture output and picture buffer: a
    // short pause goes on with them, a long one gives them back (several hundred KB a preview).
    std::chrono::milliseconds parkedVideoKept{std::chrono::seconds(10)};

    static PhoneBackends Platform();
};

// The process's desktop seam that new phones take (IHandset::SetInputSeam); replace, when
// given, is stored first.
std::shared_ptr<os::InputSeam> ProcessInputSeam(std::optional<std::shared_ptr<os::InputSeam>> replace = std::nullopt);

// The sound stream's parameters, from the play answer.
struct QvAudioParam {
    int format = 1;
    int sampleRate = 48000;
    int channels = 2;
};

// The output record as the phone keeps it: audioOff changes while media flow.
struct OutSettings {
    explicit OutSettings(const QVOutParam& p)
        : showMode(p.showMode),
          decodeMode(p.decodeMode),
          outPixelFormat(p.outPixelFormat),
          playAudio(p.playAudio),
          audioPlayArg1(p.audioPlayArg1),
          audioPlayArg2(p.audioPlayArg2),
          audioOff(p.audioOff) {}
    bool showMode;
    int decodeMode;
    int outPixelFormat;
    bool playAudio;
    uint16_t audioPlayArg1;
    uint16_t audioPlayArg2;
    std::atomic<bool> audioOff;
};

// One cloud phone: checks and copies the program's records, drives one corelink session,
// turns its events into the program's callbacks, and decodes and outputs the media on a
// decode thread of its own.
class CQVPhoneControl final : public IHandset,
                              public corelink::ICorelinkNotic,
                              public capture::ICaptureNotify,
                              public std::enable_shared_from_this<CQVPhoneControl> {
public:
    enum State : int { kIdle = 0, kInitialising = 1, kReady = 2, kStopping = 3 };

    explicit CQVPhoneControl(PhoneBackends backends);
    ~CQVPhoneControl() override;

    // ---- IHandset ----
    int Init(std::shared_ptr<IQVPhoneNotic> notic, const QvDataParam* data, const QvVideoParam* video,
             const QvSysParam* sys, const QVOutParam* out) override;
    void Uninit() override;
    int Start() override;
    int StartShow(const void* window, const RECT* viewRect, int rotation) override;
    int StartOut() override;
    int SetShowSize(int width, int height) override;
    int SetVideoCapture(std::shared_ptr<capture::ICaptureSource> source,
                        const capture::CameraEncodeParam* params) override;
    int SetAudioCapture(std::shared_ptr<capture::ICaptureSource> source) override;
    int SendTouch(int action, int* xs, int* ys, int count) override;
    int SendRawTouch(int action, int* xs, int* ys, int count) override;
    void MapTouchPoints(int action, int* xs, int* ys, int* count) override;
    int SendKey(bool down, int virtualKey) override;
    int SendImeInput(unsigned message, uintptr_t wParam, intptr_t lParam, char* echo, unsigned echoSize) override;
    int SendControlKey(int key) override;
    int SendVolume(bool up) override;
    int SendLocation(float value1, float value2, float value3, float value4, float value5, float value6, float value7,
                     float value8) override;
    int SendSensor(int type, float x, float y, float z) override;
    int SendMsgTrans(const char* service, const char* msg) override;
    int SendCopyString(const char* text) override;
    int SendInputString(const char* text) override;
    int SendPlayControl(bool play, bool audio) override;
    int SetVideoParam(int fps, int bitrate, int width, int height) override;
    int SetRotation(int rotation) override;
    int SetInputMode(int mode) override;
    int ChangeIsp(int ispCode) override;

    // ---- corelink::ICorelinkNotic ----
    void OnStatusNotic(int code, const char* msg) override;
    void OnServerErrorNotic(int code, const char* msg) override;
    void OnPlayResNotic(int code, const char* msg, int videoCodec, int bitrate, int fps, int width, int height,
                        int audioCodec, int sampleRate, int channels) override;
    void OnVideoNotic(int64_t first, int64_t second, const char* data, int length) override;
    void OnAudioNotic(const char* data, int length) override;
    void OnMsgTransResNotic(int code, const char* service, const char* msg) override;
    void OnMsgTransReqNotic(const char* service, const char* msg) override;
    void OnSensorNotic(int type, bool on) override;
    void OnCopyNotic(const char* text) override;
    void OnCursorNotic(bool show) override;
    void OnScreenNotic(int rotation, int fps, int bitrate, int width, int height) override;
    void OnAvPlayResNotic(int code, const char* msg) override;
    void OnAvConfResNotic(int code, const char* msg, int fps, int bitrate, int width, int height) override;
    void OnMicNotic(bool on, int sampleRate) override;
    void OnCameraNotic(int type, bool on, int width, int height) override;
    void OnSetRotationResNotic(int code) override;
    void OnIspListNotic(const corelink::QvIspInfo* list, int count) override;
    void OnDelayNotic(int delayMs) override;

    // ---- capture::ICaptureNotify (phone_capture.cpp) ----
    void OnCaptureData(std::shared_ptr<capture::ICaptureSource> source, const uint8_t* data, int size) override;

    // For tests: what waits for the decode thread.
    const MediaQueue& queue() const { return queue_; }
    int state() const { return state_.load(); }
    bool playing() const { return playing_.load(); }
    int inputMode() const { return inputMode_.load(); }
    bool decodeThreadRunning() {
        std::lock_guard lock(threadMu_);
        return decodeThread_.joinable() && decodeStarted_.load() && !decodePending_.load();
    }
    std::vector<int> heldKeys() const;
    // The library's own picture buffer; read once the decode thread is parked or stopped.
    size_t pictureBufferBytes() const { return frameBuffer_.capacity(); }

private:
    // Init's record checks and copies; false on a refused record (logged).
    bool CheckParam(const std::shared_ptr<IQVPhoneNotic>& notic, const QvDataParam* data, const QvVideoParam* video,
                    const QvSysParam* sys, const QVOutParam* out);
    // StartShow/StartOut: the decode thread, with its decoders, starts with the first media
    // packet (at once when one waits), so a session paused before any picture came holds none.
    int StartDecodeThread(const char* name);
    // The network thread's side: starts a thread asked for and not yet started.
    void StartPendingDecode();

    // Copies taken under their locks, so callbacks and the decode thread never hold one
    // while they call out.
    std::shared_ptr<IQVPhoneNotic> Notic() const;
    std::shared_ptr<corelink::IQVInternalCorelink> Corelink() const;
    std::shared_ptr<OutSettings> Out() const;
    std::optional<QvVideoParam> Video() const;
    std::optional<QvAudioParam> Audio() const;
    // Calls fn with the program's callback interface when it gave one.
    template <typename Fn>
    void Notify(Fn fn) const {
        if (auto notic = Notic()) fn(*notic);
    }
    // A media status code to the program and to the session's statistics.
    void RaiseStatus(int code);

    // ---- input (phone_input.cpp) ----
    // The touch's points as the phone takes them (view rectangle, video size, rotation), or
    // nothing kept; false when the touch cannot be mapped (no records, a degenerate
    // rectangle or video size).
    bool MapPoints(int action, const int* xs, const int* ys, int count, std::vector<int>* outX,
                   std::vector<int>* outY) const;
    // Sends a touch in the caller's arrays (showMode 0 and raw touches).
    int SendTouchAsGiven(const std::shared_ptr<corelink::IQVInternalCorelink>& corelink, int action, int* xs, int* ys,
                         int count);
    int SendKeyPair(uint8_t code);
    int SendImeChar(uintptr_t wParam, char* echo, unsigned echoSize);
    int SendImeComposition(char* echo, unsigned echoSize);
    // Key ups for every held key; the set is empty afterwards.
    void ReleaseHeldKeys(const std::shared_ptr<corelink::IQVInternalCorelink>& corelink);

    // ---- capture (phone_capture.cpp) ----
    void OnCameraFrame(const std::shared_ptr<capture::ICaptureSource>& source, const capture::CaptureFrameDesc& desc,
                       const uint8_t* data, int size);
    void OnMicFrame(const std::shared_ptr<capture::ICaptureSource>& source, const capture::CaptureFrameDesc& desc,
                    const uint8_t* data, int size);
    // The picture of a compressed camera frame in I420, empty when it cannot be had.
    std::vector<uint8_t> DecodeCameraFrame(const capture::CaptureFrameDesc& desc, const uint8_t* data, int size);
    // The camera encoder of this opening, made at its first frame; null drops the frame.
    std::shared_ptr<codec_interface::ICodecInterface> CameraEncoder(const capture::CaptureFrameDesc& desc);
    std::shared_ptr<codec_interface::ICodecInterface> MicEncoder(const capture::CaptureFrameDesc& desc);
    // Sends the camera head from the packet when it is still due; false drops the frame.
    bool SendCameraHead(const std::shared_ptr<codec_interface::ICodecInterface>& encoder,
                        const codec_interface::CEncodeOutParam::Packet& packet);
    bool SendMicHead(const capture::CaptureFrameDesc& desc);
    std::shared_ptr<capture::ICaptureNotify> CaptureNotify() { return shared_from_this(); }

    // ---- decode thread (decode_thread.cpp) ----
    void DecodeThread(std::shared_ptr<OutSettings> out);
    // After the last run parked: its decoders and outputs go (Uninit, the thread joined).
    void ReleaseParked();
    // Parked since the park it names: the video decoder and the picture output go.
    void ReleaseParkedVideo(uint64_t park);
    bool InitVideoDecode(const OutSettings& out);
    void InitAudioDecode();
    void ReleaseSoundDecoder();
    bool StartVideoPlay(const OutSettings& out);
    void InitAudioPlay(const OutSettings& out);
    void StopSoundOutput();
    // The new size when the key picture announces another one than the video record's;
    // the record then holds the new size.
    std::optional<codec_interface::CVideoSize> TestSizeChange(const Buff& buff);
    void DecodeBatch(std::vector<std::shared_ptr<Buff>>& batch, const OutSettings& out);
    void DecodeVideo(const Buff& buff, const OutSettings& out);
    void DecodeSound(const Buff& buff, const OutSettings& out);

    const PhoneBackends backends_;

    std::atomic<int> state_{kIdle};
    std::atomic<bool> playing_{false};

    mutable std::mutex corelinkMu_;
    std::shared_ptr<corelink::IQVInternalCorelink> corelink_;

    // The records' copies. data, sys, out and audio under recordsMu_; video under videoMu_.
    mutable std::mutex recordsMu_;
    std::optional<QvDataParam> dataParam_;
    QvSysParam sysParam_;
    std::shared_ptr<OutSettings> outParam_;
    std::optional<QvAudioParam> audioParam_;
    std::shared_ptr<IQVPhoneNotic> notic_;
    mutable std::mutex videoMu_;
    std::optional<QvVideoParam> videoParam_;

    std::atomic<const void*> window_{nullptr};
    mutable std::mutex showMu_;
    framesink::RECT viewRect_;
    int rotation_ = 0;
    std::mutex showSizeMu_;
    codec_interface::CVideoSize showSize_;
    // Set by SetShowSize; the decode thread, which alone uses the decoder, applies it.
    std::atomic<bool> showSizeChanged_{false};

    std::atomic<int> phoneRotation_{0};
    std::atomic<bool> lastPlay_{true};
    std::atomic<int> inputMode_{1};
    std::atomic<bool> cursorShown_{false};
    std::atomic<bool> touchDown_{false};
    mutable std::mutex heldMu_;
    std::set<int> heldKeys_;  // virtual keys sent down and not yet up

    // Capture, under captureMu_.
    std::mutex captureMu_;
    std::shared_ptr<capture::ICaptureSource> cameraSource_;
    std::shared_ptr<capture::ICaptureSource> micSource_;
    capture::CameraEncodeParam cameraEncodeParams_;
    bool cameraOpen_ = false;
    int cameraWidth_ = 0;
    int cameraHeight_ = 0;
    int cameraType_ = 0;
    bool micOpen_ = false;
    int micRate_ = 0;
    bool cameraHeadSent_ = false;
    bool micHeadSent_ = false;
    std::shared_ptr<codec_interface::ICodecInterface> cameraEncoder_;
    std::shared_ptr<codec_interface::ICodecInterface> cameraDecoder_;
    std::shared_ptr<codec_interface::ICodecInterface> micEncoder_;
    std::mutex micScratchMu_;
    std::vector<char> micScratch_;

    // The decode thread.
    std::mutex threadMu_;  // the handle, between StartShow/StartOut and Uninit
    std::thread decodeThread_;
    std::atomic<bool> decodeStarted_{false};
    // Asked for by StartShow/StartOut, waiting for the first packet (set under threadMu_).
    std::atomic<bool> decodePending_{false};
    // The last run parked (paused, nothing queued): the decoders and outputs are kept for the
    // next run, the video decoder and picture output until ReleaseParkedVideo. Touched by one
    // run at a time, and by Uninit and ReleaseParkedVideo once the thread is joined.
    bool parked_ = false;
    uint64_t parks_ = 0;  // parks so far, with parked_
    std::atomic<int32_t> decodeTid_{0};
    std::atomic<bool> stop_{false};
    MediaQueue queue_;
    // Used by the decode thread only.
    std::shared_ptr<codec_interface::ICodecInterface> videoDecoder_;
    std::shared_ptr<codec_interface::ICodecInterface> audioDecoder_;
    // The sound decoder is made with the first sound someone takes (most previews play none),
    // and tried once a run: a failure is raised once, not for every packet.
    bool audioDecodeTried_ = false;
    std::shared_ptr<framesink::IVideoPlayInterface> pictureOutput_;
    std::shared_ptr<soundsink::IAudioPlayInterface> soundOutput_;
    // A run whose video decoder is new after a park: pictures wait for a key picture.
    bool awaitKey_ = false;
    // A sound output that failed to start is tried again only after a growing pause, and its
    // failure is raised once until it starts (each raise is one statistics request).
    bool soundOutputFailed_ = false;
    std::chrono::milliseconds soundRetryPause_{0};
    std::chrono::steady_clock::time_point soundRetryAt_{};
    // The pictures the program leaves to the library; given back once it takes them itself.
    std::vector<uint8_t> frameBuffer_;
};

}  // namespace handset
