// The phone's pictures and sound against the emulated phone.
#include "end_to_end_fixture.h"

namespace handset_test {
namespace {

TEST_F(PhoneEndToEndTest, PicturesInOrderThenSmallerOnRequest) {
    Playing();
    // The accepted stream first lifts any pointer left down on the phone.
    auto cancel = main().WaitInput(devservice::phone::msg::kInTouchReq);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->ints, std::vector<int64_t>{3});
    EXPECT_EQ(cancel->points, (std::vector<std::pair<int, int>>{{0, 0}}));

    ASSERT_TRUE(journal.Wait("Picture ", 20, 20s));
    ExpectInOrder(Pictures(), 720, 1280);

    ASSERT_EQ(phone->SetShowSize(360, 640), 0);
    ASSERT_TRUE(journal.Wait("Picture 360 640", 10, 20s));
    auto pictures = Pictures();
    std::vector<Picture> small;
    for (const auto& p : pictures)
        if (p.width == 360) small.push_back(p);
    ExpectInOrder(small, 360, 640);
    // No picture was lost at the switch.
    for (size_t i = 1; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].mark, (pictures[i - 1].mark + 1) & 0xFFFF);
    }
}

TEST_F(PhoneEndToEndTest, H265) {
    Playing(265);
    ASSERT_TRUE(journal.Wait("Picture ", 10, 20s));
    ExpectInOrder(Pictures(), 720, 1280);
}

TEST_F(PhoneEndToEndTest, SizeChangeGivesOneNoticeAndPicturesOfTheNewSize) {
    Playing();
    ASSERT_TRUE(journal.Wait("Picture ", 3, 20s));
    ASSERT_TRUE(main().ChangeVideoSize(instance, 540, 960));
    ASSERT_TRUE(journal.Wait("Picture 540 960", 5, 20s));
    EXPECT_EQ(journal.With("VideoSize"), std::vector<std::string>{"VideoSize 540 960"});
    // After the first picture of the new size no old-size picture comes.
    const auto pictures = Pictures();
    size_t first = 0;
    while (pictures[first].width != 540) ++first;
    for (size_t i = first; i < pictures.size(); ++i) EXPECT_EQ(pictures[i].width, 540) << i;
    std::vector<Picture> after(pictures.begin() + long(first), pictures.end());
    ExpectInOrder(after, 540, 960);
}

TEST_F(PhoneEndToEndTest, SoundReachesTheSinkAndEmptyFramesAreHarmless) {
    Playing(264, false);
    ASSERT_TRUE(journal.Wait("Picture ", 3, 20s));
    ASSERT_TRUE(main().SendEmptyVideoFrames(instance, 3));
    const size_t before = journal.With("Picture ").size();
    ASSERT_TRUE(journal.Wait("Picture ", before + 10, 20s));
    ExpectInOrder(Pictures(), 720, 1280);

    std::shared_ptr<soundsink::SoundSink> sink;
    {
        std::lock_guard lock(mu);
        ASSERT_EQ(soundSinks.size(), 1u);
        sink = soundSinks[0];
    }
    ASSERT_TRUE(sink);
    for (int i = 0; i < 200 && sink->played() < 5; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(sink->played(), 5);
}

TEST_F(PhoneEndToEndTest, UninitClosesTheSocketAndCallsNothingMore) {
    Playing();
    ASSERT_TRUE(journal.Wait("Picture ", 3, 20s));
    phone->Uninit();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (main().connections_open() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(main().connections_open(), 0);
    const size_t lines = journal.With("").size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(journal.With("").size(), lines);
}

}  // namespace
}  // namespace handset_test
