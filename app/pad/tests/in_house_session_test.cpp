// A session of the in-house SDK through the real phone library, against the local service
// stand-in's SDK service and its emulated phone over wss, trusted the way start-up trusts it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/startup/main_thread.h"
#include "core/tests/config_test_env.h"
#include "devservice/phone_picture.h"
#include "devservice/phone_protocol.h"
#include "devservice/service.h"
#include "pad/pad_control_ic.h"
#include "pad/video_view.h"
#include "pad_recorders.h"
#include "testsupport/test_pki.h"

namespace {

using namespace std::chrono_literals;

// The tile's view, noting the size of each picture the session hands it.
class SizedView : public ui::DuiVideoView {
public:
    void onFrame(int width, int height, const uint32_t* pixels, int size, int direction) override {
        lastSize = (int64_t(width) << 32) | uint32_t(height);
        ++pictures;
        DuiVideoView::onFrame(width, height, pixels, size, direction);
    }
    std::pair<int, int> LastSize() const {
        const int64_t size = lastSize.load();
        return {int(size >> 32), int(size & 0xFFFFFFFF)};
    }
    // Each timed picture as it reaches the view: its times, the frame mark its pixels show and
    // the wall clock on arrival.
    struct Timed {
        handset::QvFrameTime time;
        int mark;
        int64_t arrivedUs;
    };
    void onTimedFrame(int width, int height, const uint32_t* pixels, int size, int direction,
                      const handset::QvFrameTime& time) override {
        NoteTimed(width, height, pixels, time);
        DuiVideoView::onTimedFrame(width, height, pixels, size, direction, time);
    }
    void NoteTimed(int width, int height, const uint32_t* pixels, const handset::QvFrameTime& time) {
        const int64_t arrivedUs = handset::QvWallClockUs();
        const int mark = devservice::phone::ReadFrameMark(
            width, devservice::phone::kFrameMarkRows * height / 1280, [&](int x, int y) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                return int(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
            });
        std::lock_guard lock(timedMu);
        timed.push_back({time, mark, arrivedUs});
    }
    // A picture the view writes into its own bitmap is seen here instead, as the two above see it.
    bool onTimedPicture(const handset::QvPicture& picture, int direction, const handset::QvFrameTime& time) override {
        if (!DuiVideoView::onTimedPicture(picture, direction, time)) return false;
        std::vector<uint32_t> pixels(size_t(picture.Width()) * size_t(picture.Height()));
        const int size = int(pixels.size() * 4);
        if (picture.WriteTo(reinterpret_cast<char*>(pixels.data()), size)) {
            lastSize = (int64_t(picture.Width()) << 32) | uint32_t(picture.Height());
            ++pictures;
            written++;
            NoteTimed(picture.Width(), picture.Height(), pixels.data(), time);
        }
        return true;
    }
    std::vector<Timed> Timings() {
        std::lock_guard lock(timedMu);
        return timed;
    }
    std::atomic<int64_t> lastSize{0};
    std::atomic<int> pictures{0};
    std::atomic<int> written{0};  // of them, written straight into the view's bitmap
    std::mutex timedMu;
    std::vector<Timed> timed;
};

template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class InHouseSessionTest : public core_test::ConfigTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const auto& pki = testsupport::TestPki::Get();
        devservice::Options options;
        devservice::PhoneOptions phoneOptions;
        phoneOptions.cert_file = pki.cert_file;
        phoneOptions.key_file = pki.key_file;
        options.phone = phoneOptions;
        service = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service->Start());
        ASSERT_NE(service->phone(), nullptr);
        ASSERT_TRUE(service->phone()->tls());

        // The program's settings: the service, and the authority that signed the phone's
        // certificate, handed to the SDK as start-up does.
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service->base_url() + "\nCA_FILE=" + pki.ca_file.string() + "\n");
        ConfigManager::ResetInstanceForTesting();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());

        const auto account = service->sdk().account_keys().at(0);
        pad->instanceCode = service->sdk().instances_of(account.access_key).at(0);
        pad->uuid = "u-10001";
        pad->ak = account.access_key;
        pad->sk = account.secret;
        pad->supplierKind = kSupplierIntelligent;
        session = std::make_shared<PadControlIC>(pad, [this] {
            ++phonesMade;
            return handset::IHandset::CreateQVPhone();
        });
        view.SetPlacement(ui::UiRect(0, 0, 180, 320));
        view.SetSession(session);
        tile.display = &view;
        session->SetPreviewItem(&tile);
    }

    void TearDown() override {
        if (session) session->Stop(0);
        view.SetSession(nullptr);
        session.reset();
        service.reset();
        ConfigManager::ResetInstanceForTesting();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        unsetenv("SDL_AUDIODRIVER");
    }

    devservice::PhoneServer& phone() { return *service->phone(); }

    // Pictures at the view's size, newer than `after`.
    bool PlaysIntoTheView(int after) {
        return Eventually(
            [&] { return view.pictures.load() > after + 3 && view.LastSize() == std::make_pair(180, 320); });
    }

    SessionThreads threads;
    std::unique_ptr<devservice::Service> service;
    std::shared_ptr<PadInfo> pad = std::make_shared<PadInfo>();
    std::atomic<int> phonesMade{0};
    SizedView view;
    RecordingTile tile;
    std::shared_ptr<PadControlIC> session;
};

TEST_F(InHouseSessionTest, PlaysAtTheViewsSizeAndATouchReachesThePhoneAtTheMappedPixel) {
    session->SetQualityLevel(4);
    session->Start(false);
    ASSERT_TRUE(PlaysIntoTheView(0));
    EXPECT_EQ(phonesMade.load(), 1);
    // At the view's size the SDK writes the pictures straight into the view's bitmap.
    EXPECT_TRUE(Eventually([&] { return view.written.load() > 0; }));
    EXPECT_EQ(view.PictureWidth(), 180);

    // The view's touch sink is the session; a touch at the view's remote pixels.
    SWTouchEvent* sink = view.touchEvent();
    ASSERT_EQ(sink, session.get());
    const int remoteWidth = view.RemoteWidth(), remoteHeight = view.RemoteHeight();
    ASSERT_GT(remoteWidth, 0);
    int x = remoteWidth / 4, y = remoteHeight * 3 / 4;
    sink->OnTouchEvent(0, 1, &x, &y, nullptr);
    ASSERT_TRUE(Eventually([&] { return phone().screen(pad->instanceCode)->touch_action == 0; }));
    const auto screen = *phone().screen(pad->instanceCode);
    EXPECT_EQ(std::make_pair(screen.touch_x, screen.touch_y), std::make_pair(remoteWidth / 4, remoteHeight * 3 / 4));

    // The same through the session's normalised entry, as group control sends it.
    const float nx = 0.5f, ny = 0.25f;
    session->SendTouch(0, 1, &nx, &ny);
    ASSERT_TRUE(Eventually([&] { return phone().screen(pad->instanceCode)->touch_y == int(0.25f * remoteHeight); }));
    EXPECT_EQ(phone().screen(pad->instanceCode)->touch_x, int(0.5f * remoteWidth));
}

// Every picture reaches the view with the phone's own capture stamp and frame number, the
// pair of the packet the picture was decoded from, on the clock this machine reads.
TEST_F(InHouseSessionTest, PicturesReachTheViewWithThePhonesCaptureStamp) {
    const int64_t startUs = handset::QvWallClockUs();
    session->Start(false);
    ASSERT_TRUE(Eventually([&] { return view.Timings().size() >= 8; }));
    session->Stop(0);
    const auto timings = view.Timings();
    int64_t lastCapture = 0;
    int marked = 0;
    for (const auto& t : timings) {
        SCOPED_TRACE(t.time.sequence);
        // The phone stamps whole milliseconds: a stamp re-made here would not be.
        EXPECT_EQ(t.time.captureUs % 1000, 0);
        EXPECT_GE(t.time.captureUs, startUs / 1000 * 1000);
        EXPECT_LE(t.time.captureUs, t.time.receivedUs);
        EXPECT_LE(t.time.receivedUs, t.time.decodedUs);
        EXPECT_LE(t.time.decodedUs, t.arrivedUs);
        EXPECT_GE(t.time.captureUs, lastCapture);
        lastCapture = t.time.captureUs;
        if (t.mark >= 0) {
            ++marked;
            EXPECT_EQ(t.mark, t.time.sequence % (1 << devservice::phone::kFrameMarkBits));
        }
    }
    EXPECT_GE(marked, int(timings.size()) / 2) << "the frame marks could not be read";
    EXPECT_EQ(view.Latency().Get().decoded, std::min(timings.size(), GlassToGlass::kWindowFrames));
}

TEST_F(InHouseSessionTest, ErrorsOnDemandRestartThePreview) {
    session->SetQualityLevel(4);
    session->Start(false);
    ASSERT_TRUE(PlaysIntoTheView(0));
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"the phone is gone (60309014)", [&] { phone().SendError(60309014, "no phone"); }},
        {"the websocket drops (60701002)", [&] { phone().DropConnections(); }},
        // A start whose phone-connect answer is lost restarts by itself.
        {"phone-connect fails (60702001)",
         [&] {
             session->Stop(0);
             service->sdk().LoseNextPhoneConnects(1);
             session->Start(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int made = phonesMade.load();
        c.fail();
        ASSERT_TRUE(Eventually([&] { return phonesMade.load() > made; }));
        // Pictures counted from here are the new phone's: it is made only once the old one,
        // which may draw until then, is let go. The next case must find it playing, not
        // still connecting.
        EXPECT_TRUE(PlaysIntoTheView(view.pictures.load()));
        EXPECT_TRUE(session->IsActive());
    }
    // The first, one per restart, and for the lost answer the start and its restart.
    EXPECT_EQ(phonesMade.load(), 5);
}

// A reboot drops the channel and the gateway refuses the phone until it is up: the preview
// keeps starting again and plays once the phone answers.
TEST_F(InHouseSessionTest, ARebootedPhoneComesBackIntoThePreview) {
    session->Start(false);
    ASSERT_TRUE(PlaysIntoTheView(0));
    // Down until the test brings it up: however long a restart of the preview takes, the hub
    // lets at least one channel go while the phone is down.
    service->commands().SetRestartTime(10min);
    const int made = phonesMade.load();
    const auto answer =
        service->commands().Handle("/app/command/reboot", "POST", service->accounts().IssueToken("13800138000"),
                                   R"({"instanceCodes":[")" + pad->instanceCode + R"("]})");
    ASSERT_EQ(answer.code, 200) << answer.msg;
    // One start for the dropped channel and one more for the channel the hub let go.
    ASSERT_TRUE(Eventually([&] { return phonesMade.load() - made >= 2; }));
    // Up at once: a restart that takes no time (it drops a channel still waiting once more).
    phone().Restart(pad->instanceCode, 0ms, false);
    EXPECT_TRUE(PlaysIntoTheView(view.pictures.load()));
    EXPECT_TRUE(session->IsActive());
}

}  // namespace
