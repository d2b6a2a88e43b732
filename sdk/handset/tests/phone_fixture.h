#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "phone_control.h"
#include "phone_fakes.h"

namespace handset_test {

// One phone object over a fake session, fake codecs and fake outputs, with a probe of its
// own (the process's probe answers once for good).
class PhoneTest : public ::testing::Test {
protected:
    PhoneTest() : lab(journal), probe([this](int type) { return MakeCodec(type); }) {
        // The decode thread's start and stop are traces.
        base::IBaseLogInterface::GetLogInstance()->SetLogLevel(0);
    }
    ~PhoneTest() override { base::IBaseLogInterface::GetLogInstance()->SetLogLevel(20); }

    void SetUp() override { phone = MakePhone(); }

    void TearDown() override {
        if (phone) phone->Uninit();
    }

    std::shared_ptr<handset::CQVPhoneControl> MakePhone(size_t queueCap = handset::MediaQueue::kDefaultCapBytes) {
        handset::PhoneBackends b;
        b.corelink = [this] {
            auto c = std::make_shared<FakeCorelink>(journal);
            c->initResult = nextCorelinkInit;
            std::lock_guard lock(corelinksMu);
            corelinks.push_back(c);
            return c;
        };
        b.codecs = [this](int type) { return MakeCodec(type); };
        b.pictureOutput = [this] { return std::make_shared<FakePictureOutput>(lab); };
        b.soundOutput = [this] { return std::make_shared<FakeSoundOutput>(lab); };
        b.probe = &probe;
        b.queueCapBytes = queueCap;
        b.input = seam;
        b.clock = clock;
        b.parkedVideoKept = parkedVideoKept;
        return std::make_shared<handset::CQVPhoneControl>(b);
    }

    std::shared_ptr<codec_interface::ICodecInterface> MakeCodec(int type) {
        journal.Add("codec create " + std::to_string(type));
        if (realCodecs) return codec_interface::ICodecInterface::Create(type);
        if (type == codec_interface::kCodecAudioDecoder) return std::make_shared<FakeAudioCodec>(lab);
        return std::make_shared<FakeVideoCodec>(lab, type);
    }

    // The records the program passes, pictures handed over in I420 so the fake's luma shows.
    static handset::QvDataParam Data() {
        handset::QvDataParam d;
        std::strcpy(d.apiUrl, "http://127.0.0.1:1");
        std::strcpy(d.userId, "user-1");
        std::strcpy(d.accessKey, "ak-1");
        std::strcpy(d.accessSecretKey, "sk-1");
        std::strcpy(d.instanceNo, "inst-1");
        d.streamMode = 2;
        return d;
    }
    static handset::QvSysParam Sys() { return {true, 12000, 3000, true, 12000, 12000}; }
    static handset::QVOutParam Out() { return {false, 2, codec_interface::kPixelI420, true, 16, 8, false}; }

    int Init(const handset::QVOutParam& out = Out()) {
        const auto data = Data();
        const handset::QvVideoParam video;
        const auto sys = Sys();
        return phone->Init(notic, &data, &video, &sys, &out);
    }

    FakeCorelink& session() {
        std::lock_guard lock(corelinksMu);
        return *corelinks.back();
    }

    // The phone's answer to play, as the session passes it up.
    void Play(int videoCodec = 264, int width = 720, int height = 1280, int audioCodec = 1, int rate = 48000,
              int channels = 2) {
        session().notic->OnPlayResNotic(0, "ok", videoCodec, 2048, 30, width, height, audioCodec, rate, channels);
    }
    // Init, Start, the play answer and StartOut.
    void Playing(const handset::QVOutParam& out = Out()) {
        ASSERT_EQ(Init(out), 0);
        ASSERT_EQ(phone->Start(), 0);
        Play();
        ASSERT_TRUE(phone->playing());
        ASSERT_EQ(phone->StartOut(), 0);
    }
    void Video(const std::string& packet) { session().notic->OnVideoNotic(0, 0, packet.data(), int(packet.size())); }
    void Sound(const std::string& packet = std::string(40, 'a')) {
        session().notic->OnAudioNotic(packet.data(), int(packet.size()));
    }
    // Up to 2 s for the decode thread to park: it counts as gone once it has marked itself
    // parked, and logs the park after that.
    void WaitParked() {
        for (int i = 0; i < 200 && (phone->decodeThreadRunning() || !log.Contains("DecodeThread Park")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Journal journal;
    LogCapture log;
    // The phones' clock for retries; null: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // How long a parked phone keeps its video decoder.
    std::chrono::milliseconds parkedVideoKept{std::chrono::seconds(10)};
    // The capture tests encode and decode for real.
    bool realCodecs = false;
    std::shared_ptr<os::FakeInputSeam> seam = std::make_shared<os::FakeInputSeam>();
    MediaLab lab;
    handset::HardwareDecodeProbe probe;
    int nextCorelinkInit = 0;
    std::mutex corelinksMu;
    std::vector<std::shared_ptr<FakeCorelink>> corelinks;
    std::shared_ptr<RecordingNotic> notic = std::make_shared<RecordingNotic>(journal);
    std::shared_ptr<handset::CQVPhoneControl> phone;
};

}  // namespace handset_test
