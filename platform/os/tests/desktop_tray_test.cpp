#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "desktop_fake_keyboard.h"
#include "testsupport/desktop_xvfb.h"
#include "os/tray.h"

namespace {

using os::DesktopError;
using os::TrayClick;

os::TrayIconImage RedSquare() {
    os::TrayIconImage image;
    image.width = image.height = 16;
    image.argb.assign(16 * 16, 0xFFFF0000u);
    return image;
}

TEST(DesktopTrayDouble, RecordsTheIconAndLetsTheTestClickAndPickFromTheMenu) {
    os::RecordingTrayIcon tray;
    std::vector<std::pair<TrayClick, int>> clicks;
    tray.SetClickHandler([&](TrayClick click, int x, int) { clicks.emplace_back(click, x); });

    tray.Click(TrayClick::kLeftDown);  // not in the tray yet: nothing
    ASSERT_EQ(tray.Show(RedSquare(), "Skylet云手机"), DesktopError::kNone);
    EXPECT_TRUE(tray.IsShown());
    EXPECT_EQ(tray.tip(), "Skylet云手机");
    EXPECT_EQ(tray.image().width, 16);
    tray.Click(TrayClick::kRightDown, 40);
    EXPECT_EQ(clicks, (std::vector<std::pair<TrayClick, int>>{{TrayClick::kRightDown, 40}}));

    const std::vector<os::TrayMenuItem> items{{3051, "显示主面板"}, {0, ""}, {3050, "退出"}};
    std::vector<int> outcomes;
    ASSERT_EQ(tray.ShowMenu(items, 40, 50, [&](int command) { outcomes.push_back(command); }), DesktopError::kNone);
    EXPECT_TRUE(tray.menu_open());
    ASSERT_EQ(tray.menu_items().size(), 3u);
    EXPECT_EQ(tray.menu_items()[2].text, "退出");
    tray.ChooseMenuCommand(3050);
    EXPECT_FALSE(tray.menu_open());
    tray.ShowMenu(items, 0, 0, [&](int command) { outcomes.push_back(command); });
    tray.DismissMenu();
    EXPECT_EQ(outcomes, (std::vector<int>{3050, 0}));

    tray.Remove();
    EXPECT_FALSE(tray.IsShown());
    tray.SetAvailable(false);
    EXPECT_EQ(tray.Show(RedSquare(), "tip"), DesktopError::kUnavailable);
    EXPECT_FALSE(tray.IsShown());
}

// A tray manager of the freedesktop protocol, enough to embed one icon at (100, 100).
class FakeTrayManager {
public:
    explicit FakeTrayManager(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        const Window root = DefaultRootWindow(d_);
        window_ = XCreateSimpleWindow(d_, root, 100, 100, 32, 32, 0, 0, 0);
        XMapWindow(d_, window_);
        const Atom selection = XInternAtom(d_, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(d_, selection, window_, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = XInternAtom(d_, "MANAGER", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = static_cast<long>(selection);
        event.xclient.data.l[2] = static_cast<long>(window_);
        XSendEvent(d_, root, False, StructureNotifyMask, &event);
        XSync(d_, False);
    }
    ~FakeTrayManager() { XCloseDisplay(d_); }

    // The icon window of the next dock request, embedded and shown; None after three seconds.
    Window AwaitDockRequest() {
        const Atom opcode = XInternAtom(d_, "_NET_SYSTEM_TRAY_OPCODE", False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (XPending(d_) == 0) {
                pollfd fd{ConnectionNumber(d_), POLLIN, 0};
                poll(&fd, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(d_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode && event.xclient.data.l[1] == 0) {
                const Window icon = static_cast<Window>(event.xclient.data.l[2]);
                XReparentWindow(d_, icon, window_, 0, 0);
                XMapWindow(d_, icon);
                XSync(d_, False);
                return icon;
            }
        }
        return None;
    }

    std::string NameOf(Window icon) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(d_, icon, XInternAtom(d_, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success && data != nullptr) {
            name.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        return name;
    }

private:
    Display* d_;
    Window window_;
};

struct ClickLog {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::tuple<TrayClick, int, int>> clicks;
    size_t WaitFor(size_t n) {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return clicks.size() >= n; });
        return clicks.size();
    }
};

TEST(DesktopTray, WithoutATrayManagerTheIconIsUnavailable) {
    REQUIRE_TEST_DISPLAY();
    if (!desktop_test::TestDisplay::IsPrivate()) MISSING_PREREQUISITE("the desktop's own tray may be there");
    auto tray = os::CreateDesktopTrayIcon(desktop_test::TestDisplay::Name());
    EXPECT_EQ(tray->Show(RedSquare(), "Skylet云手机"), DesktopError::kUnavailable);
    EXPECT_FALSE(tray->IsShown());
    EXPECT_EQ(tray->ShowMenu({{3050, "退出"}}, 0, 0, [](int) {}), DesktopError::kUnavailable);  // no menu window
    EXPECT_EQ(os::CreateDesktopTrayIcon("unix:65000")->Show(RedSquare(), "x"), DesktopError::kUnavailable);
}

TEST(DesktopTray, TheIconDocksWithItsTipTakesClicksAndDocksAgainWithANewManager) {
    REQUIRE_TEST_DISPLAY();
    if (!desktop_test::TestDisplay::IsPrivate())
        MISSING_PREREQUISITE("acts as the tray manager: only on the tests' own Xvfb");
    const std::string& display = desktop_test::TestDisplay::Name();
    auto manager = std::make_unique<FakeTrayManager>(display);
    auto tray = os::CreateDesktopTrayIcon(display);
    ClickLog log;
    tray->SetClickHandler([&](TrayClick click, int x, int y) {
        std::lock_guard lock(log.mutex);
        log.clicks.emplace_back(click, x, y);
        log.cv.notify_all();
    });

    ASSERT_EQ(tray->Show(RedSquare(), "Skylet云手机"), DesktopError::kNone);
    EXPECT_TRUE(tray->IsShown());
    const Window icon = manager->AwaitDockRequest();
    ASSERT_NE(icon, None);
    EXPECT_EQ(manager->NameOf(icon), "Skylet云手机");
    ASSERT_EQ(tray->SetTip("新的提示"), DesktopError::kNone);
    EXPECT_EQ(manager->NameOf(icon), "新的提示");

    // One click at a time, each seen before the next: the icon's event thread may still be
    // taking the first when a burst's second arrives.
    auto click = [&](unsigned button) {
        Display* d = XOpenDisplay(display.c_str());
        XTestFakeMotionEvent(d, 0, 108, 109, CurrentTime);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    };
    click(Button3);
    ASSERT_EQ(log.WaitFor(1), 1u);
    click(Button1);
    ASSERT_EQ(log.WaitFor(2), 2u);
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.clicks[0], std::make_tuple(TrayClick::kRightDown, 108, 109));
        EXPECT_EQ(std::get<0>(log.clicks[1]), TrayClick::kLeftDown);
    }

    // The panel restarts: the icon comes back by itself.
    manager.reset();
    manager = std::make_unique<FakeTrayManager>(display);
    EXPECT_NE(manager->AwaitDockRequest(), None);

    tray->Remove();
    EXPECT_FALSE(tray->IsShown());
}

}  // namespace
