#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec/codec_interface.h"
#include "corelink/corelink.h"
#include "handset/handset.h"
#include "sinks/framesink.h"
#include "sinks/soundsink.h"
#include "testsupport/journal.h"

// Stand-ins for what the phone object builds on. Each writes what it is asked into one
// shared journal, so a test can check order across them.
namespace handset_test {

using Journal = testsupport::Journal;

// The program's side: every callback as one journal line.
class RecordingNotic : public handset::IQVPhoneNotic {
public:
    explicit RecordingNotic(Journal& journal) : journal_(journal) {}

    // Runs inside OnVideoFrameNotic, after the line is written.
    std::function<void()> onVideoFrame;
    // Set: OnTimedVideoPictureNotic writes a line and answers with it (whether the program took
    // the picture); unset, the default answer.
    std::function<bool(const handset::QvPicture&)> takePicture;

    void OnStatusNotic(int code, const char* msg) override {
        journal_.Add("Status " + std::to_string(code) + " " + msg);
    }
    void OnServerErrorNotic(int code, const char* msg, void* data) override {
        journal_.Add("ServerError " + std::to_string(code) + " " + msg + (data ? " data" : ""));
    }
    void OnPlayNotic(int audioResult, int videoResult, int sampleRate, int channels, int width, int height, int bitrate,
                     int fps, int rotation) override {
        journal_.Add("Play " +
                     Join({audioResult, videoResult, sampleRate, channels, width, height, bitrate, fps, rotation}));
    }
    void OnScreenNotic(int width, int height, int bitrate, int fps, int rotation) override {
        journal_.Add("Screen " + Join({width, height, bitrate, fps, rotation}));
    }
    void OnCursorNotic(bool show) override { journal_.Add("Cursor " + std::to_string(show)); }
    void OnCopyNotic(const char* text) override { journal_.Add(std::string("Copy ") + text); }
    void OnVideoFrameNotic(int width, int height, const char* data, int size) override {
        // The fake decoder writes the packet's number into every luma byte.
        journal_.Add("Frame " + Join({width, height, size, static_cast<uint8_t>(data[0])}));
        if (onVideoFrame) onVideoFrame();
    }
    bool OnTimedVideoPictureNotic(const handset::QvPicture& picture, const handset::QvFrameTime& time) override {
        if (!takePicture) return IQVPhoneNotic::OnTimedVideoPictureNotic(picture, time);
        journal_.Add("Picture " + Join({picture.Width(), picture.Height()}));
        return takePicture(picture);
    }
    void OnAudioFrameNotic(int format, int sampleRate, int channels, const char*, int size) override {
        journal_.Add("Audio " + Join({format, sampleRate, channels, size}));
    }
    void OnAvConfResNotic(int code, const char*, int fps, int bitrate, int width, int height) override {
        journal_.Add("AvConf " + Join({code, fps, bitrate, width, height}));
    }
    void OnVideoSizeNotic(int width, int height) override { journal_.Add("VideoSize " + Join({width, height})); }
    void OnMicNotic(bool open, int sampleRate) override { journal_.Add("Mic " + Join({open, sampleRate})); }
    void OnIspListNotic(const handset::QvIspInfo* list, unsigned count) override {
        std::string line = "Isp " + std::to_string(count);
        for (unsigned i = 0; i < count; ++i) line += " " + std::to_string(list[i].ispCode) + ":" + list[i].label;
        journal_.Add(line);
    }

    static std::string Join(std::initializer_list<int> values) {
        std::string out;
        for (int v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }

private:
    Journal& journal_;
};

class FakeCorelink final : public corelink::IQVInternalCorelink {
public:
    explicit FakeCorelink(Journal& journal) : journal_(journal) {}

    int initResult = 0;
    std::shared_ptr<corelink::ICorelinkNotic> notic;
    // Sends whose journal line starts with the prefix answer -1 (the line is still written).
    void Fail(std::string prefix) {
        std::lock_guard lock(mu_);
        failing_ = std::move(prefix);
    }
    // What the capture path sent, byte for byte.
    std::vector<std::string> cameraHeads, cameraData, micData;

    template <typename Fn>
    auto Sent(Fn fn) {
        std::lock_guard lock(mu_);
        return fn();
    }

    int Init(const char* userId, const char* accessKey, const char* accessSecretKey, const char* instanceNo,
             int reserved, std::shared_ptr<corelink::ICorelinkNotic> n, const corelink::QvVideoParam* video,
             const corelink::QvDataSystemParam* system, int inputMode, const char* apiUrl) override {
        journal_.Add(
            std::string("corelink Init ") + userId + " " + accessKey + " " + accessSecretKey + " " + instanceNo + " " +
            std::to_string(reserved) + " mode " + std::to_string(inputMode) + " " + apiUrl + " video " +
            RecordingNotic::Join({video->format, video->width, video->height, video->fps, video->bitrate}) + " sys " +
            RecordingNotic::Join({system->reconnect, system->wsConnectTimeoutMs, system->reconnectIntervalMs,
                                  system->secure, system->httpConnectTimeoutMs, system->httpTimeoutMs}));
        if (initResult == 0) notic = std::move(n);
        return initResult;
    }
    int UnInit() override {
        journal_.Add("corelink UnInit");
        notic.reset();
        return 0;
    }
    int GetPhoneConnect() override { return Log("corelink GetPhoneConnect"); }
    int SendInTouchReq(int action, int* xs, int* ys, int count) override {
        std::string line = "corelink Touch " + std::to_string(action);
        for (int i = 0; i < count; ++i) line += " " + std::to_string(xs[i]) + "," + std::to_string(ys[i]);
        return Log(line);
    }
    int SendInKeyReq(bool down, uint8_t key) override {
        return Log("corelink Key " + std::to_string(down) + " " + std::to_string(key));
    }
    int SendInLocationReq(float v1, float v2, float v3, float v4, float v5, float v6, float v7, float v8) override {
        return Log("corelink Location " + Floats({v1, v2, v3, v4, v5, v6, v7, v8}));
    }
    int SendInSensorReq(int type, float x, float y, float z) override {
        return Log("corelink Sensor " + std::to_string(type) + " " + Floats({x, y, z}));
    }
    int SendMsgTransReq(const char* service, const char* msg) override {
        return Log(std::string("corelink MsgTrans ") + service + " " + msg);
    }
    int SendCopyStringReq(const char* text) override { return Log(std::string("corelink Copy ") + text); }
    int SendInputStringReq(const char* text) override { return Log(std::string("corelink Input ") + text); }
    int SendPlayControlReq(bool video, bool audio) override {
        return Log("corelink PlayControl " + std::to_string(video) + " " + std::to_string(audio));
    }
    int SendSetVideoParamReq(int fps, int bitrate, int width, int height) override {
        return Log("corelink VideoParam " + RecordingNotic::Join({fps, bitrate, width, height}));
    }
    int SendInMicParamReq(int format, int rate, int channels) override {
        return Log("corelink MicParam " + RecordingNotic::Join({format, rate, channels}));
    }
    int SendInMicDataReq(const char* data, size_t length) override {
        {
            std::lock_guard lock(mu_);
            micData.emplace_back(data, length);
        }
        return Log("corelink MicData " + std::to_string(length));
    }
    int SendInCameraParamReq(int format, int width, int height, const char* head, int length) override {
        {
            std::lock_guard lock(mu_);
            cameraHeads.emplace_back(head, size_t(length));
        }
        return Log("corelink CameraParam " + RecordingNotic::Join({format, width, height}));
    }
    int SendInCameraDataReq(const char* data, size_t length) override {
        {
            std::lock_guard lock(mu_);
            cameraData.emplace_back(data, length);
        }
        return Log("corelink CameraData");
    }
    int SendSetRotationReq(int value1, int value2) override {
        return Log("corelink Rotation " + RecordingNotic::Join({value1, value2}));
    }
    int SendInputModeReq(int mode) override { return Log("corelink InputMode " + std::to_string(mode)); }
    int ChangeIsp(int ispCode) override { return Log("corelink ChangeIsp " + std::to_string(ispCode)); }
    int ReportStat(bool ok, int collectType, int errorCode, const char*, const char*) override {
        return Log("corelink ReportStat " + RecordingNotic::Join({ok, collectType, errorCode}));
    }
    int SetSdkVersion(const char* version) override { return Log(std::string("corelink SdkVersion ") + version); }

private:
    int Log(const std::string& line) {
        journal_.Add(line);
        std::lock_guard lock(mu_);
        return !failing_.empty() && line.rfind(failing_, 0) == 0 ? -1 : 0;
    }
    static std::string Floats(std::initializer_list<float> values) {
        std::string out;
        for (float v : values) {
            char text[32];
            std::snprintf(text, sizeof(text), "%g", v);
            out += (out.empty() ? "" : " ") + std::string(text);
        }
        return out;
    }
    std::mutex mu_;
    std::string failing_;
    Journal& journal_;
};

// What the fake codecs, outputs and their factory are told to do, and what they saw.
struct MediaLab {
    explicit MediaLab(Journal& j) : journal(j) {}
    Journal& journal;
    std::atomic<bool> videoInitFails{false};
    std::atomic<bool> audioInitFails{false};
    std::atomic<bool> hardwarePictures{false};  // the hardware decoder gives hardware pictures
    std::atomic<bool> pictureStartFails{false};
    std::atomic<bool> soundInitFails{false};
    std::atomic<int> probeRuns{0};
    // Runs inside every video decode, before the picture is made (e.g. to stall it).
    std::function<void()> onVideoDecode;
    // Runs inside every stop of a sound output (e.g. an audio device slow to let go).
    std::function<void()> onSoundStop;
};

// A video decoder that makes an I420 picture per packet without decoding: its size is the
// one the last sequence parameter set announced (or the output size), every luma byte the
// packet's last byte.
// The phone object only decodes: the fakes refuse the encoding side.
class FakeDecoder : public codec_interface::ICodecInterface {
public:
    using codec_interface::ICodecInterface::init;
    int init(int, const codec_interface::CVideoEncodeParam*) override { return -1; }
    int encode(const uint8_t*, int, codec_interface::CEncodeOutParam*) override { return -1; }
};

class FakeVideoCodec final : public FakeDecoder {
public:
    FakeVideoCodec(MediaLab& lab, int type) : lab_(lab), type_(type) {}

    int init(int codecType, const codec_interface::CVideoCodecParam* param) override {
        lab_.journal.Add("codec init " + RecordingNotic::Join({codecType, param->pixelFormat, param->width,
                                                               param->height, param->lowDelay}));
        lab_.journal.Add("codec slice threads " + std::to_string(param->sliceThreads));
        if (lab_.videoInitFails) return -1;
        param_ = *param;
        return 0;
    }
    int init(int, const codec_interface::CAudioCodecParam*) override { return -1; }
    void uninit() override { lab_.journal.Add("codec uninit " + std::to_string(type_)); }
    int decode(const uint8_t* data, int length, codec_interface::CVideoDecodeOutParam* out) override;
    int decode(const uint8_t*, int, codec_interface::CAudioDecodeOutParam*) override { return -1; }
    int setOutputSize(const codec_interface::CVideoSize* size) override {
        lab_.journal.Add("codec size " + RecordingNotic::Join({size->width, size->height}));
        param_.width = size->width;
        param_.height = size->height;
        return 0;
    }

private:
    MediaLab& lab_;
    int type_;
    codec_interface::CVideoCodecParam param_;
    int streamWidth_ = 0, streamHeight_ = 0;
    std::vector<uint8_t> planes_;
};

// A sound decoder that turns each packet into 20 ms of float silence.
class FakeAudioCodec final : public FakeDecoder {
public:
    explicit FakeAudioCodec(MediaLab& lab) : lab_(lab) {}
    int init(int, const codec_interface::CVideoCodecParam*) override { return -1; }
    int init(int codecType, const codec_interface::CAudioCodecParam* p) override {
        lab_.journal.Add("audio init " + RecordingNotic::Join({codecType, p->inSampleRate, p->outSampleRate,
                                                               p->inChannels, p->outChannels, p->bitsPerSample,
                                                               p->bitrate, p->inSampleFormat, p->outSampleFormat}));
        if (lab_.audioInitFails) return -1;
        param_ = *p;
        return 0;
    }
    void uninit() override { lab_.journal.Add("audio uninit"); }
    int decode(const uint8_t*, int, codec_interface::CVideoDecodeOutParam*) override { return -1; }
    int decode(const uint8_t* data, int length, codec_interface::CAudioDecodeOutParam* out) override {
        if (data == nullptr || length <= 0) return -1;
        out->samples.assign(size_t(param_.outSampleRate / 50 * param_.outChannels) * sizeof(float), 0);
        out->count = 1;
        out->blocks[0] = {out->samples.data(), int(out->samples.size())};
        out->sampleRate = param_.outSampleRate;
        out->channels = param_.outChannels;
        return 1;
    }
    int setOutputSize(const codec_interface::CVideoSize*) override { return -1; }

private:
    MediaLab& lab_;
    codec_interface::CAudioCodecParam param_;
};

class FakePictureOutput final : public framesink::IVideoPlayInterface {
public:
    explicit FakePictureOutput(MediaLab& lab) : lab_(lab) {}
    int start(int pixelFormat, const void*, int width, int height) override {
        lab_.journal.Add("picture start " + RecordingNotic::Join({pixelFormat, width, height}));
        return lab_.pictureStartFails ? -1 : 0;
    }
    void uninit() override { lab_.journal.Add("picture uninit"); }
    int draw(uint8_t* const data[4], const int[4], int planes, const framesink::RECT* rect, int rotation) override {
        lab_.journal.Add("draw " + RecordingNotic::Join({data[0][0], planes, rect->left, rect->top, rect->right,
                                                         rect->bottom, rotation}));
        return 0;
    }

private:
    MediaLab& lab_;
};

class FakeSoundOutput final : public soundsink::IAudioPlayInterface {
public:
    explicit FakeSoundOutput(MediaLab& lab) : lab_(lab) {}
    int init(int channels, int packetSamples, int sampleRate, int maxPackets, int r1, int r2) override {
        lab_.journal.Add("sound init " +
                         RecordingNotic::Join({channels, packetSamples, sampleRate, maxPackets, r1, r2}));
        return lab_.soundInitFails ? -1 : 0;
    }
    void play(std::shared_ptr<codec_interface::CAudioDecodeOutParam> p) override {
        lab_.journal.Add("sound play " + std::to_string(p->blocks[0].size));
    }
    void start() override { lab_.journal.Add("sound start"); }
    void stop() override {
        if (lab_.onSoundStop) lab_.onSoundStop();
        lab_.journal.Add("sound stop");
    }

private:
    MediaLab& lab_;
};

// Packets the fake decoder understands: a key picture carries a real sequence parameter
// set of the size (so the phone's size test reads it), every picture ends with its number.
std::string KeyPacket(int width, int height, uint8_t number);
std::string OtherPacket(uint8_t number);

}  // namespace handset_test
