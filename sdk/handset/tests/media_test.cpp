#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <tuple>

#include "phone_fixture.h"

namespace handset_test {
namespace {

using namespace std::chrono_literals;

TEST_F(PhoneTest, PlayAnswerTable) {
    struct Case {
        const char* name;
        int videoCodec, width, height, audioCodec, rate, channels;
        const char* play;    // the notice the program gets
        const char* status;  // the status raised, or ""
        bool playing;
    };
    const std::vector<Case> cases = {
        {"good", 264, 720, 1280, 1, 44100, 1, "Play 0 0 44100 1 720 1280 2048 30 0", "", true},
        {"rate 0 with codec 5", 265, 720, 1280, 5, 0, 2, "Play 0 0 0 2 720 1280 2048 30 0", "", true},
        {"codec 2 at 44100", 264, 720, 1280, 2, 44100, 2, "Play -1 0 44100 2 720 1280 2048 30 0",
         "Status 60705001 Audio format do not support", true},
        {"video 266", 266, 720, 1280, 1, 48000, 2, "Play 0 -1 48000 2 720 1280 2048 30 0",
         "Status 60703002 Video format do not support", false},
        {"width 0", 264, 0, 1280, 1, 48000, 2, "Play 0 -1 48000 2 0 1280 2048 30 0", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.Clear();
        phone = MakePhone();
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(phone->Start(), 0);
        Play(c.videoCodec, c.width, c.height, c.audioCodec, c.rate, c.channels);
        EXPECT_EQ(journal.With("Play"), std::vector<std::string>{c.play});
        EXPECT_EQ(journal.With("Status"),
                  std::string(c.status).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.status});
        if (!std::string(c.status).empty()) {
            const int code = std::stoi(std::string(c.status).substr(7));
            EXPECT_EQ(journal.Count("corelink ReportStat 0 0 " + std::to_string(code)), 1u);
        }
        EXPECT_EQ(phone->playing(), c.playing);
        // An accepted stream first lifts any pointer left down on the phone.
        EXPECT_EQ(journal.Count("corelink Touch 3 0,0"), c.playing ? 1u : 0u);
        EXPECT_EQ(phone->StartOut(), c.playing ? 0 : -1);
        phone->Uninit();
    }
}

// A play answer whose picture is larger than the decoder takes is refused there, before any
// decoding (its area does not fit an int); one at the decoder's limit is taken.
TEST_F(PhoneTest, APlayAnswerBeyondTheDecodersLimitIsRefused) {
    for (auto [width, height, playing] : {std::tuple{65535, 65535, false}, std::tuple{16385, 720, false},
                                          std::tuple{720, 16385, false}, std::tuple{16384, 16384, true}}) {
        const std::string size = std::to_string(width) + " " + std::to_string(height);
        SCOPED_TRACE(size);
        journal.Clear();
        phone = MakePhone();
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(phone->Start(), 0);
        Play(264, width, height);
        EXPECT_EQ(journal.With("Play"), std::vector<std::string>{"Play 0 " + std::string(playing ? "0" : "-1") +
                                                                 " 48000 2 " + size + " 2048 30 0"});
        EXPECT_EQ(phone->playing(), playing);
        EXPECT_EQ(phone->StartOut(), playing ? 0 : -1);
        Video(KeyPacket(720, 1280, 0));
        if (playing) {
            EXPECT_TRUE(journal.Wait("codec slice threads 4"));
        }
        phone->Uninit();
        if (!playing) {
            EXPECT_EQ(journal.Count("codec init"), 0u);
        }
    }
}

TEST_F(PhoneTest, SoundFromAPlayAnswerWithoutRateIsStereoAt48k) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(phone->Start(), 0);
    Play(264, 720, 1280, 5, 0, 0);
    ASSERT_EQ(phone->StartOut(), 0);
    Sound();
    EXPECT_TRUE(journal.Wait("audio init 17 48000 48000 2 2 0 0 -1 3"));
    EXPECT_TRUE(journal.Wait("sound init 2 1920 48000 5 16 8"));
    Sound();
    EXPECT_TRUE(journal.Wait("sound play 7680"));
}

TEST_F(PhoneTest, EachPacketGivesItsPictureBeforeTheNextIsFed) {
    Playing();
    for (int i = 0; i < 30; ++i) {
        Video(i == 0 ? KeyPacket(720, 1280, 0) : OtherPacket(uint8_t(i)));
        if (i == 0) {
            EXPECT_TRUE(journal.Wait("codec init 1 3 0 0 1"));  // software H.264, I420 out, low delay
        }
        ASSERT_TRUE(journal.Wait("Frame", size_t(i) + 1, 2s)) << i;
        EXPECT_EQ(journal.With("Frame").back(), "Frame 720 1280 1382400 " + std::to_string(i));
    }
}

// A BGRA picture the program writes into a buffer of its own never reaches the library's
// buffer or OnVideoFrameNotic; one it leaves does, as before.
TEST_F(PhoneTest, APictureTheProgramWritesItselfSkipsTheLibrarysOwnBuffer) {
    auto out = Out();
    out.outPixelFormat = codec_interface::kPixelBGRA;
    std::vector<std::string> writes;
    int picture = 0;
    notic->takePicture = [&](const handset::QvPicture& p) {
        const bool take = ++picture % 2 == 1;  // the first, the third...
        if (!take) return false;
        const int size = p.Width() * p.Height() * 4;
        std::vector<char> buffer(size_t(size), 0x5A);
        const bool shortOne = p.WriteTo(buffer.data(), size - 1);
        const bool written = p.WriteTo(buffer.data(), size);
        bool opaque = true;  // every pixel written: BGRA pictures are opaque
        for (int i = 3; i < size; i += 4) opaque = opaque && static_cast<uint8_t>(buffer[size_t(i)]) == 0xFF;
        // Written again in two bands, the second first: the same picture; rows past its end are refused.
        std::vector<char> bands(size_t(size), 0);
        const int h = p.Height();
        const bool banded = p.WritesRows() && p.WriteRowsTo(bands.data(), size, 7, h - 7) &&
                            p.WriteRowsTo(bands.data(), size, 0, 7) && !p.WriteRowsTo(bands.data(), size, h - 1, 2);
        writes.push_back(std::to_string(shortOne) + " " + std::to_string(written) + " " + std::to_string(opaque) + " " +
                         std::to_string(banded && bands == buffer));
        return true;
    };
    Playing(out);
    for (int i = 1; i <= 4; ++i) {
        Video(i == 1 ? KeyPacket(720, 1280, uint8_t(i)) : OtherPacket(uint8_t(i)));
        ASSERT_TRUE(journal.Wait("Picture", size_t(i), 2s)) << i;
    }
    ASSERT_TRUE(journal.Wait("Frame", 2, 2s));
    EXPECT_EQ(journal.With("Picture"), std::vector<std::string>(4, "Picture 720 1280"));
    EXPECT_EQ(journal.With("Frame").size(), 2u);
    EXPECT_EQ(writes, (std::vector<std::string>{"0 1 1 1", "0 1 1 1"}));
}

// A program whose view turns its first pictures down (its size not yet applied) and takes the
// later ones itself leaves the library no buffer held for the rest of the session.
TEST_F(PhoneTest, TheLibrarysBufferGoesOnceTheProgramTakesItsPictures) {
    auto out = Out();
    out.outPixelFormat = codec_interface::kPixelBGRA;
    int picture = 0;
    notic->takePicture = [&](const handset::QvPicture& p) {
        if (++picture <= 2) return false;
        std::vector<char> buffer(size_t(p.Width()) * size_t(p.Height()) * 4);
        return p.WriteTo(buffer.data(), int(buffer.size()));
    };
    Playing(out);
    for (int i = 1; i <= 2; ++i) {
        Video(i == 1 ? KeyPacket(720, 1280, uint8_t(i)) : OtherPacket(uint8_t(i)));
        ASSERT_TRUE(journal.Wait("Frame", size_t(i), 2s)) << i;
    }
    // Parked: the thread is joined, its buffer can be read.
    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    WaitParked();
    EXPECT_EQ(phone->pictureBufferBytes(), 720u * 1280u * 4u);

    ASSERT_EQ(phone->SendPlayControl(true, false), 0);
    Video(OtherPacket(3));
    ASSERT_TRUE(journal.Wait("Picture", 3, 2s));
    log.Clear();
    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    WaitParked();
    EXPECT_EQ(journal.With("Frame").size(), 2u);
    EXPECT_EQ(phone->pictureBufferBytes(), 0u);
}

// A session paused before its first picture (a preview asking for none) holds no decode
// thread and no decoder; its first packet starts them, and a stop finds none to wait for and
// leaves the phone usable again.
TEST_F(PhoneTest, TheDecodeThreadStartsWithTheFirstPacket) {
    for (bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "picture" : "stopped first");
        journal.Clear();
        phone = MakePhone();
        Playing();
        EXPECT_FALSE(phone->decodeThreadRunning());
        EXPECT_EQ(journal.Count("codec create"), 0u);
        if (picture) {
            Video(KeyPacket(720, 1280, 1));
            ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 1"));
            EXPECT_TRUE(phone->decodeThreadRunning());
            // The video decoder only: no sound came, so none is decoded.
            EXPECT_EQ(journal.Count("codec create"), 1u);
            EXPECT_EQ(phone->StartOut(), -1);  // started once
        }
        phone->Uninit();
        EXPECT_FALSE(phone->decodeThreadRunning());
        // Used again: asked for once more, the thread starts with that session's packet.
        journal.Clear();
        Playing();
        Video(KeyPacket(720, 1280, 2));
        ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 2"));
        phone->Uninit();
    }
}

// A paused phone's idle decode thread goes, its decoders kept: after the play control asks
// for pictures again the next picture, which may refer to earlier ones, decodes on a new
// thread with the same decoders. A stop then releases them.
TEST_F(PhoneTest, APausedPhoneParksItsDecodeThreadAndResumesWithItsDecoders) {
    Playing();
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 1"));
    Sound();
    ASSERT_TRUE(journal.Wait("sound play"));
    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    WaitParked();
    EXPECT_FALSE(phone->decodeThreadRunning());
    EXPECT_TRUE(log.Contains("DecodeThread Park"));
    EXPECT_FALSE(log.Contains("DecodeThread Stop"));
    const size_t inits = journal.Count("codec init");

    ASSERT_EQ(phone->SendPlayControl(true, false), 0);
    Video(OtherPacket(2));
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 2"));
    EXPECT_TRUE(phone->decodeThreadRunning());
    EXPECT_EQ(journal.Count("codec init"), inits);
    EXPECT_EQ(journal.Count("codec create"), 2u);
    EXPECT_EQ(journal.Count("codec uninit"), 0u);

    // Parked again, then stopped: the kept decoders go with the stop.
    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    for (int i = 0; i < 200 && phone->decodeThreadRunning(); ++i) std::this_thread::sleep_for(10ms);
    phone->Uninit();
    EXPECT_EQ(journal.Count("codec uninit"), 1u);
    EXPECT_EQ(journal.Count("audio uninit"), 1u);
}

// Packets come on a network thread, which serves other connections too: none may wait while
// the decode thread closes its sound output (an audio device slow to let go), whether the
// pause finds the thread waiting for packets (it closes the output at once) or decoding (it
// closes it as it parks, and the next packet resumes the phone). The picture decodes once the
// output is closed.
TEST_F(PhoneTest, APacketNeverWaitsForTheDecodeThreadClosingItsSound) {
    struct Gate {
        std::promise<void> opened;
        std::shared_future<void> open = opened.get_future().share();
        std::atomic<bool> reached{false};
        void Pass() {
            reached = true;
            open.wait_for(5s);
        }
        bool Reached() {
            for (int i = 0; i < 200 && !reached; ++i) std::this_thread::sleep_for(10ms);
            return reached;
        }
    };
    for (bool decoding : {false, true}) {
        SCOPED_TRACE(decoding ? "paused while decoding" : "paused while waiting");
        journal.Clear();
        phone = MakePhone();
        Gate decode, close;
        std::atomic<bool> stallDecode{false};
        lab.onVideoDecode = [&] {
            if (stallDecode.exchange(false)) decode.Pass();
        };
        lab.onSoundStop = [&] { close.Pass(); };
        Playing();
        Video(KeyPacket(720, 1280, 1));
        ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 1"));
        Sound();
        ASSERT_TRUE(journal.Wait("sound play"));
        if (decoding) {
            stallDecode = true;
            Video(OtherPacket(2));
            ASSERT_TRUE(decode.Reached());
        }
        ASSERT_EQ(phone->SendPlayControl(false, false), 0);
        decode.opened.set_value();
        ASSERT_TRUE(close.Reached());
        const size_t inits = journal.Count("codec init");

        ASSERT_EQ(phone->SendPlayControl(true, false), 0);
        auto fed = std::async(std::launch::async, [&] { Video(OtherPacket(3)); });
        EXPECT_EQ(fed.wait_for(2s), std::future_status::ready);
        close.opened.set_value();
        fed.wait();
        ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 3"));
        EXPECT_EQ(journal.Count("codec init"), inits);  // it goes on with its decoders
        phone->Uninit();
        lab.onVideoDecode = nullptr;
        lab.onSoundStop = nullptr;
    }
}

// A phone asked for no pictures whose sound goes on keeps its decode thread and its sound
// output: parking between sound packets would start and end a thread (and the output) for
// every packet.
TEST_F(PhoneTest, APausedPhoneWhoseSoundPlaysKeepsItsDecodeThread) {
    Playing();
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 1"));
    ASSERT_EQ(phone->SendPlayControl(false, true), 0);
    for (int i = 0; i < 10; ++i) {
        Sound();
        std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(phone->decodeThreadRunning()) << i;
    }
    EXPECT_FALSE(log.Contains("DecodeThread Park"));
    // Its sound switched off as well: now it parks.
    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    WaitParked();
    EXPECT_FALSE(phone->decodeThreadRunning());
    EXPECT_TRUE(log.Contains("DecodeThread Park"));
}

// A phone parked a while gives its decoders back (a preview paused for good holds none); one
// resumed sooner keeps them. Resumed after, a new video decoder starts at the next key picture:
// the pictures before it, which refer to ones it never saw, are dropped; the next sound makes a
// new sound decoder.
TEST_F(PhoneTest, APhoneParkedAWhileGivesItsVideoDecoderBackAndResumesAtAKeyPicture) {
    parkedVideoKept = 600ms;
    phone = MakePhone();
    auto park = [&] {
        ASSERT_EQ(phone->SendPlayControl(false, false), 0);
        for (int i = 0; i < 200 && phone->decodeThreadRunning(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(phone->decodeThreadRunning());
    };
    Playing();
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 1"));
    Sound();
    ASSERT_TRUE(journal.Wait("sound play"));
    const size_t audioInits = journal.Count("audio init");

    // Resumed at once: the same decoder goes on, and the first park's deadline passes unused.
    park();
    ASSERT_EQ(phone->SendPlayControl(true, false), 0);
    Video(OtherPacket(2));
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 2"));
    std::this_thread::sleep_for(900ms);
    EXPECT_EQ(journal.Count("codec uninit"), 0u);

    // Parked past the deadline: both decoders go, and the library's picture buffer.
    park();
    EXPECT_TRUE(journal.Wait("codec uninit"));
    EXPECT_TRUE(journal.Wait("audio uninit"));
    for (int i = 0; i < 200 && !log.Contains("video decoder given back"); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(phone->pictureBufferBytes(), 0u);

    ASSERT_EQ(phone->SendPlayControl(true, false), 0);
    Video(OtherPacket(3));
    Video(KeyPacket(720, 1280, 4));
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 4"));
    EXPECT_EQ(journal.Count("codec decode 3"), 0u);
    EXPECT_EQ(journal.Count("codec create"), 3u);  // video, sound, video
    EXPECT_EQ(journal.Count("audio init"), audioInits);
    Video(OtherPacket(5));
    EXPECT_TRUE(journal.Wait("Frame 720 1280 1382400 5"));
    ASSERT_EQ(phone->SendPlayControl(true, true), 0);
    Sound();
    EXPECT_TRUE(journal.Wait("audio init", audioInits + 1));

    phone->Uninit();
    EXPECT_EQ(journal.Count("codec uninit"), 2u);
    EXPECT_EQ(journal.Count("audio uninit"), 2u);
}

// A phone used again starts playing with pictures asked for: the next session's pause is sent.
TEST_F(PhoneTest, APhoneUsedAgainSendsItsNextPause) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Playing();
        ASSERT_EQ(phone->SendPlayControl(false, false), 0);
        EXPECT_EQ(journal.Count("corelink PlayControl 0 1"), size_t(round));
        phone->Uninit();
    }
}

TEST_F(PhoneTest, PicturesBeforeStartOutWaitAndDecodeInOrder) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(phone->Start(), 0);
    Play();
    Video(KeyPacket(720, 1280, 1));
    for (int i = 2; i <= 5; ++i) Video(OtherPacket(uint8_t(i)));
    // Empty packets are dropped before the queue.
    session().notic->OnVideoNotic(0, 0, "", 0);
    session().notic->OnVideoNotic(0, 0, nullptr, 16);
    EXPECT_EQ(phone->queue().QueuedCount(), 5u);
    ASSERT_EQ(phone->StartOut(), 0);
    ASSERT_TRUE(journal.Wait("Frame", 5));
    const auto frames = journal.With("Frame");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frames[size_t(i)], "Frame 720 1280 1382400 " + std::to_string(i + 1));
}

TEST_F(PhoneTest, SizeChangeRebuildsTheVideoDecoderWhileTheSoundGoesOn) {
    auto out = Out();
    out.playAudio = false;  // sound to the program, so it shows in the journal
    Playing(out);
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("Frame 720 1280"));
    Sound();
    ASSERT_TRUE(journal.Wait("Audio 3 48000 2 7680"));

    // A stalled decoder lets the next pictures queue up in one batch.
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> stall{true}, stalled{false};
    lab.onVideoDecode = [&] {
        if (!stall.exchange(false)) return;
        stalled = true;
        released.wait();
    };
    Video(OtherPacket(2));
    for (int i = 0; i < 200 && !stalled; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(stalled);
    Video(OtherPacket(3));  // moved with the new key picture's batch: not decoded
    Video(KeyPacket(1080, 1920, 4));
    Video(OtherPacket(5));
    Sound();
    release.set_value();

    ASSERT_TRUE(journal.Wait("Frame 1080 1920 3110400 5"));
    EXPECT_EQ(journal.With("VideoSize"), std::vector<std::string>{"VideoSize 1080 1920"});
    EXPECT_TRUE(log.Contains("video change size[720*1280]-->[1080*1920]"));
    std::vector<std::string> frames;
    for (const auto& f : journal.With("Frame")) frames.push_back(f.substr(f.rfind(' ') + 1));
    EXPECT_EQ(frames, (std::vector<std::string>{"1", "2", "4", "5"}));
    EXPECT_EQ(journal.Count("codec init 1 "), 2u);
    EXPECT_EQ(journal.Count("codec create 17"), 1u);  // the sound decoder stays
    EXPECT_EQ(journal.Count("audio uninit"), 0u);
    EXPECT_TRUE(journal.Wait("Audio", 2));
}

// A large stream (a phone window's) decodes a picture's slices side by side; a preview's small
// one keeps a single thread.
TEST_F(PhoneTest, ALargeStreamDecodesOnSliceThreads) {
    for (auto [width, height, threads] :
         {std::tuple{720, 1280, 4}, std::tuple{1280, 720, 4}, std::tuple{360, 640, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        journal.Clear();
        phone = MakePhone();
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(phone->Start(), 0);
        Play(264, width, height);
        ASSERT_EQ(phone->StartOut(), 0);
        Video(KeyPacket(width, height, 1));
        ASSERT_TRUE(journal.Wait("Frame"));
        EXPECT_EQ(journal.With("codec slice threads"),
                  std::vector<std::string>{"codec slice threads " + std::to_string(threads)});
        phone->Uninit();
    }
}

TEST_F(PhoneTest, SetShowSizeReachesTheDecoderOnItsThread) {
    Playing();
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("Frame 720 1280"));
    ASSERT_EQ(phone->SetShowSize(360, 640), 0);
    Video(OtherPacket(2));
    ASSERT_TRUE(journal.Wait("Frame 360 640 345600 2"));
    EXPECT_EQ(journal.Count("codec size 360 640"), 1u);
}

TEST_F(PhoneTest, FailuresOfDecodersAndOutputsRaiseTheirCodes) {
    // The video decoder: the thread ends, and a later StartOut starts it again.
    lab.videoInitFails = true;
    Playing();
    Video(KeyPacket(720, 1280, 1));
    ASSERT_TRUE(journal.Wait("Status 60703001 Video decode init failed"));
    EXPECT_TRUE(journal.Wait("corelink ReportStat 0 0 60703001"));
    for (int i = 0; i < 100 && log.Contains("DecodeThread Stop") == false; ++i) std::this_thread::sleep_for(10ms);
    lab.videoInitFails = false;
    ASSERT_EQ(phone->StartOut(), 0);
    Video(KeyPacket(720, 1280, 1));
    EXPECT_TRUE(journal.Wait("Frame 720 1280"));
    phone->Uninit();

    // The sound decoder, tried with the first sound and raised once: no sound, pictures go on.
    journal.Clear();
    lab.audioInitFails = true;
    phone = MakePhone();
    Playing();
    Video(KeyPacket(720, 1280, 1));
    EXPECT_TRUE(journal.Wait("Frame 720 1280"));
    Sound();
    ASSERT_TRUE(journal.Wait("Status 60705002 Audio decode init failed"));
    Sound();
    Video(OtherPacket(2));
    EXPECT_TRUE(journal.Wait("Frame 720 1280 1382400 2"));
    EXPECT_EQ(journal.Count("Status 60705002"), 1u);
    EXPECT_EQ(journal.Count("audio init"), 1u);
    phone->Uninit();

    // The sound output (its retries: AFailingSoundOutputIsRaisedOnceAndTriedAgainAfterAPause).
    journal.Clear();
    lab.audioInitFails = false;
    lab.soundInitFails = true;
    phone = MakePhone();
    Playing();
    Sound();
    ASSERT_TRUE(journal.Wait("Status 60706001 Start Audio Play failed"));
    EXPECT_TRUE(journal.Wait("corelink ReportStat 0 0 60706001"));
    phone->Uninit();

    // The picture output.
    journal.Clear();
    lab.pictureStartFails = true;
    phone = MakePhone();
    auto out = Out();
    out.showMode = true;
    ASSERT_EQ(Init(out), 0);
    ASSERT_EQ(phone->Start(), 0);
    Play();
    int window = 0;
    handset::RECT rect{0, 0, 360, 640};
    ASSERT_EQ(phone->StartShow(&window, &rect, 0), 0);
    Video(KeyPacket(720, 1280, 1));
    EXPECT_TRUE(journal.Wait("Status 60704001 Start Video play failed"));
}

TEST_F(PhoneTest, AFailingSoundOutputIsRaisedOnceAndTriedAgainAfterAPause) {
    std::atomic<int64_t> nowMs{0};
    clock = [&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); };
    lab.soundInitFails = true;
    phone = MakePhone();
    Playing();
    Sound();
    ASSERT_TRUE(journal.Wait("Status 60706001 Start Audio Play failed"));
    // Five seconds of sound at 50 packets a second with no output to play it.
    for (int i = 0; i < 250; ++i) {
        nowMs += 20;
        Sound();
    }
    for (int i = 0; i < 300 && phone->queue().QueuedCount() > 0; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);  // the last batch taken from the queue
    EXPECT_EQ(journal.Count("Status 60706001"), 1u);
    EXPECT_EQ(journal.Count("corelink ReportStat 0 0 60706001"), 1u);
    const size_t tries = journal.Count("sound init");
    EXPECT_GE(tries, 2u);  // at the start and after the first pause
    EXPECT_LE(tries, 4u);  // pauses of 1, 2 and 4 s

    // The output works again: the try after the pause starts it and the sound plays.
    lab.soundInitFails = false;
    nowMs += 60'000;
    Sound();
    ASSERT_TRUE(journal.Wait("sound start"));
    Sound();
    EXPECT_TRUE(journal.Wait("sound play"));
    EXPECT_EQ(journal.Count("Status 60706001"), 1u);
    phone->Uninit();
    clock = nullptr;
}

TEST_F(PhoneTest, SoundOffDropsPacketsAndStopsTheOutputSoundOnStartsItAgain) {
    auto out = Out();
    out.audioOff = true;
    Playing(out);
    Sound();
    EXPECT_EQ(phone->queue().QueuedCount(), 0u);
    EXPECT_EQ(journal.Count("sound init"), 0u);

    ASSERT_EQ(phone->SendPlayControl(true, true), 0);
    EXPECT_EQ(journal.Count("corelink PlayControl"), 0u);  // it plays already
    Sound();
    ASSERT_TRUE(journal.Wait("sound play"));
    ASSERT_EQ(phone->SendPlayControl(false, false), 0);
    EXPECT_EQ(journal.Count("corelink PlayControl 0 1"), 1u);
    EXPECT_TRUE(journal.Wait("sound stop", 1, 1s));
    Sound();
    ASSERT_EQ(phone->SendPlayControl(true, true), 0);
    Sound();
    EXPECT_TRUE(journal.Wait("sound init", 2));
    EXPECT_TRUE(journal.Wait("sound play", 2));
}

TEST_F(PhoneTest, AStalledDecoderHoldsNoMoreThanTheCapAndTheNextKeyPictureDecodes) {
    constexpr size_t kCap = 64 * 1024;
    phone = MakePhone(kCap);
    Playing();
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> stall{true}, stalled{false};
    lab.onVideoDecode = [&] {
        if (!stall.exchange(false)) return;
        stalled = true;
        released.wait();
    };
    Video(KeyPacket(720, 1280, 1));
    for (int i = 0; i < 200 && !stalled; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(stalled);
    const std::string big = OtherPacket(2) + std::string(4096, 'x') + char(2);
    for (int i = 0; i < 100; ++i) {
        Video(big);
        Sound(std::string(1000, 's'));
        EXPECT_LE(phone->queue().QueuedBytes(), kCap);
    }
    EXPECT_TRUE(log.Contains("media queue full"));
    Video(OtherPacket(3));  // still before the next key picture: dropped
    Video(KeyPacket(720, 1280, 4));
    Video(OtherPacket(5));
    release.set_value();
    ASSERT_TRUE(journal.Wait("Frame 720 1280 1382400 5"));
    std::vector<std::string> frames;
    for (const auto& f : journal.With("Frame")) frames.push_back(f.substr(f.rfind(' ') + 1));
    EXPECT_EQ(frames.front(), "1");
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "3"), 0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "4"), 1);
    int overflowLines = 0;
    for (const auto& t : log.Texts()) overflowLines += t.find("media queue full") != std::string::npos;
    EXPECT_EQ(overflowLines, 1);
}

}  // namespace
}  // namespace handset_test
