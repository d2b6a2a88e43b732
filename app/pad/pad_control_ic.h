#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/store/config_manager.h"
#include "handset/handset.h"
#include "pad/pad_control.h"
#include "pad/video_frame_render.h"
#include "streaming/sw_display.h"

class IPhoneListener;

// The session of a phone served by the in-house SDK: a PadControl that keeps the state,
// window, tile, display, input worker and presets, and drives one IHandset phone in place
// of the outside streaming library. Each start that finds no phone creates and
// initialises one through the phone factory; each stop uninitialises and releases it. The
// session is also its displays' touch sink, so the view's touches come to it.
class PadControlIC : public PadControl, public SWTouchEvent {
public:
    using PhoneFactory = std::function<std::shared_ptr<handset::IHandset>()>;

    PadControlIC(std::shared_ptr<PadInfo> pad, PhoneFactory factory);
    ~PadControlIC() override;

    void onConnected() override {}
    void onScreenRotation(int rotation) override;

    void Start(bool keepFlags) override;
    void Stop(int newFlags) override;
    void SendKey(int action, int code, int virtualKey) override;
    void SendInputString(const std::string& text) override;
    void CopyToRemote(const std::string& text) override;
    // The phone's control channel carries at most 1 MB of text in one message.
    std::size_t PasteLimit() const override { return kPasteLimit; }
    static constexpr std::size_t kPasteLimit = 1048576;
    void SendTouch(int action, int count, const float* xs, const float* ys) override;
    int GetScreenRotation() override { return screenRotation_.load(); }
    void VolumeDown() override;
    void VolumeUp() override;
    void SetAudioEnabled(bool on) override;
    void SetShowSize(int unused, int width, int height) override;
    void SetDisplay(VideoFrameRender* display) override;
    void SendAccelerometer(float x, float y, float z) override;
    void SendGyro(float x, float y, float z) override;
    void SendGravity(float x, float y, float z) override;
    void SetHideKeyboard(bool hide) override;
    // 0 home, 1 back, 2 menu.
    void SendControlKey(int key);
    // Copies the preset row of the session's level; returns the level.
    int GetQualityPreset(VideoLevelPreset* row) const;
    void SetScreenRotation(int rotation) { screenRotation_.store(rotation); }

    // SWTouchEvent: touches in remote pixels from the display.
    void OnTouchEvent(int action, int count, int* xs, int* ys, float* pressures) override;

    // The phone's events, from the SDK's threads through the listener. The errors carry
    // the number of the phone they come from (see phoneRun_).
    void OnStatus(uint64_t phoneRun, int code, const char* text);
    void OnServerError(uint64_t phoneRun);
    void OnPlay();
    void OnScreen(int rotation);
    void OnCopy(const char* text);
    void OnVideoFrame(int width, int height, const char* pixels, int size, const handset::QvFrameTime* time = nullptr);
    // A picture not yet written out: true when the display wrote it into its own bitmap.
    bool OnVideoPicture(const handset::QvPicture& picture, const handset::QvFrameTime& time);
    void OnAvConf(int width, int height);
    void OnDelayReport(int ms) { OnDelay(ms); }

    // The SDK service's base address: config.ini's "apiBaseUrl", else the service's
    // server address (SERVER_URL).
    static std::string ApiBaseUrl(const ConfigManager& config);

protected:
    void Connect() override;
    void PushLevel() override;
    void PushPlayState() override;
    void HandleError(int code) override;
    bool IsOutage(int code) const override;

private:
    std::shared_ptr<handset::IHandset> phone() const { return phone_.load(); }
    // Runs the error policy on the misc thread, unless the phone that reported the error
    // has been let go by then.
    void PostPhoneError(uint64_t phoneRun, int code);

    const PhoneFactory factory_;
    std::shared_ptr<IPhoneListener> listener_;  // under the control lock
    // Numbers the listeners, one per phone from its start to its stop (control lock). A
    // phone that is let go can still report an error on its way out, such as the channel
    // closing after the error that stopped it; queued behind the restart, that error would
    // stop the new phone and start yet another, or start a preview that was stopped.
    uint64_t phoneRun_ = 0;
    std::atomic<std::shared_ptr<handset::IHandset>> phone_;
    std::atomic<bool> neverStarted_{true};
    std::atomic<bool> reportedMissingKeys_{false};  // the one log line of a phone that cannot connect
    std::atomic<int> firstPlay_{0};
    std::atomic<int> screenRotation_{0};
    VideoFrameRender* touchDisplay_ = nullptr;  // the display whose touch sink we are; control lock
    std::shared_ptr<DisplayLink> touchLink_;    // touchDisplay_ while it lives; control lock
    // Stops being touchDisplay_'s touch sink, if that display still lives; control lock.
    void LeaveTouchDisplay();
};

// The session's IQVPhoneNotic: passes the phone's events to the session while it lives.
class IPhoneListener : public handset::IQVPhoneNotic {
public:
    IPhoneListener(std::weak_ptr<PadControlIC> session, uint64_t phoneRun)
        : session_(std::move(session)), phoneRun_(phoneRun) {}

    void OnStatusNotic(int code, const char* msg) override;
    void OnServerErrorNotic(int code, const char* msg, void* data) override;
    void OnPlayNotic(int audioResult, int videoResult, int sampleRate, int channels, int width, int height, int bitrate,
                     int fps, int rotation) override;
    void OnScreenNotic(int width, int height, int bitrate, int fps, int rotation) override;
    void OnCopyNotic(const char* text) override;
    void OnVideoFrameNotic(int width, int height, const char* data, int size) override;
    void OnTimedVideoFrameNotic(int width, int height, const char* data, int size,
                                const handset::QvFrameTime& time) override;
    bool OnTimedVideoPictureNotic(const handset::QvPicture& picture, const handset::QvFrameTime& time) override;
    void OnAvConfResNotic(int code, const char* msg, int fps, int bitrate, int width, int height) override;
    void OnDelayNotic(int delayMs) override;

private:
    const std::weak_ptr<PadControlIC> session_;
    const uint64_t phoneRun_;
};
