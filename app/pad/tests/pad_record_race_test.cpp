// The phone record is shared: the list refresh rewrites it on the UI thread while the
// sessions read their connection fields on the misc thread (a preview restarting after an
// error) and the window check reads its event. The settings a start reads change on the UI
// thread too (the settings window, the quality menu) while previews restart. scripts/tsan.sh runs this program under
// ThreadSanitizer, where a torn read is reported even when it happens to read well.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/user_settings.h"
#include "core/tests/config_test_env.h"
#include "fake_phone.h"
#include "pad/pad_control_ic.h"
#include "pad_recorders.h"
#include "ui/base/waitable_event.h"

namespace {

class PadRecordRaceTest : public ::testing::Test, public core_test::ConfigSandbox {};

PadInfo ListEntry(int round) {
    PadInfo entry;
    entry.instanceCode = "IC1";
    entry.channelCode = "intelligent";
    // Long enough to live on the heap: a reader of a text being replaced reads freed memory.
    const std::string tail = "-" + std::to_string(round) + std::string(40, 'x');
    entry.uuid = "uuid" + tail;
    entry.ak = "ak" + tail;
    entry.sk = "sk" + tail;
    entry.sessionId = "session" + tail;
    return entry;
}

TEST_F(PadRecordRaceTest, TheListRefreshesWhilePreviewsRestart) {
    UnpacedStarts unpaced;
    SessionThreads threads;
    auto pad = std::make_shared<PadInfo>();
    pad->ApplyServiceFields(ListEntry(0));
    std::atomic_store(&pad->windowEvent, std::make_shared<nbase::WaitableEvent>());
    std::mutex madeMutex;
    std::vector<std::shared_ptr<FakePhone>> made;
    auto session = std::make_shared<PadControlIC>(pad, [&] {
        auto phone = std::make_shared<FakePhone>();
        std::lock_guard lock(madeMutex);
        made.push_back(phone);
        return phone;
    });
    auto newest = [&] {
        std::lock_guard lock(madeMutex);
        return made.empty() ? nullptr : made.back();
    };

    std::atomic<bool> stop{false};
    std::thread ui([&] {
        for (int round = 1; !stop.load(); ++round) pad->ApplyServiceFields(ListEntry(round));
    });
    session->Start(false);
    // Once the session runs: its first start took the settings on this thread.
    std::thread settings([&] {
        for (int round = 1; !stop.load(); ++round) {
            UserSettings& user = UserSettings::GetInstance();
            user.hideKeyboard = round % 2 == 0;
            user.qualityLevel = round % 5;
            ApplyPreviewQuality(round % 3);
        }
    });
    constexpr int kRestarts = 40;
    for (int n = 0; n < kRestarts; ++n) {
        auto phone = newest();
        ASSERT_NE(phone, nullptr);
        // The phone played, then its channel dropped: the misc thread starts a new one.
        phone->listener->OnPlayNotic(0, 0, 0, 0, 0, 0, 0, 0, 0);
        phone->listener->OnStatusNotic(60701002, nullptr);
        ASSERT_TRUE(threads.Settle());
        EXPECT_TRUE(session->IsWindowOpen());
    }
    stop.store(true);
    ui.join();
    settings.join();
    session->Stop(kPadStopped);
    EXPECT_EQ(newest()->data.instanceNo, std::string("IC1"));
    std::lock_guard lock(madeMutex);
    EXPECT_EQ(made.size(), static_cast<std::size_t>(kRestarts + 1));
}

}  // namespace
