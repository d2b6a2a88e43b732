#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "handset/handset.h"

// An IHandset that records the calls it gets, in order, and keeps what Init was given.
class FakePhone : public handset::IHandset {
public:
    int Init(std::shared_ptr<handset::IQVPhoneNotic> notic, const handset::QvDataParam* data,
             const handset::QvVideoParam* video, const handset::QvSysParam* sys,
             const handset::QVOutParam* out) override {
        Record("Init");
        listener = std::move(notic);
        if (data) this->data = *data;
        if (video) this->video = *video;
        if (sys) this->sys = *sys;
        if (out) this->out = *out;
        return initResult;
    }
    void Uninit() override {
        Record("Uninit");
        listener.reset();
    }
    int Start() override { return Record("Start"); }
    int StartShow(const void*, const handset::RECT*, int) override { return Record("StartShow"); }
    int StartOut() override { return Record("StartOut"); }
    int SetShowSize(int w, int h) override { return Record("SetShowSize " + Join({w, h})); }
    int SetVideoCapture(std::shared_ptr<capture::ICaptureSource>, const capture::CameraEncodeParam*) override {
        return Record("SetVideoCapture");
    }
    int SetAudioCapture(std::shared_ptr<capture::ICaptureSource>) override { return Record("SetAudioCapture"); }
    int SendTouch(int action, int* xs, int* ys, int count) override {
        std::vector<int> v{action};
        for (int n = 0; n < count; ++n) v.insert(v.end(), {xs[n], ys[n]});
        return Record("SendTouch " + Join(v));
    }
    int SendRawTouch(int, int*, int*, int) override { return Record("SendRawTouch"); }
    void MapTouchPoints(int, int*, int*, int*) override {}
    int SendKey(bool down, int vk) override { return Record("SendKey " + Join({down ? 1 : 0, vk})); }
    int SendImeInput(unsigned, uintptr_t, intptr_t, char*, unsigned) override { return Record("SendImeInput"); }
    int SendControlKey(int key) override { return Record("SendControlKey " + std::to_string(key)); }
    int SendVolume(bool up) override { return Record(up ? "SendVolume up" : "SendVolume down"); }
    int SendLocation(float, float, float, float, float, float, float, float) override { return Record("SendLocation"); }
    int SendSensor(int type, float x, float, float) override {
        return Record("SendSensor " + Join({type, static_cast<int>(x)}));
    }
    int SendMsgTrans(const char*, const char*) override { return Record("SendMsgTrans"); }
    int SendCopyString(const char* text) override { return Record(std::string("SendCopyString ") + text); }
    int SendInputString(const char* text) override { return Record(std::string("SendInputString ") + text); }
    int SendPlayControl(bool play, bool audio) override {
        return Record("SendPlayControl " + Join({play ? 1 : 0, audio ? 1 : 0}));
    }
    int SetVideoParam(int fps, int bitrate, int w, int h) override {
        return Record("SetVideoParam " + Join({fps, bitrate, w, h}));
    }
    int SetRotation(int r) override { return Record("SetRotation " + std::to_string(r)); }
    int SetInputMode(int mode) override { return Record("SetInputMode " + std::to_string(mode)); }
    int ChangeIsp(int code) override { return Record("ChangeIsp " + std::to_string(code)); }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    void ClearCalls() {
        std::lock_guard lock(mutex);
        calls.clear();
    }

    int initResult = 0;
    std::shared_ptr<handset::IQVPhoneNotic> listener;
    handset::QvDataParam data;
    handset::QvVideoParam video{};
    handset::QvSysParam sys;
    handset::QVOutParam out;

private:
    static std::string Join(std::initializer_list<int> values) { return Join(std::vector<int>(values)); }
    static std::string Join(const std::vector<int>& values) {
        std::string s;
        for (int v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
        return s;
    }
    int Record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        return 0;
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};
