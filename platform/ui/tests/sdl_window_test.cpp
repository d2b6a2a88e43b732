// Real windows on an X display: a form opens as an SDL window, real keyboard and mouse
// input from xdotool reaches its controls, and a screenshot of the screen shows it. The
// windows open on a display with a window manager, as on a user's desktop; the stacking a
// program keeps itself on a bare X server is checked there too.

#include <SDL.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"
#include "os/committed_text.h"
#include "os/process.h"
#include "testsupport/desktop_xvfb.h"
#include "testsupport/scratch_dir.h"
#include "ui/base/task_threads.h"
#include "ui/core/modal_loop.h"
#include "ui/core/ui_thread.h"
#include "ui/render/window_renderer.h"
#include "ui/sdl/sdl_display.h"
#include "real_window_env.h"
#include "window_test_env.h"

// Last: Xlib's macros (None, Bool, True) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace real_window_test;

TEST(SdlDisplayInstall, StaysHeadlessWithoutADisplayOrWhenAskedTo) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* headless;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr},  // no display at all
        {"", "", nullptr},            // set but empty
        {":0", nullptr, "1"},         // a display, but the headless switch is on
        {nullptr, "wayland-0", "1"},
    };
    for (const Case& c : cases) {
        ScopedEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland), h("SKYLET_HEADLESS", c.headless);
        EXPECT_FALSE(ui::InstallDisplayBackendIfAvailable()) << (c.display ? c.display : "-");
        EXPECT_FALSE(ui::IsDisplayBackendInstalled());
    }
}

TEST(SdlDisplayInstall, DisplayThatCannotBeReachedLeavesHeadless) {
    ScopedEnv d("DISPLAY", ":4999"), w("WAYLAND_DISPLAY", nullptr), h("SKYLET_HEADLESS", nullptr);
    EXPECT_FALSE(ui::InstallDisplayBackendIfAvailable());
    EXPECT_FALSE(ui::IsDisplayBackendInstalled());
}

SDL_Window* SdlWindowTitled(const std::string& title);

std::chrono::microseconds CpuTime() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The UI loop's own tests: the test display's turn, the display backend on it and a UI
// message loop; OpenWindow shows a small window there.
class SdlUiLoop : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DISPLAY();
        ASSERT_TRUE(turn_.Take(desktop_test::TestDisplay::Name()));
        display_.emplace("DISPLAY", desktop_test::TestDisplay::Name().c_str());
        headless_.emplace("SKYLET_HEADLESS", nullptr);
        ui::BindUiThread();
        ASSERT_TRUE(ui::InstallDisplayBackendIfAvailable());
        installed_ = true;
        loop_.emplace(nbase::MessageLoop::Type::kUI);
    }
    void TearDown() override {
        if (window_) window_->DestroyWindow();
        window_.reset();
        loop_.reset();
        // The display closes: an X error still pending would surface here.
        if (installed_) ui::UninstallDisplayBackend();
    }
    // Shows a window titled `title` and runs what showing it left to do.
    void OpenWindow(const wchar_t* title) {
        window_ = std::make_unique<ui::Window>();
        ASSERT_NE(window_->Create(nullptr, title, ui::WS_POPUP, 0, false, ui::UiRect(20, 20, 120, 120)), nullptr);
        window_->ShowWindow();
        while (ui::RunUiWorkOnce()) {}
    }

    nbase::MessageLoop& loop() { return *loop_; }

private:
    DisplayTurn turn_;
    std::optional<ScopedEnv> display_, headless_;
    bool installed_ = false;
    std::optional<nbase::MessageLoop> loop_;
    std::unique_ptr<ui::Window> window_;
};

// The UI loop with real windows open: it sleeps in SDL's event wait, yet work posted from
// other threads and delayed work run on time, and a window's events reach it.
TEST_F(SdlUiLoop, SleepsWhileIdleAndWakesForPostedAndDelayedWork) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"loop"));
    auto& loop = this->loop();
    auto runner = loop.task_runner();
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration delayed_at{}, posted_at{};
    ASSERT_TRUE(runner->PostDelayedTask([&] { delayed_at = std::chrono::steady_clock::now() - start; }, 150ms));
    // Ends the test should the loop never wake for the post.
    ASSERT_TRUE(runner->PostDelayedTask([&] { loop.Quit(); }, 5s));
    std::thread other([&] {
        std::this_thread::sleep_for(800ms);
        runner->PostTask([&] {
            posted_at = std::chrono::steady_clock::now() - start;
            loop.Quit();
        });
    });
    const auto cpu_before = CpuTime();
    loop.Run();
    const auto cpu = CpuTime() - cpu_before;
    other.join();
    // The delayed task ran when due, not only when the post woke the loop.
    EXPECT_GE(delayed_at, 150ms);
    EXPECT_LT(delayed_at, 700ms);
    EXPECT_GE(posted_at, 800ms);
    EXPECT_LT(posted_at, 3000ms) << "the post from another thread did not wake the loop";
    // Mostly asleep: a loop that polled would burn most of the 800 ms.
    EXPECT_LT(cpu, 300ms) << "the idle loop kept the processor busy";
}

// Loops that run the UI thread's work themselves (test drivers) wait for it as the pump does:
// asleep until a post from another thread, which ends the wait at once.
TEST_F(SdlUiLoop, AWaitForUiWorkSleepsUntilAPostFromAnotherThread) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"wait"));
    auto& loop = this->loop();
    auto runner = loop.task_runner();
    std::atomic<bool> ran{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(300ms);
        runner->PostTask([&] { ran = true; });
    });
    int waits = 0;
    while (!ran && std::chrono::steady_clock::now() - start < 5s) {
        if (ui::RunUiWorkOnce()) continue;
        ui::WaitForUiWork(10s);
        ++waits;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    other.join();
    EXPECT_TRUE(ran.load());
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3000ms) << "the post did not end the wait";
    // A few window events may end a wait too; a wait that only slept a little would end
    // hundreds of times in 300 ms.
    EXPECT_LT(waits, 20);
}

// A box shown modally on the UI thread sleeps in the window system's wait until its next
// timer, yet a post from another thread ends the wait at once: a box left open neither wakes
// the thread hundreds of times a second nor delays what other threads send it.
TEST_F(SdlUiLoop, AModalBoxSleepsUntilItsNextTimerAndWakesForAPost) {
    ASSERT_TRUE(nbase::TaskThreads::Attach(ui::kUiThreadId));
    struct Detach {
        ~Detach() { nbase::TaskThreads::Detach(); }
    } detach;
    auto runner = loop().task_runner();
    ui::Window box;
    ASSERT_NE(box.Create(nullptr, L"box", ui::WS_POPUP, 0, false, ui::UiRect(40, 40, 160, 120)), nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration delayed_at{}, closed_at{};
    ASSERT_TRUE(runner->PostDelayedTask([&] { delayed_at = std::chrono::steady_clock::now() - start; }, 300ms));
    // Ends the test should the box never wake for the post.
    ASSERT_TRUE(runner->PostDelayedTask([&] { box.Close(); }, 5s));
    std::thread other([&] {
        std::this_thread::sleep_for(400ms);
        runner->PostTask([&] {
            closed_at = std::chrono::steady_clock::now() - start;
            box.Close();
        });
    });
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    box.ShowModal();
    getrusage(RUSAGE_THREAD, &after);
    other.join();
    EXPECT_GE(delayed_at, 300ms);
    EXPECT_LT(delayed_at, 600ms) << "the box's loop slept past its timer";
    EXPECT_GE(closed_at, 400ms);
    EXPECT_LT(closed_at, 700ms) << "the post from another thread did not wake the box's loop";
    // Mapping the box and its paint take a few switches; a loop that woke every few
    // milliseconds would take hundreds in 400 ms.
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 40) << "the box's loop kept waking";
}

// Windows that come and go while other threads keep waking the UI loop: no wake-up reaches
// a window as it is destroyed, and no X error (reported once the display closes) ends the
// process.
TEST_F(SdlUiLoop, WindowsComingAndGoingWhileOtherThreadsWakeTheLoopEndCleanly) {
    auto& loop = this->loop();
    int made = 0;
    auto runner = loop.task_runner();
    std::atomic<bool> stop{false};
    std::vector<std::thread> wakers;
    for (int i = 0; i < 3; ++i) {
        wakers.emplace_back([&] {
            while (!stop) {
                runner->PostTask([] {});
                std::this_thread::sleep_for(100us);
            }
        });
    }
    // Each window lives for one pass of the loop's sleep, then the next one opens.
    std::unique_ptr<ui::Window> window;
    const auto end = std::chrono::steady_clock::now() + 2s;
    std::function<void()> next = [&] {
        if (window) window->DestroyWindow();
        if (std::chrono::steady_clock::now() > end) {
            window.reset();
            loop.Quit();
            return;
        }
        window = std::make_unique<ui::Window>();
        if (window->Create(nullptr, L"churn", ui::WS_POPUP, 0, false, ui::UiRect(30, 30, 90, 90))) ++made;
        window->ShowWindow();
        runner->PostDelayedTask([&] { next(); }, 1ms);
    };
    ASSERT_TRUE(runner->PostTask([&] { next(); }));
    loop.Run();
    stop = true;
    for (auto& t : wakers) t.join();
    EXPECT_GT(made, 20);
}

// A window on an X server of its own, then the server goes away (it crashed, the desktop
// session ended). Ends the process: with what the program does then, or in SIGALRM when it
// hangs.
[[noreturn]] void ShowAWindowAndLoseItsDisplay() {
    alarm(20);
    desktop_test::Xvfb server;
    if (server.name().empty()) _exit(3);
    ScopedEnv d("DISPLAY", server.name().c_str()), h("SKYLET_HEADLESS", nullptr);
    ui::BindUiThread();
    if (!ui::InstallDisplayBackendIfAvailable()) _exit(4);
    ui::Window window;
    if (window.Create(nullptr, L"lost", ui::WS_POPUP, 0, false, ui::UiRect(20, 20, 120, 120)) == nullptr) _exit(5);
    window.ShowWindow();
    ui::RunPendingUiTasks();
    server.Stop();
    for (int i = 0; i < 1000; ++i) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(10ms);
    }
    _exit(6);  // the loss was never seen
}

// Losing the display ends the program at once, instead of hanging in its clean-up on the
// dead connection.
TEST(SdlDisplayLostDeathTest, LosingTheDisplayEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowAWindowAndLoseItsDisplay(), testing::ExitedWithCode(1), "connection to the X display was lost");
}

// A stream of window events that never pauses (two windows of a desktop trading the focus
// and all that follows from it) does not keep the UI loop from its tasks: a quit asked from
// another thread (a signal's watcher) ends the loop.
TEST_F(SdlUiLoop, AQuitAskedWhileWindowEventsKeepComingEndsTheLoop) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"stream"));
    auto& loop = this->loop();
    const Uint32 id = SDL_GetWindowID(SdlWindowTitled("stream"));
    ASSERT_NE(id, 0u);
    // Events for the window, more than the loop handles, until the loop has ended or
    // (should the quit never be taken) for 20 s: the queue never runs dry. They go in
    // batches, one lock of SDL's queue each, so the sender does not fight the loop and
    // the quit for that lock; and the queue never overflows, as a refused event leaves
    // SDL's error text in the sender thread's storage, which SDL frees only for threads
    // of its own.
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = SDL_WINDOWEVENT_ENTER;
        std::vector<SDL_Event> batch(256, event);
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (!stop && std::chrono::steady_clock::now() < give_up) {
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) >= 8192) {
                std::this_thread::sleep_for(100us);
                continue;
            }
            SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_ADDEVENT, 0, 0);
        }
    });
    std::chrono::steady_clock::time_point asked;
    std::thread quitter([&] {
        std::this_thread::sleep_for(300ms);
        asked = std::chrono::steady_clock::now();
        loop.Quit();  // as a quit signal's watcher asks it, from its own thread
    });
    loop.Run();
    const auto took = std::chrono::steady_clock::now() - asked;
    stop = true;
    sender.join();
    quitter.join();
    EXPECT_LT(took, 5s) << "the loop ended only once the events stopped";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(SdlWindowTest, RealInputReachesTheFormAndTheScreenShowsIt) {
    const std::string title = "sdl-e2e-" + std::to_string(getpid());
    auto* form = new ui_test::TestForm(L"SdlForm", L"SdlForm", L"sdl_form.xml");
    int clicks = 0;
    form->on_init = [&](ui_test::TestForm* f) {
        f->FindControl(L"btn_ok")->AttachClick([&, f](ui::EventArgs*) {
            ++clicks;
            f->FindControl(L"swatch")->SetBkColor(L"#FFE03020");
            return true;
        });
    };
    ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"SdlForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    const ui::HWND hwnd = form->GetHWND();
    form->SetWindowText(std::wstring(title.begin(), title.end()));
    form->SetWindowPos(nullptr, 150, 120, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    form->ShowWindow();
    driver->RunUntilIdle();

    // The window is mapped where the toolkit placed it, at the toolkit's size.
    const ::Window xwin = WaitForMappedWindow(title);
    ASSERT_NE(xwin, 0u) << "the form's window never appeared on the display";
    const auto origin = ScreenOrigin(xwin);
    ASSERT_TRUE(origin);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(x_, xwin, &attrs));
    const ui::UiRect rc = form->GetWindowRect();
    EXPECT_EQ(origin->x, rc.left);
    EXPECT_EQ(origin->y, rc.top);
    EXPECT_EQ(attrs.width, rc.GetWidth());
    EXPECT_EQ(attrs.height, rc.GetHeight());

    // Real keys typed into the edit box (focused by a real click) arrive as its text.
    ui::Control* edit = form->FindControl(L"edit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(ClickScreen(CentreOnScreen(*origin, edit)));
    ASSERT_TRUE(driver->RunUntil([&] { return ui::IsWindow(hwnd) && form->GetFocus() == edit; }, 10s))
        << "the click did not focus the edit box";
    ASSERT_TRUE(Run({"xdotool", "type", "--delay", "30", "Hello 42"}));
    EXPECT_TRUE(driver->RunUntil([&] { return driver->Text(form, L"edit") == L"Hello 42"; }, 10s))
        << "edit box holds: " << Narrow(driver->Text(form, L"edit"));
    // Each typed character was one commit of the window's input method; the last is kept.
    os::CommittedText committed;
    ASSERT_TRUE(os::ProcessCommittedTexts().Last(reinterpret_cast<os::WindowId>(hwnd), &committed));
    EXPECT_EQ(committed.bytes, "2");
    EXPECT_EQ(committed.encoding, os::TextEncoding::kUtf8);
    // A key the edit box handles itself: Backspace takes the last character.
    ASSERT_TRUE(Run({"xdotool", "key", "BackSpace"}));
    EXPECT_TRUE(driver->RunUntil([&] { return driver->Text(form, L"edit") == L"Hello 4"; }, 10s));

    // The screen shows the form's own picture: the swatch's colour where the swatch is.
    testsupport::ScratchDir dir;
    ui::Control* swatch = form->FindControl(L"swatch");
    const ui::UiPoint swatch_at = CentreOnScreen(*origin, swatch);
    EXPECT_TRUE(driver->RunUntil(
        [&] { return Screenshot(dir / "before.png") && PngPixel(dir / "before.png", swatch_at) == 0x1E90FFu; }, 10s))
        << "the swatch is not on the screen";

    // A real click on the button reaches its handler, and what the handler changed is
    // repainted on the screen.
    ASSERT_TRUE(ClickScreen(CentreOnScreen(*origin, form->FindControl(L"btn_ok"))));
    EXPECT_TRUE(driver->RunUntil([&] { return clicks == 1; }, 10s)) << "the click never reached the button";
    EXPECT_TRUE(driver->RunUntil(
        [&] { return Screenshot(dir / "after.png") && PngPixel(dir / "after.png", swatch_at) == 0xE03020u; }, 10s))
        << "the repaint did not reach the screen";
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(std::filesystem::file_size(dir / "after.png") > 0);
}

}  // namespace

namespace {

// The stacking of a box and its owner: the same on a desktop's display, where the window
// manager keeps it, and on a bare X server, where the program keeps it itself. Each check
// runs in the suite of either display.
class SdlBareWindowTest : public SdlWindowTest {
protected:
    const std::string& DisplayName() const override { return desktop_test::BareTestDisplay::Name(); }
    const char* MissingDisplay() const override {
        return "no X display without a window manager: Xvfb could not be started";
    }
};

void CheckModalBoxIsKeptAboveItsOwnerAndClicksOnTheOwnerBringItBack(SdlWindowTest& t) {
    const std::string tag = std::to_string(getpid());
    auto open = [&](const std::wstring& id, ui::HWND owner, const std::string& title, int x, int y, int* clicks) {
        auto* form = new ui_test::TestForm(L"SdlForm", id, L"sdl_form.xml");
        form->on_init = [clicks](ui_test::TestForm* f) {
            f->FindControl(L"btn_ok")->AttachClick([clicks](ui::EventArgs*) {
                ++*clicks;
                return true;
            });
        };
        EXPECT_TRUE(form->RegisterAndCreate(owner, id, ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->SetWindowText(std::wstring(title.begin(), title.end()));
        form->SetWindowPos(nullptr, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        return form;
    };
    int owner_clicks = 0, box_clicks = 0;
    auto* owner = open(L"owner", nullptr, "sdl-owner-" + tag, 150, 120, &owner_clicks);
    owner->ShowWindow();
    auto* box = open(L"box", owner->GetHWND(), "sdl-box-" + tag, 400, 300, &box_clicks);
    // Layered windows are plain on a display without per-pixel transparency: no shadow.
    EXPECT_TRUE(box->GetShadowCorner().IsZero());
    box->ShowModalFake(owner->GetHWND());
    t.driver->RunUntilIdle();
    ASSERT_FALSE(owner->IsWindowEnabled());

    const ::Window owner_x = t.WaitForMappedWindow("sdl-owner-" + tag);
    const ::Window box_x = t.WaitForMappedWindow("sdl-box-" + tag);
    ASSERT_NE(owner_x, 0u);
    ASSERT_NE(box_x, 0u);
    EXPECT_NE(owner_x, box_x);
    ::Window transient_for = 0;
    ASSERT_TRUE(XGetTransientForHint(t.x_, box_x, &transient_for));
    EXPECT_EQ(transient_for, owner_x) << "the box is not marked as its owner's";

    // The user goes to another program; then clicks the button of the disabled owner.
    ui::SetActiveWindowFromSystem(nullptr);
    const auto origin = t.ScreenOrigin(owner_x);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(t.ClickScreen(t.CentreOnScreen(*origin, owner->FindControl(L"btn_ok"))));
    EXPECT_TRUE(t.driver->RunUntil([&] { return ui::GetActiveWindow() == box->GetHWND(); }, 10s))
        << "the click on the owner did not bring the box back";
    EXPECT_EQ(owner_clicks, 0) << "a disabled owner took a click";
    // On the screen the box is above its owner and has the keyboard.
    EXPECT_TRUE(t.driver->RunUntil([&] { return t.StackedAbove(owner_x, box_x); }, 10s));
    EXPECT_TRUE(t.driver->RunUntil(
        [&] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(t.x_, &focus, &revert);
            return focus == box_x;
        },
        10s))
        << "the keyboard did not go to the box";

    // Once the box is gone the owner takes clicks again.
    box->Close();
    ASSERT_TRUE(t.driver->RunUntil([&] { return owner->IsWindowEnabled(); }, 10s));
    ASSERT_TRUE(t.ClickScreen(t.CentreOnScreen(*origin, owner->FindControl(L"btn_ok"))));
    EXPECT_TRUE(t.driver->RunUntil([&] { return owner_clicks == 1; }, 10s));
    EXPECT_EQ(box_clicks, 0);
}

// A window shown before its owner (a box a sign-in raises while the main window is still
// being made) stays above the owner once the owner is mapped on top of the stack.
void CheckOwnedWindowShownBeforeItsOwnerStaysAboveIt(SdlWindowTest& t) {
    const std::string tag = std::to_string(getpid());
    auto open = [&](const std::wstring& id, ui::HWND owner, const std::string& title, int x, int y) {
        auto* form = new ui_test::TestForm(L"SdlForm", id, L"sdl_form.xml");
        EXPECT_TRUE(form->RegisterAndCreate(owner, id, ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->SetWindowText(std::wstring(title.begin(), title.end()));
        form->SetWindowPos(nullptr, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        return form;
    };
    auto* owner = open(L"late_owner", nullptr, "sdl-late-owner-" + tag, 150, 120);
    auto* owned = open(L"early_box", owner->GetHWND(), "sdl-early-box-" + tag, 300, 250);
    owned->ShowWindow(true, false);
    t.driver->RunUntilIdle();
    const ::Window owned_x = t.WaitForMappedWindow("sdl-early-box-" + tag);
    ASSERT_NE(owned_x, 0u);
    owner->ShowWindow(true, false);
    t.driver->RunUntilIdle();
    const ::Window owner_x = t.WaitForMappedWindow("sdl-late-owner-" + tag);
    ASSERT_NE(owner_x, 0u);
    EXPECT_TRUE(t.driver->RunUntil([&] { return t.StackedAbove(owner_x, owned_x); }, 10s))
        << "the owner was mapped over the window it owns";
    owned->Close();
    owner->Close();
    t.driver->RunUntilIdle();
}

TEST_F(SdlWindowTest, AModalBoxIsAWindowOfItsOwnKeptAboveItsOwnerAndClicksOnTheOwnerBringItBack) {
    CheckModalBoxIsKeptAboveItsOwnerAndClicksOnTheOwnerBringItBack(*this);
}
TEST_F(SdlBareWindowTest, AModalBoxIsAWindowOfItsOwnKeptAboveItsOwnerAndClicksOnTheOwnerBringItBack) {
    CheckModalBoxIsKeptAboveItsOwnerAndClicksOnTheOwnerBringItBack(*this);
}
TEST_F(SdlWindowTest, AnOwnedWindowShownBeforeItsOwnerStaysAboveIt) {
    CheckOwnedWindowShownBeforeItsOwnerStaysAboveIt(*this);
}
TEST_F(SdlBareWindowTest, AnOwnedWindowShownBeforeItsOwnerStaysAboveIt) {
    CheckOwnedWindowShownBeforeItsOwnerStaysAboveIt(*this);
}

}  // namespace

namespace {

// Counts the key presses and clicks a window gets, before its own handling.
class KeyCounter : public ui::IUIMessageFilter {
public:
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool&) override {
        if (msg == ui::WM_KEYDOWN && wparam == 'X') ++x_downs;
        if (msg == ui::WM_LBUTTONDOWN) ++presses;
        return 0;
    }
    int x_downs = 0;
    int presses = 0;
};

TEST_F(SdlWindowTest, AWindowWithItsInputMethodOffGetsKeysButNoText) {
    const std::string title = "sdl-ime-" + std::to_string(getpid());
    auto* form = new ui_test::TestForm(L"SdlForm", L"ime", L"sdl_form.xml");
    ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"ime", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    KeyCounter keys;
    form->AddMessageFilter(&keys);
    // The counter goes before the window does, however the test ends.
    struct Unhook {
        ui::HWND hwnd;
        KeyCounter* keys;
        ~Unhook() {
            if (ui::Window* w = ui::WindowFromHandle(hwnd)) w->RemoveMessageFilter(keys);
        }
    } unhook{form->GetHWND(), &keys};
    form->SetWindowText(std::wstring(title.begin(), title.end()));
    form->SetWindowPos(nullptr, 200, 150, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    form->ShowWindow();
    const ::Window xwin = WaitForMappedWindow(title);
    ASSERT_NE(xwin, 0u);
    const auto origin = ScreenOrigin(xwin);
    ASSERT_TRUE(origin);
    ui::Control* edit = form->FindControl(L"edit");
    ASSERT_TRUE(ClickScreen(CentreOnScreen(*origin, edit)));
    ASSERT_TRUE(driver->RunUntil([&] { return form->GetFocus() == edit; }, 10s))
        << "presses seen: " << keys.presses << ", edit at " << edit->GetPos().left << "," << edit->GetPos().top
        << ", window at " << form->GetWindowRect().left << "," << form->GetWindowRect().top << ", on screen at "
        << origin->x << "," << origin->y;

    ui::SetWindowInputMethodEnabled(form->GetHWND(), false);
    ASSERT_TRUE(Run({"xdotool", "type", "--delay", "30", "xx"}));
    EXPECT_TRUE(driver->RunUntil([&] { return keys.x_downs == 2; }, 10s)) << "the key presses did not arrive";
    driver->RunUntil([] { return false; }, 100ms);  // text that would follow the keys
    EXPECT_EQ(driver->Text(form, L"edit"), L"");

    ui::SetWindowInputMethodEnabled(form->GetHWND(), true);
    ASSERT_TRUE(Run({"xdotool", "type", "--delay", "30", "xy"}));
    EXPECT_TRUE(driver->RunUntil([&] { return driver->Text(form, L"edit") == L"xy"; }, 10s));
    EXPECT_EQ(keys.x_downs, 3);
}

}  // namespace

namespace {

// A display with a compositing manager: the test's own connection holds the selection a
// compositor would.
class SdlCompositedWindowTest : public SdlWindowTest {
protected:
    void BeforeInstall() override {
        const ::Window owner = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
        const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x_));
        XSetSelectionOwner(x_, XInternAtom(x_, selection.c_str(), False), owner, CurrentTime);
        XSync(x_, False);
    }
};

TEST_F(SdlCompositedWindowTest, ALayeredFormIsTranslucentAroundItsContentWithAShadowInset) {
    const std::string title = "sdl-layered-" + std::to_string(getpid());
    auto* form = new ui_test::TestForm(L"SdlForm", L"layered", L"sdl_form.xml");
    ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"layered", ui::WS_CAPTION | ui::WS_SYSMENU, 0, /*layered=*/true));
    ASSERT_TRUE(form->IsLayeredWindow());
    const ui::UiRect shadow = form->GetShadowCorner();
    ASSERT_FALSE(shadow.IsZero()) << "a layered form on a compositing display has its shadow";
    form->SetWindowText(std::wstring(title.begin(), title.end()));
    form->SetWindowPos(nullptr, 100, 100, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    form->ShowWindow();
    const ::Window xwin = WaitForMappedWindow(title);
    ASSERT_NE(xwin, 0u);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(x_, xwin, &attrs));
    EXPECT_EQ(attrs.depth, 32) << "the window has no alpha channel";

    // The window's own pixels: see-through at the outer edge of the shadow inset, the
    // swatch's opaque colour inside the content. The swatch is where the layout put it,
    // looked up again each time: the window may be mapped before its first layout ran.
    ui::Control* swatch = form->FindControl(L"swatch");
    ui::UiRect r;
    unsigned long corner = 0, inside = 0;
    EXPECT_TRUE(driver->RunUntil(
        [&] {
            r = swatch->GetPos();
            if (r.IsZero()) return false;
            const int sx = static_cast<int>((r.left + r.right) / 2), sy = static_cast<int>((r.top + r.bottom) / 2);
            XSync(x_, False);
            XImage* image = XGetImage(x_, xwin, 0, 0, static_cast<unsigned>(attrs.width),
                                      static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
            if (!image) return false;
            corner = XGetPixel(image, 0, 0);
            inside = XGetPixel(image, sx, sy);
            XDestroyImage(image);
            return (corner >> 24) < 0xFF && inside == 0xFF1E90FFul;
        },
        10s))
        << "the shadow inset is not translucent or the content is not shown: corner " << std::hex << corner
        << ", swatch " << inside;
    EXPECT_GE(r.left, shadow.left);
}

}  // namespace

namespace {

// Runs a tool from another thread (the UI thread is busy); says whether it succeeded, with
// its output.
std::optional<std::string> RunFromOtherThread(const std::vector<std::string>& args) {
    return os::RunAndCapture(ToolPath(args[0]), {args.begin() + 1, args.end()}, 10s);
}

TEST_F(SdlWindowTest, AModalLoopTakesRealInputUntilItsBoxCloses) {
    const std::string title = "sdl-modal-" + std::to_string(getpid());
    auto* box = new ui_test::TestForm(L"SdlForm", L"modal", L"sdl_form.xml");
    box->on_init = [](ui_test::TestForm* f) {
        f->FindControl(L"btn_ok")->AttachClick([f](ui::EventArgs*) {
            f->Close(7);
            return true;
        });
    };
    ASSERT_TRUE(box->RegisterAndCreate(nullptr, L"modal", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    box->SetWindowText(std::wstring(title.begin(), title.end()));
    box->SetWindowPos(nullptr, 300, 200, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    box->LayoutIfNeeded();
    const ui::UiRect button = box->FindControl(L"btn_ok")->GetPos();
    const ui::HWND hwnd = box->GetHWND();
    const std::string display = DisplayName();

    // The user, from outside: waits for the box and clicks its button. Should that fail,
    // the box is closed with another code so the test ends instead of hanging.
    std::thread user([&] {
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < give_up) {
            auto id = RunFromOtherThread({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
            if (id && !id->empty()) {
                Display* d = XOpenDisplay(display.c_str());
                int x = 0, y = 0;
                ::Window child;
                XTranslateCoordinates(d, std::stoul(*id), DefaultRootWindow(d), 0, 0, &x, &y, &child);
                XCloseDisplay(d);
                const int cx = x + static_cast<int>((button.left + button.right) / 2);
                const int cy = y + static_cast<int>((button.top + button.bottom) / 2);
                if (RunFromOtherThread({"xdotool", "mousemove", std::to_string(cx), std::to_string(cy), "click", "1"}))
                    break;
            }
            std::this_thread::sleep_for(20ms);
        }
        const auto wait_close = std::chrono::steady_clock::now() + 10s;
        while (ui::IsWindow(hwnd) && std::chrono::steady_clock::now() < wait_close) std::this_thread::sleep_for(20ms);
        ui::PostMessage(hwnd, ui::WM_CLOSE, 99, 0);
    });
    const ui::UINT code = box->ShowModal();
    user.join();
    EXPECT_EQ(code, 7u) << "the click never reached the box while its modal loop ran";
}

}  // namespace

namespace {

// Records the files dropped on a window.
class DropRecorder : public ui::IUIMessageFilter {
public:
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool&) override {
        if (msg == ui::WM_DROPFILES) drops.push_back(*reinterpret_cast<const std::vector<std::wstring>*>(wparam));
        return 0;
    }
    std::vector<std::vector<std::wstring>> drops;
};

// The SDL window of a title, by its id.
SDL_Window* SdlWindowTitled(const std::string& title) {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && title == SDL_GetWindowTitle(w)) return w;
    }
    return nullptr;
}

void PushDrop(Uint32 type, Uint32 windowId, const std::string& file = {}) {
    SDL_Event event{};
    event.drop.type = type;
    event.drop.windowID = windowId;
    event.drop.file = file.empty() ? nullptr : SDL_strdup(file.c_str());
    SDL_PushEvent(&event);
}

TEST_F(SdlWindowTest, FilesDroppedOnAWindowThatAcceptsThemArriveInOrder) {
    const std::string title = "sdl-drop-" + std::to_string(getpid());
    auto* form = new ui_test::TestForm(L"SdlForm", L"drop", L"sdl_form.xml");
    ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"drop", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    DropRecorder recorder;
    form->AddMessageFilter(&recorder);
    struct Unhook {
        ui::HWND hwnd;
        DropRecorder* recorder;
        ~Unhook() {
            if (ui::Window* w = ui::WindowFromHandle(hwnd)) w->RemoveMessageFilter(recorder);
        }
    } unhook{form->GetHWND(), &recorder};
    form->SetWindowText(std::wstring(title.begin(), title.end()));
    form->ShowWindow();
    driver->RunUntilIdle();
    SDL_Window* sdl = SdlWindowTitled(title);
    ASSERT_NE(sdl, nullptr);
    const Uint32 id = SDL_GetWindowID(sdl);
    const std::string longPath = "/tmp/" + std::string(300, 'x') + "/文件 1.apk";

    // Not accepting files: the drop is dropped.
    PushDrop(SDL_DROPBEGIN, id);
    PushDrop(SDL_DROPFILE, id, "/tmp/a.apk");
    PushDrop(SDL_DROPCOMPLETE, id);
    driver->RunUntil([] { return false; }, 200ms);
    EXPECT_TRUE(recorder.drops.empty());

    form->DragAcceptFiles(true);
    PushDrop(SDL_DROPBEGIN, id);
    PushDrop(SDL_DROPFILE, id, "/tmp/b.txt");
    PushDrop(SDL_DROPTEXT, id, "not a file");
    PushDrop(SDL_DROPFILE, id, longPath);
    PushDrop(SDL_DROPCOMPLETE, id);
    ASSERT_TRUE(driver->RunUntil([&] { return !recorder.drops.empty(); }, 5s));
    ASSERT_EQ(recorder.drops.size(), 1u);
    EXPECT_EQ(recorder.drops[0], (std::vector<std::wstring>{L"/tmp/b.txt", Utf8ToWide(longPath)}));
}

// The file manager's half of a drag and drop at a screen point (tools/xdnd_drop.py), run while
// the UI answers it; what the tool said, its complaints included.
std::string DropFromTheDesktop(SdlWindowTest& t, ui::UiPoint at, const std::string& file) {
    static const std::filesystem::path tool =
        std::filesystem::path(SKYLET_TEST_SOURCE_DIR) / ".." / ".." / ".." / "tools" / "xdnd_drop.py";
    os::SpawnOptions options;
    options.output = os::ChildOutput::kPipe;
    options.errorToOutput = true;
    os::Process drop = os::Process::Spawn(
        "/usr/bin/python3",
        {tool.string(), std::to_string(static_cast<int>(at.x)), std::to_string(static_cast<int>(at.y)), file}, options);
    if (!drop.started()) return "(not started)";
    std::string said;
    t.driver->RunUntil([&] { return drop.ReadAll(&said, std::chrono::steady_clock::now() + 1ms, 1 << 16); }, 20s);
    drop.WaitUntil(std::chrono::steady_clock::now() + 2s);
    return said;
}

// Drops from the desktop on a window that takes files, owned by one that takes none (as a
// phone window owns its upload window), with a box of the owner's over part of it: each drop
// on the window arrives, before and after one on the box, and the box, which takes no files,
// is no drop target: the file manager is told so instead of the drop finishing into nothing.
TEST_F(SdlWindowTest, DesktopDropsReachTheWindowThatTakesFilesAndAreRefusedByOthersOverIt) {
    if (!os::IsProgram("/usr/bin/python3")) MISSING_PREREQUISITE("no /usr/bin/python3");
    const std::string tag = std::to_string(getpid());
    auto open = [&](const std::wstring& id, ui::HWND owner, const std::string& title, int x, int y) {
        auto* form = new ui_test::TestForm(L"SdlForm", id, L"sdl_form.xml");
        EXPECT_TRUE(form->RegisterAndCreate(owner, id, ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->SetWindowText(Utf8ToWide(title));
        form->SetWindowPos(nullptr, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        return form;
    };
    auto* phone = open(L"phone", nullptr, "sdl-phone-" + tag, 100, 100);
    phone->ShowWindow();
    auto* upload = open(L"upload", phone->GetHWND(), "sdl-upload-" + tag, 200, 160);
    upload->DragAcceptFiles(true);
    DropRecorder recorder;
    upload->AddMessageFilter(&recorder);
    struct Unhook {
        ui::HWND hwnd;
        DropRecorder* recorder;
        ~Unhook() {
            if (ui::Window* w = ui::WindowFromHandle(hwnd)) w->RemoveMessageFilter(recorder);
        }
    } unhook{upload->GetHWND(), &recorder};
    upload->ShowWindow();
    const ::Window phone_x = WaitForMappedWindow("sdl-phone-" + tag);
    const ::Window upload_x = WaitForMappedWindow("sdl-upload-" + tag);
    ASSERT_NE(phone_x, 0u);
    ASSERT_NE(upload_x, 0u);
    driver->RunUntil([] { return false; }, 300ms);
    const auto origin = ScreenOrigin(upload_x);
    ASSERT_TRUE(origin);
    // Its left part: clear of the box to come.
    const ui::UiPoint onUpload{origin->x + 40, origin->y + 100};
    auto dropped = [&](std::size_t count) {
        return driver->RunUntil([&] { return recorder.drops.size() >= count; }, 5s) && recorder.drops.size() == count;
    };

    EXPECT_EQ(DropFromTheDesktop(*this, onUpload, "/tmp/one.apk"), "dropped 1 file(s)\n");
    EXPECT_TRUE(dropped(1));
    EXPECT_EQ(DropFromTheDesktop(*this, onUpload, "/tmp/two.apk"), "dropped 1 file(s)\n");
    ASSERT_TRUE(dropped(2));
    EXPECT_EQ(recorder.drops[1], std::vector<std::wstring>{L"/tmp/two.apk"});

    // The box comes up over the window's right part and is raised, as when the user clicks it.
    auto* box = open(L"box", phone->GetHWND(), "sdl-box-" + tag, 340, 200);
    box->ShowWindow();
    const ::Window box_x = WaitForMappedWindow("sdl-box-" + tag);
    ASSERT_NE(box_x, 0u);
    ASSERT_TRUE(Run({"xdotool", "windowactivate", "--sync", std::to_string(box_x)}));
    driver->RunUntil([&] { return StackedAbove(upload_x, box_x); }, 5s);
    ASSERT_TRUE(StackedAbove(upload_x, box_x));
    const auto boxOrigin = ScreenOrigin(box_x);
    ASSERT_TRUE(boxOrigin);
    const ui::UiPoint onBox{boxOrigin->x + 60, boxOrigin->y + 60};
    ASSERT_GT(onBox.x, origin->x);
    const std::string onTheBox = DropFromTheDesktop(*this, onBox, "/tmp/lost.apk");
    EXPECT_NE(onTheBox.find("no window taking drops"), std::string::npos)
        << "the box took a drop it throws away; the file manager said: " << onTheBox;
    EXPECT_TRUE(dropped(2));

    EXPECT_EQ(DropFromTheDesktop(*this, onUpload, "/tmp/three.apk"), "dropped 1 file(s)\n");
    ASSERT_TRUE(dropped(3));
    EXPECT_EQ(recorder.drops[2], std::vector<std::wstring>{L"/tmp/three.apk"});
    box->Close();
    upload->Close();
    phone->Close();
    driver->RunUntilIdle();
}

// The tooltip windows mapped on the display: viewable top-level windows the window manager
// leaves alone and is told are tooltips. 0 when there is none.
::Window MappedToolTip(Display* x) {
    const Atom type = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltip = XInternAtom(x, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    ::Window root_ret, parent_ret, *children = nullptr;
    unsigned count = 0;
    XSync(x, False);
    if (!XQueryTree(x, DefaultRootWindow(x), &root_ret, &parent_ret, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(x, children[i], &attrs) || attrs.map_state != IsViewable || !attrs.override_redirect)
            continue;
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, children[i], type, 0, 1, False, XA_ATOM, &actual, &format, &items, &left, &data) ==
                Success &&
            data != nullptr) {
            if (items == 1 && *reinterpret_cast<Atom*>(data) == tooltip) found = children[i];
            XFree(data);
        }
    }
    XFree(children);
    return found;
}

TEST_F(SdlWindowTest, ThePointerRestingOnAToolButtonMapsATooltipThatLeavesTheFocusWithTheForm) {
    const std::string title = "sdl-tip-" + std::to_string(getpid());
    auto* form = new ui_test::TestForm(L"SdlForm", L"tip", L"tooltip_form.xml");
    ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"tip", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    form->SetWindowText(std::wstring(title.begin(), title.end()));
    form->SetWindowPos(nullptr, 150, 120, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    form->ShowWindow();
    const ::Window xwin = WaitForMappedWindow(title);
    ASSERT_NE(xwin, 0u);
    auto focus = [&] {
        ::Window f = 0;
        int revert = 0;
        XGetInputFocus(x_, &f, &revert);
        return f;
    };
    ASSERT_TRUE(driver->RunUntil([&] { return focus() == xwin; }, 10s)) << "the form never had the keyboard";
    const auto origin = ScreenOrigin(xwin);
    ASSERT_TRUE(origin);
    ui::Control* button = form->FindControl(L"btn_reboot");
    const ui::UiPoint at = CentreOnScreen(*origin, button);
    ASSERT_TRUE(
        Run({"xdotool", "mousemove", std::to_string(static_cast<int>(at.x)), std::to_string(static_cast<int>(at.y))}));
    ASSERT_TRUE(driver->RunUntil([&] { return form->GetHoverControl() == button; }, 10s))
        << "the pointer's motion never reached the button";
    driver->Advance(std::chrono::milliseconds(ui::ToolTip::kDelayMs));

    ::Window tip = 0;
    ASSERT_TRUE(driver->RunUntil([&] { return (tip = MappedToolTip(x_)) != 0; }, 10s))
        << "no tooltip window was mapped";
    ui::ToolTipWindow* shown = driver->ShownToolTip();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetText(), L"重启");
    // Where the toolkit put it, below and to the right of the pointer, with its pale face.
    const auto tip_at = ScreenOrigin(tip);
    ASSERT_TRUE(tip_at);
    EXPECT_EQ(tip_at->x, shown->GetWindowRect().left);
    EXPECT_EQ(tip_at->y, shown->GetWindowRect().top);
    EXPECT_GT(tip_at->x, at.x);
    EXPECT_GT(tip_at->y, at.y);
    unsigned long face = 0;
    EXPECT_TRUE(driver->RunUntil(
        [&] {
            XSync(x_, False);
            XImage* image = XGetImage(x_, tip, 3, 3, 1, 1, AllPlanes, ZPixmap);
            if (!image) return false;
            face = XGetPixel(image, 0, 0) & 0xFFFFFFul;
            XDestroyImage(image);
            return face == 0xFFFFE1ul;
        },
        10s))
        << "the tip shows " << std::hex << face;
    // The keyboard stayed with the form, in the toolkit and on the display.
    driver->RunUntil([] { return false; }, 200ms);
    EXPECT_EQ(focus(), xwin) << "the tooltip took the keyboard focus";
    EXPECT_EQ(ui::GetActiveWindow(), form->GetHWND());

    // The pointer leaving the form takes the tip away.
    ASSERT_TRUE(Run({"xdotool", "mousemove", "20", "20"}));
    EXPECT_TRUE(driver->RunUntil([&] { return MappedToolTip(x_) == 0; }, 10s))
        << "the tip stayed after the pointer left";
    EXPECT_EQ(focus(), xwin);
    form->DestroyWindow();
}

// Takes every frame resize square.
class SquareSdlForm : public ui_test::TestForm {
public:
    SquareSdlForm() : TestForm(L"SquareSdlForm", L"SquareSdlForm", L"sdl_form.xml") {}
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override {
        if (msg != ui::WM_SIZING) return TestForm::MessageHandler(msg, wparam, lparam, handled);
        edges.push_back(static_cast<int>(wparam));
        auto* rc = reinterpret_cast<ui::UiRect*>(lparam);
        rc->bottom = rc->top + rc->GetWidth();
        handled = true;
        return 1;
    }
    std::vector<int> edges;
};

TEST_F(SdlWindowTest, AResizeFromOutsideIsAskedOfTheFormAndItsAnswerIsShown) {
    const std::string title = "sdl-sizing-" + std::to_string(getpid());
    auto* form = new SquareSdlForm();
    ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"SquareSdlForm", ui::WS_CAPTION | ui::WS_THICKFRAME, 0, false));
    form->SetWindowText(std::wstring(title.begin(), title.end()));
    form->SetWindowPos(nullptr, 100, 100, 300, 200, ui::SWP_NOZORDER);
    form->ShowWindow();
    driver->RunUntilIdle();
    const ::Window xwin = WaitForMappedWindow(title);
    ASSERT_NE(xwin, 0u);

    ASSERT_TRUE(Run({"xdotool", "windowsize", std::to_string(xwin), "360", "200"}));
    ASSERT_TRUE(driver->RunUntil([&] { return form->GetWindowRect().GetHeight() == 360; }, 5s));
    EXPECT_EQ(form->GetWindowRect().GetWidth(), 360);
    EXPECT_FALSE(form->edges.empty());
    // The display shows the form's answer.
    ASSERT_TRUE(driver->RunUntil(
        [&] {
            XWindowAttributes attrs;
            XSync(x_, False);
            return XGetWindowAttributes(x_, xwin, &attrs) && attrs.width == 360 && attrs.height == 360;
        },
        5s));
    form->DestroyWindow();
}

}  // namespace

namespace {

// Counts, from the test's own X connection, how often the desktop's active window changes:
// the manager writes each focus change to the root's _NET_ACTIVE_WINDOW.
class ActiveWindowChanges {
public:
    explicit ActiveWindowChanges(Display* x) : x_(x), atom_(XInternAtom(x, "_NET_ACTIVE_WINDOW", False)) {
        XSelectInput(x_, DefaultRootWindow(x_), PropertyChangeMask);
        XSync(x_, False);
        Drain();
        count_ = 0;
    }
    ~ActiveWindowChanges() {
        XSelectInput(x_, DefaultRootWindow(x_), NoEventMask);
        XSync(x_, False);
    }
    // The changes since the start.
    int Count() {
        Drain();
        return count_;
    }

private:
    void Drain() {
        XSync(x_, False);
        while (XPending(x_) > 0) {
            XEvent e;
            XNextEvent(x_, &e);
            if (e.type == PropertyNotify && e.xproperty.atom == atom_) ++count_;
        }
    }
    Display* x_;
    Atom atom_;
    int count_ = 0;
};

// Counts the activations a window's toolkit side sees, until it or the counter goes.
class ActivationCounter : public ui::IUIMessageFilter {
public:
    explicit ActivationCounter(ui::Window* w) : hwnd_(w->GetHWND()) { w->AddMessageFilter(this); }
    ~ActivationCounter() override {
        if (ui::Window* w = ui::WindowFromHandle(hwnd_)) w->RemoveMessageFilter(this);
    }
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM, bool&) override {
        if (msg == ui::WM_ACTIVATE && wparam != ui::WA_INACTIVE) ++count;
        return 0;
    }
    int count = 0;

private:
    ui::HWND hwnd_;
};

// The program's windows in their owner-and-owned pairs (the main window with the small window
// it owns, a phone window with a box over it), each activated once by the desktop, then left
// alone: nothing moves the focus any more.
TEST_F(SdlWindowTest, WindowsLeftAloneAfterActivationKeepTheFocusWhereItIs) {
    ASSERT_TRUE(Managed()) << "this is about what a window manager does";
    const std::string tag = std::to_string(getpid());
    struct Spec {
        const wchar_t* id;
        int owner;  // index of the owner, -1 for none
        ui::UINT ex_style;
        bool take_focus;
        bool modal;     // disables its owner
        int activated;  // index of the window an activation of this one ends on
        int x, y;
    };
    const Spec specs[] = {
        {L"main", -1, 0, true, false, 0, 100, 100},
        {L"countdown", 0, ui::WS_EX_TOOLWINDOW, false, false, 1, 330, 70},
        {L"phone", -1, 0, true, false, 3, 700, 150},  // its box comes forward instead
        {L"box", 2, 0, true, true, 3, 760, 250},
    };
    std::vector<ui_test::TestForm*> forms;
    std::vector<std::string> titles;
    std::vector<std::unique_ptr<ActivationCounter>> counters;
    for (const Spec& s : specs) {
        auto* form = new ui_test::TestForm(L"SdlForm", s.id, L"sdl_form.xml");
        const ui::HWND owner = s.owner >= 0 ? forms[s.owner]->GetHWND() : nullptr;
        ASSERT_TRUE(form->RegisterAndCreate(owner, s.id, ui::WS_CAPTION | ui::WS_SYSMENU, s.ex_style));
        titles.push_back("sdl-pair-" + Narrow(s.id) + "-" + tag);
        form->SetWindowText(Utf8ToWide(titles.back()));
        form->SetWindowPos(nullptr, s.x, s.y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
        counters.push_back(std::make_unique<ActivationCounter>(form));
        if (s.modal)
            form->ShowModalFake(owner);
        else
            form->ShowWindow(true, s.take_focus);
        forms.push_back(form);
    }
    std::vector<::Window> xids;
    for (const std::string& title : titles) {
        xids.push_back(WaitForMappedWindow(title));
        ASSERT_NE(xids.back(), 0u) << title;
    }
    // The desktop activates each once (as its task bar does), the box last.
    for (size_t i = 0; i < xids.size(); ++i) {
        ASSERT_TRUE(Run({"xdotool", "windowactivate", std::to_string(xids[i])}));
        const ui::HWND expected = forms[specs[i].activated]->GetHWND();
        EXPECT_TRUE(driver->RunUntil([&] { return ui::GetActiveWindow() == expected; }, 5s)) << titles[i];
        driver->RunUntil([] { return false; }, 300ms);
    }
    driver->RunUntil([] { return false; }, 1s);  // what the last activation brings settles

    ActiveWindowChanges changes(x_);
    std::vector<int> before;
    for (auto& c : counters) before.push_back(c->count);
    const ui::HWND active = ui::GetActiveWindow();
    driver->RunUntil([] { return false; }, 5s);
    std::string seen;
    for (size_t i = 0; i < counters.size(); ++i)
        seen += " " + Narrow(specs[i].id) + ":" + std::to_string(counters[i]->count - before[i]);
    EXPECT_EQ(changes.Count(), 0) << "the desktop's active window kept changing; activations:" << seen;
    EXPECT_EQ(ui::GetActiveWindow(), active);
    for (size_t i = 0; i < counters.size(); ++i) EXPECT_EQ(counters[i]->count, before[i]) << Narrow(specs[i].id);
    counters.clear();
    for (size_t i = forms.size(); i-- > 0;) forms[i]->Close();
    driver->RunUntilIdle();
}

}  // namespace

namespace {

// The user signs in: a click on the sign-in window's button hides it and opens the main
// window, which, while it is being made, opens a prompt over itself (a new account is asked
// to set a password). The prompt is on top of the main window, stays there when the user puts
// the main window forward from the desktop, and takes the click.
TEST_F(SdlWindowTest, APromptOpenedAsItsOwnerIsMadeStaysAboveItAndTakesTheClick) {
    const std::string tag = std::to_string(getpid());
    const std::string sign_in_title = "sdl-sign-in-" + tag, owner_title = "sdl-main-" + tag,
                      box_title = "sdl-prompt-" + tag;
    int box_clicks = 0;
    ui_test::TestForm* box = nullptr;
    ui_test::TestForm* owner = nullptr;
    auto open_main = [&] {
        owner = new ui_test::TestForm(L"SdlForm", L"main_after_sign_in", L"sdl_form.xml");
        owner->on_init = [&](ui_test::TestForm* o) {
            o->SetWindowText(Utf8ToWide(owner_title));
            o->SetWindowPos(nullptr, 150, 100, 800, 600, ui::SWP_NOZORDER);
            box = new ui_test::TestForm(L"SdlForm", L"prompt", L"sdl_form.xml");
            box->on_init = [&](ui_test::TestForm* b) {
                b->FindControl(L"btn_ok")->AttachClick([&](ui::EventArgs*) {
                    ++box_clicks;
                    return true;
                });
            };
            if (!box->RegisterAndCreate(o->GetHWND(), L"prompt", ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME, 0,
                                        /*layered=*/true))
                return;
            box->SetWindowText(Utf8ToWide(box_title));
            box->SetWindowPos(nullptr, 400, 300, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
            box->ShowModalFake(o->GetHWND());
        };
        if (owner->RegisterAndCreate(nullptr, L"main_after_sign_in",
                                     ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME, 0, /*layered=*/true))
            owner->ShowWindow();
    };
    auto* sign_in = new ui_test::TestForm(L"SdlForm", L"sign_in", L"sdl_form.xml");
    sign_in->on_init = [&](ui_test::TestForm* f) {
        f->FindControl(L"btn_ok")->AttachClick([&, f](ui::EventArgs*) {
            // As the sign-in does: after the click, its window goes and the main one comes.
            ui::PostToUiThread([&, f] {
                f->ShowWindow(false, false);
                open_main();
                f->DestroyWindow();
            });
            return true;
        });
    };
    ASSERT_TRUE(sign_in->RegisterAndCreate(nullptr, L"sign_in", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
    sign_in->SetWindowText(Utf8ToWide(sign_in_title));
    sign_in->SetWindowPos(nullptr, 500, 300, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    sign_in->ShowWindow();
    const ::Window sign_in_x = WaitForMappedWindow(sign_in_title);
    ASSERT_NE(sign_in_x, 0u);
    const auto sign_in_at = ScreenOrigin(sign_in_x);
    ASSERT_TRUE(sign_in_at);
    ASSERT_TRUE(ClickScreen(CentreOnScreen(*sign_in_at, sign_in->FindControl(L"btn_ok"))));
    ASSERT_TRUE(driver->RunUntil([&] { return box != nullptr; }, 10s)) << "the click did not sign in";

    const ::Window owner_x = WaitForMappedWindow(owner_title);
    const ::Window box_x = WaitForMappedWindow(box_title);
    ASSERT_NE(owner_x, 0u);
    ASSERT_NE(box_x, 0u);
    ::Window transient_for = 0;
    ASSERT_TRUE(XGetTransientForHint(x_, box_x, &transient_for));
    EXPECT_EQ(transient_for, owner_x);
    auto box_on_top_with_the_keyboard = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(x_, &focus, &revert);
        return StackedAbove(owner_x, box_x) && focus == box_x && ui::GetActiveWindow() == box->GetHWND();
    };
    EXPECT_TRUE(driver->RunUntil(box_on_top_with_the_keyboard, 5s)) << "the prompt opened behind the main window";
    // The user puts the main window forward from the desktop (its task bar entry).
    ASSERT_TRUE(Run({"xdotool", "windowactivate", std::to_string(owner_x)}));
    driver->RunUntil([] { return false; }, 500ms);
    EXPECT_TRUE(driver->RunUntil(box_on_top_with_the_keyboard, 5s)) << "the prompt went behind the main window";

    const auto origin = ScreenOrigin(box_x);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(ClickScreen(CentreOnScreen(*origin, box->FindControl(L"btn_ok"))));
    EXPECT_TRUE(driver->RunUntil([&] { return box_clicks == 1; }, 5s)) << "the prompt did not take the click";
    box->Close();
    owner->Close();
    driver->RunUntilIdle();
}

}  // namespace
