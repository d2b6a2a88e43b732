#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "handset/handset.h"
#include "log_capture.h"
#include "media_queue.h"
#include "media_status.h"

namespace {

TEST(HandsetLibrary, ConcurrentFirstPhonesLogTheVersionOnce) {
    LogCapture log;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<handset::IHandset>> phones(8);
    for (size_t i = 0; i < phones.size(); ++i)
        threads.emplace_back([&, i] { phones[i] = handset::IHandset::CreateQVPhone(); });
    for (auto& t : threads) t.join();
    int lines = 0;
    for (const auto& line : log.Lines()) lines += line.text == "[HANDSET]handset Version[1.7.0]" && line.level == 20;
    EXPECT_EQ(lines, 1);
    for (size_t i = 0; i < phones.size(); ++i) {
        ASSERT_TRUE(phones[i]);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(phones[i], phones[j]);
    }
}

TEST(HandsetLibrary, MediaStatusTextsAndMicrophonePacketSizes) {
    EXPECT_STREQ(handset::MediaStatusText(0), "success");
    EXPECT_STREQ(handset::MediaStatusText(60703001), "Video decode init failed");
    EXPECT_STREQ(handset::MediaStatusText(60706001), "Start Audio Play failed");
    EXPECT_STREQ(handset::MediaStatusText(60701002), "");
    EXPECT_EQ(handset::IHandset::GetMicCaptureSampleCount(static_cast<capture::emCAPTURE_TYPE>(6), 48000), 960);
    EXPECT_EQ(handset::IHandset::GetMicCaptureSampleCount(static_cast<capture::emCAPTURE_TYPE>(8), 16000), 1024);
}

std::string Front(handset::MediaQueue& queue) {
    auto lock = queue.Lock();
    const auto& data = queue.FrontLocked()->data;
    return std::string(data.begin(), data.end());
}

TEST(MediaQueue, OverflowDropsTheOldestSoundAndVideoUpToTheNextKeyPicture) {
    handset::MediaQueue queue(12);
    auto push = [&](int type, const std::string& s) {
        return queue.Push(type, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    using handset::Buff;
    EXPECT_FALSE(push(Buff::kSound, ""));
    EXPECT_TRUE(push(Buff::kSound, "s1.."));
    EXPECT_TRUE(push(Buff::kSound, "s2.."));
    EXPECT_TRUE(push(Buff::kSound, "s3.."));
    EXPECT_TRUE(push(Buff::kSound, "s4.."));  // s1 goes
    EXPECT_EQ(queue.QueuedCount(), 3u);
    EXPECT_EQ(Front(queue), "s2..");

    // A picture that does not fit pushes the oldest sound out first; when that is not
    // enough it takes the queued video with it, and the pictures after it until a key
    // picture.
    queue.Clear();
    EXPECT_TRUE(push(Buff::kVideoKey, "k1.."));
    EXPECT_TRUE(push(Buff::kSound, "s5.."));
    EXPECT_TRUE(push(Buff::kVideoOther, "p1.."));
    EXPECT_TRUE(push(Buff::kVideoOther, "p2.."));  // s5 goes
    EXPECT_EQ(Front(queue), "k1..");
    EXPECT_EQ(queue.QueuedCount(), 3u);
    EXPECT_FALSE(push(Buff::kVideoOther, "p3.."));
    EXPECT_EQ(queue.QueuedCount(), 0u);
    EXPECT_FALSE(push(Buff::kVideoOther, "p4"));  // it would fit, but its key picture is gone
    EXPECT_TRUE(push(Buff::kSound, "s6.."));
    EXPECT_TRUE(push(Buff::kVideoKey, "k2......"));
    EXPECT_TRUE(push(Buff::kVideoOther, "p5.."));  // s6 goes
    EXPECT_EQ(queue.QueuedCount(), 2u);
    EXPECT_EQ(Front(queue), "k2......");
    EXPECT_LE(queue.QueuedBytes(), 12u);

    // A key picture larger than the whole cap is lost, and so are its successors.
    EXPECT_FALSE(push(Buff::kVideoKey, std::string(13, 'k')));
    EXPECT_FALSE(push(Buff::kVideoOther, "p6"));
    EXPECT_EQ(queue.QueuedCount(), 2u);
}

}  // namespace
