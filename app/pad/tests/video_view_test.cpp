#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pad/pad_control.h"
#include "pad/video_view.h"
#include "pad_recorders.h"
#include "streaming/sw_test_controller.h"
#include "ui/render/bitmap.h"
#include "ui/render/render_context.h"
#include "ui/render/window_renderer.h"
#include "ui/core/window.h"
#include "ui/testing/test_driver.h"

namespace {

// A session whose screen rotation the test sets and which records its size requests.
struct ScriptedSession : PadControl {
    explicit ScriptedSession(int kind = kSupplierBaidu) : PadControl(MakePad(kind)) {}
    static std::shared_ptr<PadInfo> MakePad(int kind) {
        auto pad = std::make_shared<PadInfo>();
        pad->supplierKind = kind;
        return pad;
    }
    int GetScreenRotation() override { return rotation; }
    void SetShowSize(int unused, int width, int height) override {
        sizes.push_back(std::to_string(unused) + "," + std::to_string(width) + "," + std::to_string(height));
    }
    int rotation = 0;
    std::vector<std::string> sizes;
};

struct TouchSink : SWTouchEvent {
    void OnTouchEvent(int action, int count, int* xs, int* ys, float*) override {
        std::string line = std::to_string(action);
        for (int n = 0; n < count; ++n) line += " " + std::to_string(xs[n]) + "," + std::to_string(ys[n]);
        touches.push_back(line);
    }
    std::vector<std::string> touches;
};

struct Listener : ui::TouchEventListener {
    void OnTouchEvent(int action, int count, float* xs, float* ys, float* rawXs, float* rawYs, float*) override {
        calls.push_back({action, count, xs[0], ys[0], rawXs[0], rawYs[0]});
    }
    struct Call {
        int action, count;
        float x, y, rawX, rawY;
    };
    std::vector<Call> calls;
};

// A 2 x 3 picture whose pixels are numbered 1 to 6 row by row.
std::vector<uint32_t> Numbered() { return {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006}; }

std::vector<uint32_t> Held(ui::DuiVideoView& view) {
    std::vector<uint32_t> out;
    for (int y = 0; y < view.PictureHeight(); ++y) {
        for (int x = 0; x < view.PictureWidth(); ++x) out.push_back(view.PicturePixel(x, y) & 0xFFu);
    }
    return out;
}

TEST(DuiVideoView, TurnsPicturesByOrientationAndRotation) {
    const struct {
        int orientation;
        int rotation;
        int width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {1, 0, 2, 3, {1, 2, 3, 4, 5, 6}}, {1, 1, 2, 3, {1, 2, 3, 4, 5, 6}},
        {1, 3, 2, 3, {6, 5, 4, 3, 2, 1}}, {0, 0, 3, 2, {2, 4, 6, 1, 3, 5}},  // a quarter turn to the left
        {0, 3, 3, 2, {5, 3, 1, 6, 4, 2}},                                    // a quarter turn to the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << "/" << c.rotation);
        auto session = std::make_shared<ScriptedSession>();
        session->rotation = c.rotation;
        ui::DuiVideoView view;
        view.SetSession(session);
        view.SetOrientation(c.orientation);
        view.SetPlacement(ui::UiRect(0, 0, c.width, c.height));
        const auto picture = Numbered();
        view.onFrame(2, 3, picture.data(), 24, c.orientation);
        EXPECT_EQ(view.PictureWidth(), c.width);
        EXPECT_EQ(view.PictureHeight(), c.height);
        EXPECT_EQ(Held(view), c.pixels);
        view.SetSession(nullptr);
    }
}

TEST(DuiVideoView, RedrawTurnsTheLastPictureAgainNotTheTurnedOne) {
    auto session = std::make_shared<ScriptedSession>();
    ui::DuiVideoView view;
    view.SetSession(session);
    view.SetOrientation(0);
    view.SetPlacement(ui::UiRect(0, 0, 3, 2));
    const auto picture = Numbered();
    view.onFrame(2, 3, picture.data(), 24, 0);
    session->rotation = 3;
    view.Redraw();
    EXPECT_EQ(Held(view), (std::vector<uint32_t>{5, 3, 1, 6, 4, 2}));
    view.SetSession(nullptr);
}

TEST(DuiVideoView, AsksForItsSizeOncePerChangeAndDropsBadPictures) {
    auto session = std::make_shared<ScriptedSession>();
    ui::DuiVideoView view;
    view.SetSession(session);
    const std::vector<uint32_t> picture(16 * 16, 0xFF112233u);
    view.onFrame(4, 4, picture.data(), 64, 1);  // no size yet: dropped, nothing asked
    EXPECT_TRUE(session->sizes.empty());
    EXPECT_EQ(view.PictureWidth(), 0);

    view.SetPlacement(ui::UiRect(0, 0, 4, 8));
    view.onFrame(4, 4, picture.data(), 64, 1);
    view.onFrame(4, 4, picture.data(), 64, 1);
    view.SetPlacement(ui::UiRect(0, 0, 8, 4));  // turned: the same sides
    view.onFrame(4, 4, picture.data(), 64, 1);
    view.SetPlacement(ui::UiRect(0, 0, 6, 10));
    view.onFrame(4, 4, picture.data(), 64, 1);
    EXPECT_EQ(session->sizes, (std::vector<std::string>{"-1,4,8", "-1,6,10"}));
    EXPECT_EQ(view.PictureWidth(), 6);  // scaled to the view, still opaque
    const auto near = [](uint32_t pixel, uint32_t want) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2) {
                return false;
            }
        }
        return (pixel >> 24) == 0xFF;
    };
    EXPECT_TRUE(near(view.PicturePixel(5, 9), 0xFF112233u));

    const struct {
        int width, height, size;
    } bad[] = {{0, 4, 64}, {4, 0, 64}, {4097, 1, 4097 * 4}, {4, 4, 63}, {-4, 4, 64}};
    const std::vector<uint32_t> other(4097, 0xFF000000u);
    for (const auto& b : bad) view.onFrame(b.width, b.height, other.data(), b.size, 1);
    EXPECT_TRUE(near(view.PicturePixel(2, 4), 0xFF112233u));

    // The streaming library's way: the display's own requests.
    view.setDstFormat(-1, 0, 0, 0);
    const int before = view.dstFormatRequests();
    view.writeFrame(6, 10, [](uint32_t* p) { std::fill(p, p + 60, 0xFF445566u); });
    view.SetDstSize(0);
    view.onRenderer();
    view.onRenderer();
    EXPECT_EQ(view.dstFormatRequests(), before + 1);
    EXPECT_EQ(view.PicturePixel(0, 0), 0xFF445566u);
    view.SetSession(nullptr);
}

TEST(DuiVideoView, PaintsOneToOneOrStretched) {
    ui::DuiVideoView view;
    view.SetPlacement(ui::UiRect(2, 2, 6, 6));
    std::vector<uint32_t> picture(16, 0xFF0000FFu);
    picture[0] = 0xFFFF0000u;  // top left red, the rest blue
    view.onFrame(4, 4, picture.data(), 64, 1);
    ui::Bitmap target(10, 10);
    auto render = ui::CreateRenderContext(target);
    view.Paint(*render, ui::UiRect(0, 0, 10, 10));
    EXPECT_EQ(target.GetPixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(target.GetPixel(3, 2), 0xFF0000FFu);
    EXPECT_EQ(target.GetPixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(target.GetPixel(6, 6), 0u);  // outside the view

    view.SetPlacement(ui::UiRect(0, 0, 8, 8));  // the held picture is stretched over the view
    ui::Bitmap larger(10, 10);
    auto render2 = ui::CreateRenderContext(larger);
    view.Paint(*render2, ui::UiRect(0, 0, 10, 10));
    EXPECT_EQ(larger.GetPixel(7, 7), 0xFF0000FFu);
    EXPECT_EQ(larger.GetPixel(8, 8), 0u);
    EXPECT_EQ(larger.GetPixel(0, 0) & 0xFFFF0000u, 0xFFFF0000u);  // red, filtered at the edge
}

class DuiVideoViewExTest : public ::testing::Test {
protected:
    void SetUp() override {
        SWTestController::Get().SetTimeMs(1000);
        view.SetSession(session);
        view.SetPlacement(ui::UiRect(10, 20, 110, 220));  // 100 x 200
        view.SetRemoteSize(1000, 2000);
        view.setTouchEvent(&sink);
        view.AttachInput(&listener);
    }
    void TearDown() override {
        view.SetSession(nullptr);
        SWTestController::Get().ReleaseTime();
    }
    void Send(ui::EventType type, double x, double y, bool injected = false) {
        ui::EventArgs e;
        e.Type = type;
        e.ptMouse = ui::UiPoint{x, y};
        e.injected = injected;
        view.DispatchEvent(e);
    }

    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    ui::DuiVideoViewEx view;
    TouchSink sink;
    Listener listener;
};

TEST_F(DuiVideoViewExTest, PressMoveReleaseWithMovesThinnedTo40Ms) {
    Send(ui::kEventMouseMove, 60, 120);  // not pressed: nothing, but the time advances
    SWTestController::Get().SetTimeMs(1039);
    Send(ui::kEventMouseButtonDown, 60, 120);
    Send(ui::kEventMouseMove, 70, 120);  // 39 ms after the last move: dropped
    SWTestController::Get().SetTimeMs(1040);
    Send(ui::kEventMouseMove, 70, 120);
    SWTestController::Get().SetTimeMs(1100);
    Send(ui::kEventMouseMove, 200, 120);  // right of the view: not ours
    Send(ui::kEventMouseButtonUp, 70, 120);
    EXPECT_EQ(sink.touches, (std::vector<std::string>{"0 500,1000", "2 600,1000", "1 600,1000"}));
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_FLOAT_EQ(listener.calls[1].x, 0.6f);
    EXPECT_FLOAT_EQ(listener.calls[1].rawY, 0.5f);
}

TEST_F(DuiVideoViewExTest, LandscapeAndUpsideDownPointsAndKindTwoUsesTheRawPoint) {
    view.SetOrientation(0);
    Send(ui::kEventMouseButtonDown, 35, 70);  // x = 25 of 100, y = 50 of 200
    session->rotation = 3;
    Send(ui::kEventMouseButtonDown, 35, 70);
    view.SetOrientation(1);
    Send(ui::kEventMouseButtonDown, 35, 70);
    auto kindTwo = std::make_shared<ScriptedSession>(kSupplierHuoshan);
    kindTwo->rotation = 3;
    view.SetSession(kindTwo);
    Send(ui::kEventMouseButtonDown, 35, 70);
    EXPECT_EQ(sink.touches, (std::vector<std::string>{"0 750,500", "0 250,1500", "0 750,1500", "0 250,500"}));
    EXPECT_FLOAT_EQ(listener.calls[3].x, 0.75f);  // the listener still gets the turned point
    EXPECT_FLOAT_EQ(listener.calls[3].rawX, 0.25f);
}

TEST_F(DuiVideoViewExTest, WithoutRemoteSizeTheFrameBufferScalesAndPointsAreClamped) {
    view.SetRemoteSize(0, 0);
    view.writeFrame(50, 100, [](uint32_t*) {});
    Send(ui::kEventMouseButtonDown, 60, 120);
    Send(ui::kEventMouseButtonUp, 5, 10);  // left of and above the view: clamped to 0
    EXPECT_EQ(sink.touches, (std::vector<std::string>{"0 25,50", "1 0,0"}));
}

// A touch reaches the phone only within a press the view took on the phone's picture: a
// release or move whose press it never saw (the second click of a double click that opened
// its window, say), or a press it cannot place on the picture, sends nothing.
TEST_F(DuiVideoViewExTest, NoTouchWithoutAPressOnThePicture) {
    const struct {
        const char* what;
        bool pictureSize;
        std::vector<ui::EventType> events;
        std::vector<std::string> touches;
    } cases[] = {
        {"a release alone", true, {ui::kEventMouseButtonUp}, {}},
        {"a second press taken as a double click, and its release",
         true,
         {ui::kEventMouseDoubleClick, ui::kEventMouseMove, ui::kEventMouseButtonUp},
         {}},
        {"a release after the press's own",
         true,
         {ui::kEventMouseButtonDown, ui::kEventMouseButtonUp, ui::kEventMouseButtonUp},
         {"0 500,1000", "1 500,1000"}},
        {"a press before the picture's size is known",
         false,
         {ui::kEventMouseButtonDown, ui::kEventMouseMove, ui::kEventMouseButtonUp},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::DuiVideoViewEx fresh;
        fresh.SetSession(session);
        fresh.SetPlacement(ui::UiRect(10, 20, 110, 220));
        if (c.pictureSize) fresh.SetRemoteSize(1000, 2000);
        TouchSink touches;
        fresh.setTouchEvent(&touches);
        fresh.AttachInput(&listener);
        int64_t now = 2000;
        for (ui::EventType type : c.events) {
            SWTestController::Get().SetTimeMs(now += 100);  // no move thinned away
            ui::EventArgs e;
            e.Type = type;
            e.ptMouse = ui::UiPoint{60, 120};
            fresh.DispatchEvent(e);
        }
        EXPECT_EQ(touches.touches, c.touches);
        fresh.SetSession(nullptr);
    }
}

TEST_F(DuiVideoViewExTest, OnlyInjectedEventsPassWhileTheOverlayInjects) {
    view.SetInjecting(true);
    Send(ui::kEventMouseButtonDown, 60, 120);
    Send(ui::kEventMouseButtonDown, 60, 120, true);
    view.SetInjecting(false);
    Send(ui::kEventMouseButtonUp, 60, 120);
    EXPECT_EQ(sink.touches, (std::vector<std::string>{"0 500,1000", "1 500,1000"}));
}

TEST(DuiVideoViewExPinch, WheelPinchesTwoFingers) {
    const struct {
        int delta;
        std::vector<std::string> touches;
    } cases[] = {
        // Fingers at y 100 -/+ 50 (of 200): 250 and 750 remote; each run moves them 12.5 px.
        {-120,
         {"0 500,500 500,1500", "2 500,375 500,1625", "2 500,250 500,1750", "2 500,125 500,1875", "2 500,0 500,2000",
          "1 500,0 500,2000"}},
        {0,
         {"0 500,500 500,1500", "2 500,500 500,1500", "2 500,500 500,1500", "2 500,500 500,1500", "2 500,500 500,1500",
          "1 500,500 500,1500"}},
        {120,
         {"0 500,0 500,2000", "2 500,250 500,1750", "2 500,500 500,1500", "2 500,750 500,1250", "2 500,1000 500,1000",
          "1 500,1000 500,1000"}},
    };
    ui::TestDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        ui::DuiVideoViewEx view;
        view.SetPlacement(ui::UiRect(0, 0, 100, 200));
        view.SetRemoteSize(1000, 2000);
        TouchSink sink;
        view.setTouchEvent(&sink);
        view.AttachInput(nullptr);
        ui::EventArgs e;
        e.Type = ui::kEventMouseScrollWheel;
        e.ptMouse = ui::UiPoint{50, 100};
        e.wParam = static_cast<uintptr_t>(static_cast<intptr_t>(c.delta));
        view.DispatchEvent(e);
        view.DispatchEvent(e);  // a second wheel during the pinch is ignored
        driver.Advance(std::chrono::milliseconds(450));
        EXPECT_EQ(sink.touches, c.touches);
    }
}

}  // namespace

namespace {

// A window whose first level lookup (asked with the session's lock held) waits for the test.
class GatedWindow : public RecordingWindow {
public:
    int GetQualityLevel() override {
        if (gated_.exchange(false)) {
            asked.set_value();
            answered_.wait();
        }
        return 0;
    }
    std::promise<void> asked;
    std::promise<void> answer;

private:
    std::atomic<bool> gated_{true};
    std::shared_future<void> answered_ = answer.get_future().share();
};

TEST(DuiVideoViewPlaying, SessionOverTheStandInPlaysIntoTheTileView) {
    SWTestController::Get().SetScripted(false);
    SessionThreads threads;
    auto pad = std::make_shared<PadInfo>();
    pad->sessionId = "sess";
    pad->instanceCode = "AUTO1";
    auto session = std::make_shared<PadControl>(pad);
    ui::DuiVideoView view;
    view.SetPlacement(ui::UiRect(0, 0, 36, 64));
    view.SetSession(session);
    RecordingTile tile;
    tile.display = &view;
    session->SetPreviewItem(&tile);
    session->SetQualityLevel(1);
    session->Start(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (view.PictureWidth() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(session->IsActive());
    EXPECT_EQ(view.PictureWidth(), 36);
    EXPECT_EQ(view.PictureHeight(), 64);
    EXPECT_EQ(view.RemoteWidth(), 720);  // the level's size, reported back by the library
    int width = 0, height = 0;
    view.dstFormat(&width, &height);
    EXPECT_EQ(width, 36);  // the view asked for its own size
    EXPECT_EQ(height, 64);

    GatedWindow window;
    session->AttachForm(&window);
    ui::DuiVideoViewEx windowView;
    windowView.SetSession(session);
    EXPECT_EQ(session->GetForm(), &window);
    // A rotation comes on an SDK thread while another of the session's callbacks holds the
    // session and waits on the window: the rotation must not wait for the session.
    std::thread playing([&] { session->onPlayStarted(); });
    ASSERT_EQ(window.asked.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto rotated = std::async(std::launch::async, [&] { windowView.onScreenRotation(3); });
    const bool returned = rotated.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    window.answer.set_value();
    playing.join();
    rotated.wait();
    EXPECT_TRUE(returned) << "the rotation waited for the session's lock";
    ASSERT_TRUE(threads.Settle());
    // The window re-lays itself out, once; the stand-in's delay reports may come meanwhile.
    const std::vector<std::string> calls = window.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "rotation 3"), 1);
    session->AttachForm(nullptr);
    session->SetPreviewItem(nullptr);
    session->Stop(kPadStopped);
    windowView.SetSession(nullptr);
    view.SetSession(nullptr);
}

}  // namespace

namespace paint_test {

// A view that counts how often its area is composed (its look painted through the drawing
// layer) rather than copied in.
struct CountingView : ui::DuiVideoView {
    void PaintContent(ui::IRenderContext& render, const ui::UiRect& paint_rect) override {
        ++composed;
        DuiVideoView::PaintContent(render, paint_rect);
    }
    int composed = 0;
};

void Place(ui::Control* c, int left, int top, int width, int height, const wchar_t* color = nullptr) {
    c->SetFloat(true);
    c->SetMargin(ui::UiRect(left, top, 0, 0), false);
    c->SetFixedWidth(width, true, false);
    c->SetFixedHeight(height, true, false);
    if (color != nullptr) c->SetBkColor(color);
}

// A decoded picture the SDK has not written out: WriteTo gives these pixels (or fails).
struct HeldPicture final : handset::QvPicture {
    HeldPicture(std::vector<uint32_t> pixels, int width, int height)
        : pixels(std::move(pixels)), width(width), height(height) {}
    int Width() const override { return width; }
    int Height() const override { return height; }
    bool WriteTo(char* dst, int size) const override {
        if (fails || size < width * height * 4) return false;
        std::copy(pixels.begin(), pixels.end(), reinterpret_cast<uint32_t*>(dst));
        return true;
    }
    std::vector<uint32_t> pixels;
    int width, height;
    bool fails = false;
};

// How a picture reaches the view: copied out of the SDK's buffer (onFrame), or written by
// the SDK straight into the view's bitmap where the view takes it that way (onTimedPicture).
enum class Entry { kCopied, kWritten };

// A window of 80 x 90 with the view at 10,10 (40 x 60), a box over the view's lower right
// corner (40,50 - 60,70, red) and a mark of the view's own at 15,15 (4 x 4, green); both
// hidden at first.
class VideoPaintTest : public ::testing::TestWithParam<Entry> {
protected:
    void SetUp() override {
        root = new ui::Box;
        window.AttachBox(root);
        view = new CountingView;
        root->Add(view);
        Place(view, 10, 10, 40, 60);
        mark = new ui::Control;
        view->Add(mark);
        Place(mark, 5, 5, 4, 4, L"#FF00FF00");
        mark->SetVisible(false);
        over = new ui::Control;
        root->Add(over);
        Place(over, 40, 50, 20, 20, L"#FFFF0000");
        over->SetVisible(false);
        window.Resize(80, 90);
        renderer.Render();
    }
    // A picture of one colour at the view's size (or another) through the decoder's entry.
    void Show(uint32_t color, int width = 40, int height = 60) {  // scaled to the view's size
        Give(std::vector<uint32_t>(static_cast<size_t>(width) * height, color), width, height);
    }
    // A portrait picture through the entry under test; one the view does not take written into
    // its bitmap comes copied, as the SDK then hands it.
    void Give(std::vector<uint32_t> picture, int width, int height) {
        if (GetParam() == Entry::kWritten) {
            handset::QvFrameTime time;
            const bool taken = view->onTimedPicture(HeldPicture(picture, width, height), 1, time);
            EXPECT_EQ(taken, width == 40 && height == 60);
            if (taken) return;
        }
        view->onFrame(width, height, picture.data(), width * height * 4, 1);
    }
    uint32_t At(int x, int y) { return renderer.GetBitmap().GetPixel(x, y); }

    ui::TestDriver driver;
    ui::Window window;
    ui::WindowRenderer renderer{window};
    ui::Box* root = nullptr;
    CountingView* view = nullptr;
    ui::Control* mark = nullptr;
    ui::Control* over = nullptr;
};

TEST_P(VideoPaintTest, APictureAloneIsCopiedInWithoutComposingTheWindow) {
    Show(0xFF0000FFu);
    const int before = view->composed;
    EXPECT_EQ(renderer.Render(), ui::UiRect(10, 10, 50, 70));
    EXPECT_EQ(view->composed, before);  // copied, not composed
    EXPECT_EQ(At(10, 10), 0xFF0000FFu);
    EXPECT_EQ(At(49, 69), 0xFF0000FFu);
    EXPECT_EQ(At(9, 9), 0u);  // outside the view: untouched
    EXPECT_EQ(At(50, 70), 0u);

    Show(0xFFFFFF00u);  // the next picture replaces it
    renderer.Render();
    EXPECT_EQ(At(30, 40), 0xFFFFFF00u);
    EXPECT_EQ(view->composed, before);

    // With another change in the window the picture is still right, wherever it came from.
    Show(0xFF00FFFFu);
    window.Invalidate(ui::UiRect(0, 0, 20, 20));
    renderer.Render();
    EXPECT_EQ(At(12, 12), 0xFF00FFFFu);
    EXPECT_EQ(At(45, 65), 0xFF00FFFFu);
}

TEST_P(VideoPaintTest, WhatLiesOverTheViewStaysOnTopOfANewPicture) {
    const struct {
        const char* name;
        bool over, mark;
    } cases[] = {
        {"a box over the view", true, false},
        {"a box of the view's own", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        over->SetVisible(c.over);
        mark->SetVisible(c.mark);
        renderer.Render();
        Show(0xFF0000FFu);
        const int before = view->composed;
        renderer.Render();
        EXPECT_GT(view->composed, before);  // composed: something else is in the view's area
        EXPECT_EQ(At(30, 30), 0xFF0000FFu);
        EXPECT_EQ(At(45, 55), c.over ? 0xFFFF0000u : 0xFF0000FFu);
        EXPECT_EQ(At(16, 16), c.mark ? 0xFF00FF00u : 0xFF0000FFu);
        EXPECT_EQ(At(55, 65), c.over ? 0xFFFF0000u : 0u);  // the box's part outside the view
    }
    // Hidden again: copied again, and nothing of the box is left over the picture.
    over->SetVisible(false);
    mark->SetVisible(false);
    renderer.Render();
    Show(0xFF00FF00u);
    const int before = view->composed;
    renderer.Render();
    EXPECT_EQ(view->composed, before);
    EXPECT_EQ(At(45, 55), 0xFF00FF00u);
    EXPECT_EQ(At(16, 16), 0xFF00FF00u);
}

// The picture kept only in the bitmap is what a redraw turns.
TEST_P(VideoPaintTest, ARedrawAfterAPictureShownAsItIsTurnsThatPicture) {
    std::vector<uint32_t> picture(40 * 60, 0xFF0000FFu);  // left half red, right half blue
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 20; ++x) picture[static_cast<size_t>(y) * 40 + x] = 0xFFFF0000u;
    Give(picture, 40, 60);
    renderer.Render();
    EXPECT_EQ(At(15, 15), 0xFFFF0000u);
    view->SetOrientation(0);  // landscape: turned 270 degrees, the left side to the bottom
    view->Redraw();
    ASSERT_EQ(view->PictureWidth(), 40);
    // Scaled from 60 x 40 back to the view's 40 x 60: the filter may round a colour down a little.
    auto red = [](uint32_t p) { return ((p >> 16) & 0xFFu) > 0xF0u && (p & 0xFFu) < 0x10u; };
    auto blue = [](uint32_t p) { return (p & 0xFFu) > 0xF0u && ((p >> 16) & 0xFFu) < 0x10u; };
    EXPECT_TRUE(red(view->PicturePixel(35, 55)));
    EXPECT_TRUE(blue(view->PicturePixel(5, 5)));
    renderer.Render();
    EXPECT_TRUE(red(At(45, 65)));
    EXPECT_TRUE(blue(At(15, 15)));
}

// Pictures the view does not write into its bitmap (it would turn or scale them), or that
// could not be written: refused, the picture shown before stays, and the SDK's copy of a
// refused one is shown instead.
class VideoWriteTest : public VideoPaintTest {};

TEST_P(VideoWriteTest, APictureTheViewDoesNotTakeLeavesItsBitmapAsItWas) {
    Show(0xFF0000FFu);
    const struct {
        const char* name;
        int width, height, direction;
        bool fails;
    } cases[] = {
        {"landscape", 40, 60, 0, false},
        {"of another size", 20, 30, 1, false},
        {"not written", 40, 60, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPicture picture(std::vector<uint32_t>(static_cast<size_t>(c.width) * c.height, 0xFFFF0000u), c.width,
                            c.height);
        picture.fails = c.fails;
        EXPECT_FALSE(view->onTimedPicture(picture, c.direction, handset::QvFrameTime{}));
        EXPECT_EQ(view->PicturePixel(20, 30), 0xFF0000FFu);
        renderer.Render();
        EXPECT_EQ(At(30, 40), 0xFF0000FFu);
    }
    // The timing counts only pictures the view showed.
    handset::QvFrameTime time;
    time.captureUs = 1000;
    time.decodedUs = 2000;
    HeldPicture refused(std::vector<uint32_t>(20 * 30, 0xFFFF0000u), 20, 30);
    EXPECT_FALSE(view->onTimedPicture(refused, 1, time));
    EXPECT_EQ(view->Latency().Get().decoded, 0u);
    HeldPicture taken(std::vector<uint32_t>(40 * 60, 0xFF00FF00u), 40, 60);
    EXPECT_TRUE(view->onTimedPicture(taken, 1, time));
    EXPECT_EQ(view->Latency().Get().decoded, 1u);
    renderer.Render();
    EXPECT_EQ(At(30, 40), 0xFF00FF00u);
}

INSTANTIATE_TEST_SUITE_P(Entries, VideoPaintTest, ::testing::Values(Entry::kCopied, Entry::kWritten),
                         [](const ::testing::TestParamInfo<Entry>& info) {
                             return info.param == Entry::kCopied ? "Copied" : "Written";
                         });
INSTANTIATE_TEST_SUITE_P(Written, VideoWriteTest, ::testing::Values(Entry::kWritten));

}  // namespace paint_test
