// The road a new user walks first, through the real program against the service stand-in
// (with its emulated phone), on a display where a window manager runs as on every desktop:
// sign in by code, tick a group, switch to list mode and untick a row, open a phone window,
// open and close its app list, tap its caption, open the account window and sign out. The
// pointer glides from place to place as a hand moves it; after each step the test reads what
// the user would see: the windows shown and their stacking, the window with the focus (and
// that it stays there), the program still running without a sanitizer report.

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devservice/service.h"
#include "testsupport/desktop_wm.h"
#include "testsupport/display_turn.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"

#include "program_run_env.h"

namespace {

using namespace program_test;

// The window ids an xprop property of the root window lists ("... window id # 0x400013,
// 0x400019"), in its order.
std::vector<unsigned long> RootWindows(const std::string& display, const std::string& property) {
    std::vector<unsigned long> ids;
    const std::string out =
        os::RunAndCapture("/usr/bin/xprop", {"-root", property}, 10s, 1 << 16, {"DISPLAY=" + display}).value_or("");
    const size_t at = out.find('#');
    if (at == std::string::npos) return ids;
    std::istringstream list(out.substr(at + 1));
    for (std::string item; std::getline(list, item, ',');) {
        try {
            ids.push_back(std::stoul(item, nullptr, 16));
        } catch (const std::exception&) {}
    }
    return ids;
}

unsigned long IdOf(const ShownWindow& w) { return std::stoul(w.id); }

// The window the manager gives the focus to, 0 when none.
unsigned long ActiveWindow(const std::string& display) {
    const std::vector<unsigned long> ids = RootWindows(display, "_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0 : ids[0];
}

// True when the manager stacks `upper` above `lower` (both listed).
bool StackedAbove(const std::string& display, const ShownWindow& upper, const ShownWindow& lower) {
    const std::vector<unsigned long> order = RootWindows(display, "_NET_CLIENT_LIST_STACKING");  // bottom first
    const auto up = std::find(order.begin(), order.end(), IdOf(upper));
    const auto low = std::find(order.begin(), order.end(), IdOf(lower));
    return up != order.end() && low != order.end() && up > low;
}

// The windows that had the focus while the test watched: first until `expected` has it (five
// seconds at most), then for a second and a half, sampled. A steady focus on the expected
// window gives just that window.
std::set<unsigned long> FocusSeen(const std::string& display, const ShownWindow& expected) {
    const auto got = std::chrono::steady_clock::now() + 5s;
    while (ActiveWindow(display) != IdOf(expected) && std::chrono::steady_clock::now() < got) {
        std::this_thread::sleep_for(50ms);
    }
    std::set<unsigned long> seen;
    const auto watched = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < watched) {
        seen.insert(ActiveWindow(display));
        std::this_thread::sleep_for(100ms);
    }
    return seen;
}

std::set<unsigned long> Only(const ShownWindow& w) { return {IdOf(w)}; }

// Where a window's client area lies on the screen.
struct Origin {
    int x = -1;
    int y = -1;
    bool operator==(const Origin& o) const { return x == o.x && y == o.y; }
};

Origin OriginOf(const std::string& display, const ShownWindow& w) {
    Origin origin;
    std::istringstream geometry(Xdotool(display, {"getwindowgeometry", w.id}).value_or(""));
    for (std::string line; std::getline(geometry, line);) {
        if (auto at = line.find("Position: "); at != std::string::npos) {
            std::sscanf(line.c_str() + at + 10, "%d,%d", &origin.x, &origin.y);
        }
    }
    return origin;
}

// The user's hand on the mouse: the pointer glides from where it is to a point in a dozen
// steps, as a hand moves it, and clicks there.
class Hand {
public:
    explicit Hand(std::string display) : display_(std::move(display)) {}

    bool GlideTo(int x, int y) {
        int from_x = 0, from_y = 0;
        const std::string at = Xdotool(display_, {"getmouselocation"}).value_or("");
        if (std::sscanf(at.c_str(), "x:%d y:%d", &from_x, &from_y) != 2) return false;
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            const int step_x = from_x + (x - from_x) * i / kSteps, step_y = from_y + (y - from_y) * i / kSteps;
            if (!Xdotool(display_, {"mousemove", std::to_string(step_x), std::to_string(step_y)})) return false;
            std::this_thread::sleep_for(8ms);
        }
        return true;
    }
    // A point of a window: its client origin plus the offset.
    bool GlideTo(const ShownWindow& w, int dx, int dy) {
        const Origin origin = OriginOf(display_, w);
        return origin.x >= 0 && GlideTo(origin.x + dx, origin.y + dy);
    }
    bool ClickOn(const ShownWindow& w, const ui::UiRect& control) {
        return GlideTo(w, static_cast<int>((control.left + control.right) / 2),
                       static_cast<int>((control.top + control.bottom) / 2)) &&
               Xdotool(display_, {"click", "1"});
    }
    // Pressed and released at once, with no pause between them: a tap.
    bool Tap() { return Xdotool(display_, {"mousedown", "1", "mouseup", "1"}).has_value(); }

private:
    std::string display_;
};

// What a sanitizer leaves on the program's standard error, "" when nothing.
std::string CrashReport(const std::string& errors) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        if (const size_t at = errors.find(mark); at != std::string::npos) return errors.substr(at, 1500);
    }
    return "";
}

// The program runs on, with nothing on its standard error of a sanitizer's.
::testing::AssertionResult StillRunning(ProgramRun& run) {
    if (const auto status = run.WaitForExit(0ms)) {
        return ::testing::AssertionFailure() << "the program ended (" << (status->exited ? "exit code " : "signal ")
                                             << (status->exited ? status->code : status->signal) << ")\n"
                                             << CrashReport(run.Errors());
    }
    if (const std::string report = CrashReport(run.Errors()); !report.empty()) {
        return ::testing::AssertionFailure() << report;
    }
    return ::testing::AssertionSuccess();
}

// How many rows of the list page show a phone's name: the name column of each 36-pixel row
// holds dark text on a light row.
int RowsWithNames(const ScreenPicture& screen, const ui::UiRect& list) {
    int rows = 0;
    for (int top = static_cast<int>(list.top); top + 36 <= static_cast<int>(list.bottom); top += 36) {
        int dark = 0;
        for (int y = top + 8; y < top + 28 && y < screen.height; ++y) {
            for (int x = static_cast<int>(list.left) + 64; x < static_cast<int>(list.left) + 260; ++x) {
                const std::uint32_t p = screen.At(x, y);
                dark += ((p >> 16 & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p & 0xFF) < 0x80) ? 1 : 0;
            }
        }
        rows += dark > 5 ? 1 : 0;
    }
    return rows;
}

// The list page's rows with names once there are `expected` (ten seconds at most), else
// the last count.
int WaitForRows(const std::string& display, const ShownWindow& main, const ui::UiRect& list, int expected) {
    int rows = -1;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        if (const std::optional<ScreenPicture> screen = CaptureWindow(display, main.id)) {
            rows = RowsWithNames(*screen, list);
        }
        if (rows == expected) break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return rows;
}

// How many pixels of the area differ between two pictures of one window.
int PixelsChanged(const ScreenPicture& a, const ScreenPicture& b, const ui::UiRect& area) {
    int changed = 0;
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom) && y < a.height && y < b.height; ++y) {
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right) && x < a.width && x < b.width; ++x) {
            changed += a.At(x, y) != b.At(x, y) ? 1 : 0;
        }
    }
    return changed;
}

// True once no window of the program with that id is shown (five seconds at most).
bool WaitUntilGone(const std::string& display, const ShownWindow& w) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<ShownWindow> shown = ShownWindows(display);
        if (std::none_of(shown.begin(), shown.end(), [&](const ShownWindow& s) { return s.id == w.id; })) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// A window of the program shown that is none of `known` (ten seconds at most).
std::optional<ShownWindow> WaitForNewWindow(const std::string& display, const std::vector<ShownWindow>& known) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (std::none_of(known.begin(), known.end(), [&](const ShownWindow& k) { return k.id == w.id; })) {
                return w;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

int Width(const ShownWindow& w) { return std::stoi(w.geometry); }
int Height(const ShownWindow& w) { return std::stoi(w.geometry.substr(w.geometry.find('x') + 1)); }

TEST(DesktopRoad, ANewUserSignsInWorksWithAPhoneAndSignsOutUnderAWindowManager) {
    REQUIRE_MANAGED_TEST_DISPLAY();
    const std::string& display = desktop_test::ManagedTestDisplay::Name();
    desktop_test::DisplayTurn turn;
    ASSERT_TRUE(turn.Take(display));

    // The places of what the user clicks, from the program's own skin.
    const std::vector<std::vector<ui::UiRect>> skin = SkinPlaces({
        {L"formDeck",
         L"main_form.xml",
         {L"padcode_tree", L"tile_list", L"btn_screen_list", L"tabbox_device", L"box_avatar"}},
        {L"formDeck", L"batch_start_form.xml", {L"closebtn"}},
        {L"formDeck", L"info_form.xml", {L"btn_logout"}},
    });
    ASSERT_EQ(skin.size(), 3u);
    const ui::UiRect &tree = skin[0][0], &grid = skin[0][1], &listMode = skin[0][2], &avatar = skin[0][4];
    // The list page is the device tab's second page, laid out when it is shown: its rows
    // start under its 32-pixel header.
    const ui::UiRect& pages = skin[0][3];
    const ui::UiRect list(pages.left, pages.top + 32, pages.right, pages.bottom);
    const ui::UiRect& appsClose = skin[1][0];
    const ui::UiRect& signOut = skin[2][0];
    // A row of the device tree is 30 high; a group row's tick box (14 square) comes after its
    // 6-pixel padding, the 16-pixel fold box and a 6-pixel margin. A list row is 36 high, its
    // tick box (14 square) after a 12-pixel padding.
    auto treeTick = [&](int row) {
        const double left = tree.left + 28, top = tree.top + 30 * row + 8;
        return ui::UiRect(left, top, left + 14, top + 14);
    };
    auto listTick = [&](int row) {
        const double left = list.left + 12, top = list.top + 36 * row + 11;
        return ui::UiRect(left, top, left + 14, top + 14);
    };
    auto listName = [&](int row) {
        const double top = list.top + 36 * row;
        return ui::UiRect(list.left + 64, top + 8, list.left + 260, top + 28);
    };

    // The stand-in with its emulated phone on wss, whose authority the program trusts.
    const auto& pki = testsupport::TestPki::Get();
    devservice::Options options;
    devservice::PhoneOptions phoneOptions;
    phoneOptions.cert_file = pki.cert_file;
    phoneOptions.key_file = pki.key_file;
    options.phone = phoneOptions;
    devservice::Service service(options);
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);                     // no update offered
    service.welfare().SetConfig("multi_group_buy", "1");  // no group-buying countdown window
    service.promo().SetReminder(Json::Value());           // no activity box over the page
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url(), "CA_FILE=" + pki.ca_file.string() + "\n");
    ASSERT_TRUE(run.Start(display));
    Hand hand(display);

    // Sign-in by code: the main window, with the focus.
    const std::optional<ShownWindow> main = SignInWithTheCode(display, service, run);
    ASSERT_TRUE(main);
    EXPECT_EQ(FocusSeen(display, *main), Only(*main)) << "signed in: the focus is not steadily on the main window";
    ASSERT_TRUE(StillRunning(run)) << "after the sign-in";

    // The group "游戏多开" (the second row of the tree) ticked: its four phones come onto the
    // grid, empty until then.
    const auto treed = std::chrono::steady_clock::now() + 30s;
    int treeText = 0;
    do {
        std::this_thread::sleep_for(100ms);
        if (const std::optional<ScreenPicture> screen = CaptureWindow(display, main->id)) {
            const ui::UiRect secondRow(tree.left + 48, tree.top + 30, tree.left + 150, tree.top + 60);
            treeText = PixelsOtherThan(*screen, secondRow, 0xFFFFFF);
        }
    } while (treeText == 0 && std::chrono::steady_clock::now() < treed);
    ASSERT_GT(treeText, 0) << "no groups in the device tree\n" << run.Errors();
    const std::uint32_t gridColour = 0xF5F5F5;  // bk_wnd_lightcolor, where no tile lies
    const std::optional<ScreenPicture> untiled = CaptureWindow(display, main->id);
    ASSERT_TRUE(untiled);
    EXPECT_EQ(PixelsOtherThan(*untiled, grid, gridColour), 0) << "tiles before anything is ticked";
    ASSERT_TRUE(hand.ClickOn(*main, treeTick(1)));
    int covered = 0;
    const auto tiled = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(100ms);
        if (const std::optional<ScreenPicture> screen = CaptureWindow(display, main->id)) {
            covered = PixelsOtherThan(*screen, grid, gridColour);
        }
    } while (covered * 4 < static_cast<int>(grid.GetWidth() * grid.GetHeight()) &&
             std::chrono::steady_clock::now() < tiled);
    EXPECT_GE(covered * 4, static_cast<int>(grid.GetWidth() * grid.GetHeight()))
        << "the ticked group's phones are not on the grid";
    ASSERT_TRUE(StillRunning(run)) << "after ticking a group";

    // List mode: a row for each of the group's phones.
    ASSERT_TRUE(hand.ClickOn(*main, listMode));
    EXPECT_EQ(WaitForRows(display, *main, list, 4), 4) << "list mode";
    ASSERT_TRUE(StillRunning(run)) << "after switching to list mode";

    // "云手机2" (the second row) unticked: its row leaves the list.
    ASSERT_TRUE(hand.ClickOn(*main, listTick(1)));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(StillRunning(run)) << "after unticking a row";
    EXPECT_EQ(WaitForRows(display, *main, list, 3), 3) << "after unticking a row";
    EXPECT_EQ(FocusSeen(display, *main), Only(*main)) << "after unticking a row";

    // A click on "云手机1" (the first row) opens its phone window over the main window, with
    // the focus, and the phone's live picture in it.
    ASSERT_TRUE(hand.ClickOn(*main, listName(0)));
    const std::optional<ShownWindow> phone = WaitForWindow(display, "", "云手机1(CPH-DEV-0001)", 20s);
    ASSERT_TRUE(phone) << "no phone window\n" << run.Errors();
    ASSERT_TRUE(StillRunning(run)) << "after opening the phone window";
    EXPECT_TRUE(StackedAbove(display, *phone, *main)) << "the phone window is under the main window";
    EXPECT_EQ(FocusSeen(display, *phone), Only(*phone)) << "the phone window opened";
    // The phone window is laid out at the size it has on the screen.
    const std::vector<std::vector<ui::UiRect>> phoneSkin = SkinPlaces({{L"formDeck",
                                                                        L"control_form.xml",
                                                                        {L"box_video", L"btn_apps", L"label_deviceID"},
                                                                        Width(*phone),
                                                                        Height(*phone)}});
    ASSERT_EQ(phoneSkin.size(), 1u);
    const ui::UiRect &video = phoneSkin[0][0], &apps = phoneSkin[0][1], &caption = phoneSkin[0][2];
    int changed = 0;
    const auto streamed = std::chrono::steady_clock::now() + 20s;
    std::optional<ScreenPicture> earlier = CaptureWindow(display, phone->id);
    ASSERT_TRUE(earlier);
    do {
        std::this_thread::sleep_for(250ms);
        std::optional<ScreenPicture> later = CaptureWindow(display, phone->id);
        ASSERT_TRUE(later);
        // The emulated screen is never black: a black area is no picture yet.
        if (PixelsOtherThan(*earlier, video, 0x000000) > 0) changed = PixelsChanged(*earlier, *later, video);
        earlier = std::move(later);
    } while (changed == 0 && std::chrono::steady_clock::now() < streamed);
    EXPECT_GT(changed, 0) << "the phone's picture does not change";

    // The apps button opens the app list (a window of its own, no box of the phone window's)
    // docked at the phone window's right edge, over the main window; the phone window brings
    // itself to the front and keeps the focus. One click on the list's × closes it.
    const Origin phoneAt = OriginOf(display, *phone);
    ASSERT_TRUE(hand.ClickOn(*phone, apps));
    const std::optional<ShownWindow> appList = WaitForWindow(display, "320x445", "BatchStartForm", 10s);
    ASSERT_TRUE(appList) << "no app list\n" << run.Errors();
    ASSERT_TRUE(StillRunning(run)) << "after opening the app list";
    const Origin docked{phoneAt.x + Width(*phone), phoneAt.y};
    const Origin listAt = OriginOf(display, *appList);
    EXPECT_TRUE(listAt == docked) << "the app list at " << listAt.x << "," << listAt.y
                                  << ", not at the phone window's right edge " << docked.x << "," << docked.y;
    EXPECT_TRUE(StackedAbove(display, *appList, *main)) << "the app list is under the main window";
    EXPECT_EQ(FocusSeen(display, *phone), Only(*phone)) << "the app list opened";
    ASSERT_TRUE(hand.ClickOn(*appList, appsClose));
    const bool appListClosed = WaitUntilGone(display, *appList);
    EXPECT_TRUE(appListClosed) << "the app list's × left it open";
    if (!appListClosed) {
        // Closed through the window manager instead (as its own close button would), so the
        // road goes on.
        os::RunAndCapture("/usr/bin/wmctrl", {"-i", "-c", appList->id}, 10s, 1 << 16, {"DISPLAY=" + display});
        ASSERT_TRUE(WaitUntilGone(display, *appList)) << "the app list does not close";
    }
    ASSERT_TRUE(StillRunning(run)) << "after closing the app list";
    EXPECT_EQ(FocusSeen(display, *phone), Only(*phone)) << "the app list closed: the focus is not on the phone window";

    // A tap on the phone window's caption, then the pointer moves on: the window stays where
    // it was.
    const Origin before = OriginOf(display, *phone);
    ASSERT_TRUE(hand.GlideTo(*phone, static_cast<int>(caption.left) + 10,
                             static_cast<int>((caption.top + caption.bottom) / 2)));
    ASSERT_TRUE(hand.Tap());
    ASSERT_TRUE(hand.GlideTo(before.x + static_cast<int>(caption.left) + 130, before.y + 120));
    std::this_thread::sleep_for(300ms);
    const Origin after = OriginOf(display, *phone);
    EXPECT_TRUE(after == before) << "a tap on the caption moved the phone window from " << before.x << "," << before.y
                                 << " to " << after.x << "," << after.y;
    if (!(after == before)) {
        // The window manager is still moving it: Esc ends that move where it began, so the
        // road goes on.
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(StillRunning(run)) << "after tapping the caption";
    EXPECT_EQ(FocusSeen(display, *phone), Only(*phone)) << "after tapping the caption";

    // The avatar of the (inactive) main window opens the account window over it, with the
    // focus.
    ASSERT_TRUE(hand.ClickOn(*main, avatar));
    const std::optional<ShownWindow> account = WaitForWindow(display, "640x488", "InfoForm", 10s);
    ASSERT_TRUE(account) << "no account window after a click on the avatar\n" << run.Errors();
    ASSERT_TRUE(StillRunning(run)) << "after opening the account window";
    EXPECT_TRUE(StackedAbove(display, *account, *main)) << "the account window is under the main window";
    EXPECT_EQ(FocusSeen(display, *account), Only(*account)) << "the account window opened";

    // "退出登录" asks first, in a box above the account window with the focus; "确定" signs
    // out: the phone, account and main windows close and the sign-in window comes back.
    const std::vector<ShownWindow> beforeBox = ShownWindows(display);
    ASSERT_TRUE(hand.ClickOn(*account, signOut));
    const std::optional<ShownWindow> box = WaitForNewWindow(display, beforeBox);
    ASSERT_TRUE(box) << "no question before signing out\n" << run.Errors();
    ASSERT_TRUE(StillRunning(run)) << "after asking to sign out";
    EXPECT_TRUE(StackedAbove(display, *box, *account)) << "the question is under the account window";
    EXPECT_EQ(FocusSeen(display, *box), Only(*box)) << "the question opened";
    const std::vector<std::vector<ui::UiRect>> boxSkin =
        SkinPlaces({{L"msgbox", L"msgbox.xml", {L"btn_yes"}, Width(*box), Height(*box)}});
    ASSERT_EQ(boxSkin.size(), 1u);
    // The box is as tall as its text, which the skin alone lacks: its buttons' row keeps
    // 20 pixels under it.
    ui::UiRect yes = boxSkin[0][0];
    yes.Offset(0, Height(*box) - 20 - yes.bottom);
    ASSERT_TRUE(hand.ClickOn(*box, yes));
    const std::optional<ShownWindow> signIn = WaitForWindow(display, "500x416", "Skylet云手机", 20s);
    ASSERT_TRUE(signIn) << "no sign-in window after signing out\n" << run.Errors();
    ASSERT_TRUE(StillRunning(run)) << "after signing out";
    for (const ShownWindow& gone : {*main, *phone, *account, *box}) {
        EXPECT_TRUE(WaitUntilGone(display, gone)) << gone.title << " still shown after signing out";
    }
    EXPECT_EQ(FocusSeen(display, *signIn), Only(*signIn)) << "signed out";

    run.Signal(SIGTERM);
    const auto status = run.WaitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(status->exited && status->code == 0) << run.Errors();
    EXPECT_EQ(CrashReport(run.Errors()), "");
}

}  // namespace
