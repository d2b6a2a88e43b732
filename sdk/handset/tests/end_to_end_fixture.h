#pragma once
// The phone over the real corelink, gatepost and wirelane, the real codec and outputs, against
// the local service stand-in's SDK service and emulated phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "devservice/phone_picture.h"
#include "devservice/phone_protocol.h"
#include "devservice/service.h"
#include "phone_control.h"
#include "phone_fakes.h"
#include "sinks/sound_sink.h"

namespace handset_test {

using namespace std::chrono_literals;

// What the program sees of the pictures: their size and the frame number each carries.
class PictureNotic : public RecordingNotic {
public:
    explicit PictureNotic(Journal& journal) : RecordingNotic(journal), journal_(journal) {}

    void OnVideoFrameNotic(int width, int height, const char* data, int size) override {
        const auto* bgra = reinterpret_cast<const uint8_t*>(data);
        bool grey = true;
        const int mark = devservice::phone::ReadFrameMark(
            width, devservice::phone::kFrameMarkRows * height / 1280, [&](int x, int y) {
                const uint8_t* p = bgra + (size_t(y) * size_t(width) + size_t(x)) * 4;
                // The mark's blocks are white or black: the channels stay together.
                grey = grey && std::abs(p[0] - p[2]) < 24 && std::abs(p[1] - p[2]) < 24 && p[3] == 255;
                return (p[0] + p[1] + p[2]) / 3;
            });
        journal_.Add("Picture " + Join({width, height, size, mark, grey}));
    }

private:
    Journal& journal_;
};

class PhoneEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        devservice::Options options;
        options.phone = devservice::PhoneOptions{};
        service = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service->Start());
        ASSERT_NE(service->phone(), nullptr);
        account = service->sdk().account_keys().at(0);
        instance = service->sdk().instances_of(account.access_key).at(0);
        auto backends = handset::PhoneBackends::Platform();
        auto sounds = backends.soundOutput;
        backends.soundOutput = [this, sounds] {
            auto sink = sounds();
            std::lock_guard lock(mu);
            soundSinks.push_back(std::dynamic_pointer_cast<soundsink::SoundSink>(sink));
            return sink;
        };
        phone = std::make_shared<handset::CQVPhoneControl>(backends);
    }

    void TearDown() override {
        if (phone) phone->Uninit();
        phone.reset();
        service.reset();
        unsetenv("SDL_AUDIODRIVER");
    }

    // The program's records, with plain ws to the stand-in, sound on when asked, pictures
    // drawn into a window (showMode) or handed over.
    int Init(int format = 264, bool audioOff = true, bool showMode = false) {
        handset::QvDataParam data;
        std::strcpy(data.apiUrl, service->base_url().c_str());
        std::strcpy(data.userId, "u-10001");
        std::strcpy(data.accessKey, account.access_key.c_str());
        std::strcpy(data.accessSecretKey, account.secret.c_str());
        std::strcpy(data.instanceNo, instance.c_str());
        data.streamMode = 1;
        handset::QvVideoParam video;
        video.format = format;
        const handset::QvSysParam sys{true, 12000, 3000, false, 12000, 12000};
        const handset::QVOutParam out{showMode, 2, codec_interface::kPixelBGRA, true, 16, 8, audioOff};
        return phone->Init(notic, &data, &video, &sys, &out);
    }

    // Init, Start, the play answer, StartOut (or, with showMode, nothing: the caller shows).
    void Playing(int format = 264, bool audioOff = true, bool showMode = false) {
        ASSERT_EQ(Init(format, audioOff, showMode), 0);
        ASSERT_EQ(phone->Start(), 0);
        ASSERT_TRUE(journal.Wait("Play", 1, 10s));
        ASSERT_EQ(journal.With("Play")[0], "Play 0 0 48000 2 720 1280 2048 30 0");
        if (!showMode) {
            ASSERT_EQ(phone->StartOut(), 0);
        }
    }

    struct Picture {
        int width, height, size, mark, grey;
    };
    std::vector<Picture> Pictures() const {
        std::vector<Picture> out;
        for (const auto& line : journal.With("Picture ")) {
            Picture p{};
            std::sscanf(line.c_str(), "Picture %d %d %d %d %d", &p.width, &p.height, &p.size, &p.mark, &p.grey);
            out.push_back(p);
        }
        return out;
    }

    // Every picture of w x h in BGRA, with a readable mark one above the one before.
    static void ExpectInOrder(const std::vector<Picture>& pictures, int width, int height) {
        ASSERT_FALSE(pictures.empty());
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pictures[i].width, width);
            EXPECT_EQ(pictures[i].height, height);
            EXPECT_EQ(pictures[i].size, width * height * 4);
            EXPECT_GE(pictures[i].mark, 0);
            EXPECT_EQ(pictures[i].grey, 1);
            if (i > 0) {
                EXPECT_EQ(pictures[i].mark, (pictures[i - 1].mark + 1) & 0xFFFF);
            }
        }
    }

    devservice::PhoneServer& main() { return *service->phone(); }

    std::unique_ptr<devservice::Service> service;
    devservice::SdkService::KeyPair account;
    std::string instance;
    Journal journal;
    std::shared_ptr<PictureNotic> notic = std::make_shared<PictureNotic>(journal);
    std::mutex mu;
    std::vector<std::shared_ptr<soundsink::SoundSink>> soundSinks;
    std::shared_ptr<handset::CQVPhoneControl> phone;
};

}  // namespace handset_test
