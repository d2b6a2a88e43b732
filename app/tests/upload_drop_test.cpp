// Files dropped on the upload window through the desktop's drag and drop (XDND, as a file
// manager drops them, tools/xdnd_drop.py) reach its list however often the user drops and
// after an upload has failed; the failure's box over the window, which holds the window until
// answered, is no drop target. The real
// program against the service stand-in, on a display where a window manager runs; what the
// window listed is read from what "开始上传" hands the service. (An upload window owned by a
// phone window is tried at the toolkit's level, platform/ui/tests/sdl_window_test.cpp.)

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/digest.h"
#include "devservice/service.h"
#include "testsupport/desktop_wm.h"
#include "testsupport/display_turn.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"

#include "program_run_env.h"

namespace {

using namespace program_test;

const std::filesystem::path kDropScript =
    std::filesystem::path(SKYLET_TEST_SOURCE_DIR) / ".." / ".." / "tools" / "xdnd_drop.py";
// Debian's interpreter: the one that has python3-xlib.
const char* const kPython = "/usr/bin/python3";

struct Point {
    int x = -1;
    int y = -1;
};

// The client area's origin of a window on the screen.
Point OriginOf(const std::string& display, const ShownWindow& w) {
    Point origin;
    std::istringstream geometry(Xdotool(display, {"getwindowgeometry", w.id}).value_or(""));
    for (std::string line; std::getline(geometry, line);) {
        if (auto at = line.find("Position: "); at != std::string::npos) {
            std::sscanf(line.c_str() + at + 10, "%d,%d", &origin.x, &origin.y);
        }
    }
    return origin;
}

Point CentreOf(const std::string& display, const ShownWindow& w, const ui::UiRect& control) {
    const Point origin = OriginOf(display, w);
    return {origin.x + static_cast<int>((control.left + control.right) / 2),
            origin.y + static_cast<int>((control.top + control.bottom) / 2)};
}

// The pixels of an area of a window as the screen shows it; none when it could not be taken.
std::vector<std::uint32_t> AreaPixels(const std::string& display, const ShownWindow& w, const ui::UiRect& area) {
    std::vector<std::uint32_t> pixels;
    const std::optional<ScreenPicture> picture = CaptureWindow(display, w.id);
    if (!picture) return pixels;
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom) && y < picture->height; ++y) {
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right) && x < picture->width; ++x) {
            pixels.push_back(picture->At(x, y));
        }
    }
    return pixels;
}

// Waits (at most `within`) until the area's pixels pass `test`; what they were last.
std::vector<std::uint32_t> WaitForPixels(const std::string& display, const ShownWindow& w, const ui::UiRect& area,
                                         const std::function<bool(const std::vector<std::uint32_t>&)>& test,
                                         std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::vector<std::uint32_t> pixels = AreaPixels(display, w, area);
    while (!test(pixels) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        pixels = AreaPixels(display, w, area);
    }
    return pixels;
}

bool Click(const std::string& display, Point at) {
    return Xdotool(display, {"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}).has_value();
}

// The file manager's half of a drop at a screen point; what it said.
std::string Drop(const std::string& display, Point at, const std::string& file) {
    std::string said;
    os::SpawnOptions options;
    options.env = {"DISPLAY=" + display};
    options.output = os::ChildOutput::kPipe;
    options.errorToOutput = true;
    os::Process drop =
        os::Process::Spawn(kPython, {kDropScript.string(), std::to_string(at.x), std::to_string(at.y), file}, options);
    if (!drop.started()) return "(not started)";
    if (!drop.ReadAll(&said, os::Process::Clock::now() + 30s, 1 << 16)) drop.Kill();
    drop.Wait();
    return said;
}

// Whether the service was asked about a file with this MD5 within the time: the window
// handed it to the queue.
bool Asked(const devservice::Service& service, const std::string& md5, std::chrono::seconds within = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& request : service.requests_to("/api/app/upload/getFileMd5")) {
            if (request.body.find(md5) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(UploadDrop, DropsReachTheUploadWindowEveryTimeAndAfterAFailedUpload) {
    REQUIRE_MANAGED_TEST_DISPLAY();
    if (!os::IsProgram(kPython)) MISSING_PREREQUISITE("no /usr/bin/python3");
    const std::string& display = desktop_test::ManagedTestDisplay::Name();
    desktop_test::DisplayTurn turn;
    ASSERT_TRUE(turn.Take(display));

    const std::vector<std::vector<ui::UiRect>> skin = SkinPlaces({
        {L"formDeck", L"main_form.xml", {L"padcode_tree", L"btn_batch_upload"}},
        {L"formDeck", L"upload_form.xml", {L"btn_upload", L"tabbox", L"tabitem_0"}},
    });
    ASSERT_EQ(skin.size(), 2u);
    const ui::UiRect &tree = skin[0][0], &batchUpload = skin[0][1];
    const ui::UiRect &start = skin[1][0], &pages = skin[1][1], &filePage = skin[1][2];
    // The tick box of the second row, the group "游戏多开" with four phones: after its
    // 6-pixel padding, the 16-pixel fold box and a 6-pixel margin, 14 square in a 30-high row.
    const ui::UiRect groupTick(tree.left + 28, tree.top + 38, tree.left + 42, tree.top + 52);

    // The stand-in; its object storage is out of the program's reach (its bucket host is
    // not resolved here), so every transfer fails.
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);
    service.welfare().SetConfig("multi_group_buy", "1");
    service.promo().SetReminder(Json::Value());
    testsupport::ScratchDir temp;
    ProgramRun run(temp, service.base_url());
    ASSERT_TRUE(run.Start(display));
    const std::optional<ShownWindow> main = SignInWithTheCode(display, service, run);
    ASSERT_TRUE(main);

    // The tree is filled when the phone list has come, however long that takes: the group's
    // tick box is drawn then (more than the tree's bare background), and looks other once ticked.
    const std::vector<std::uint32_t> unticked = WaitForPixels(
        display, *main, groupTick,
        [](const std::vector<std::uint32_t>& p) {
            return std::any_of(p.begin(), p.end(), [&](std::uint32_t c) { return c != p.front(); });
        },
        30s);
    ASSERT_TRUE(std::any_of(unticked.begin(), unticked.end(), [&](std::uint32_t c) { return c != unticked.front(); }))
        << "the phone list never showed\n"
        << run.Errors();
    ASSERT_TRUE(Click(display, CentreOf(display, *main, groupTick)));
    ASSERT_NE(WaitForPixels(
                  display, *main, groupTick, [&](const std::vector<std::uint32_t>& p) { return p != unticked; }, 10s),
              unticked)
        << "the group was not ticked";
    ASSERT_TRUE(Click(display, CentreOf(display, *main, batchUpload)));
    std::optional<ShownWindow> upload;
    for (auto until = std::chrono::steady_clock::now() + 15s; !upload && std::chrono::steady_clock::now() < until;) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (w.geometry == "640x496") upload = w;
        }
        std::this_thread::sleep_for(100ms);
    }
    if (!upload) {
        for (const ShownWindow& w : ShownWindows(display)) ADD_FAILURE() << w.id << " " << w.title << w.geometry;
    }
    ASSERT_TRUE(upload) << "no upload window\n" << run.Errors();

    int n = 0;
    auto dropNew = [&](const ShownWindow&) {
        const std::string file = temp.Write("drop" + std::to_string(n) + ".txt", "dropped file " + std::to_string(n));
        ++n;
        return file;
    };
    auto dropAndStart = [&](const ShownWindow& w, const std::string& what) {
        SCOPED_TRACE(what);
        const std::string file = dropNew(w);
        // Back on the file page, where "开始上传" is (a start shows the queue page).
        EXPECT_TRUE(Click(display, CentreOf(display, w, filePage)));
        std::this_thread::sleep_for(300ms);
        const Point at = CentreOf(display, w, pages);
        EXPECT_EQ(Drop(display, at, file), "dropped 1 file(s)\n");
        std::this_thread::sleep_for(500ms);  // read on the misc thread
        EXPECT_TRUE(Click(display, CentreOf(display, w, start)));
        EXPECT_TRUE(Asked(service, GetFileMd5(file))) << what << ": the dropped file was not listed";
    };

    // A first drop: listed, started; its transfer fails, and the failure's box comes up.
    dropAndStart(*upload, "the first drop");
    std::optional<ShownWindow> box;
    for (auto until = std::chrono::steady_clock::now() + 20s; !box && std::chrono::steady_clock::now() < until;) {
        for (const ShownWindow& w : ShownWindows(display)) {
            if (w.geometry == "340x163") box = w;
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(box) << "no box for the failed upload\n" << run.Errors();
    // The user clicks the box, over the middle of the upload window: a drop there is refused
    // by the box, which takes no files, rather than finished and lost.
    ASSERT_TRUE(Xdotool(display, {"windowactivate", "--sync", box->id}));
    std::this_thread::sleep_for(300ms);
    const Point onBox = CentreOf(display, *box, ui::UiRect(0, 0, 340, 163));
    const std::string lost = temp.Write("lost.txt", "dropped on the box");
    const std::string said = Drop(display, onBox, lost);
    EXPECT_NE(said.find("no window taking drops"), std::string::npos)
        << "a drop on the box was taken and thrown away; the file manager said: " << said;
    // The box is the upload window's and holds it until answered; answered, the window takes
    // drops again. Each failed upload has its box.
    auto answerBox = [&](const ShownWindow& shown) {
        ASSERT_TRUE(Xdotool(display, {"windowactivate", "--sync", shown.id}));
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
        bool gone = false;
        for (auto until = std::chrono::steady_clock::now() + 10s; !gone && std::chrono::steady_clock::now() < until;) {
            gone = true;
            for (const ShownWindow& w : ShownWindows(display)) gone = gone && w.id != shown.id;
            if (!gone) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(gone) << "the box did not close\n" << run.Errors();
    };
    auto nextBox = [&] {
        std::optional<ShownWindow> found;
        for (auto until = std::chrono::steady_clock::now() + 20s; !found && std::chrono::steady_clock::now() < until;) {
            for (const ShownWindow& w : ShownWindows(display)) {
                if (w.geometry == "340x163") found = w;
            }
            std::this_thread::sleep_for(100ms);
        }
        return found;
    };
    answerBox(*box);
    // Dropped twice more on the upload window, each listed.
    dropAndStart(*upload, "a drop after the failed upload");
    box = nextBox();
    ASSERT_TRUE(box) << "no box for the second failed upload\n" << run.Errors();
    answerBox(*box);
    dropAndStart(*upload, "another drop on the same window");
    EXPECT_FALSE(Asked(service, GetFileMd5(lost), 1s)) << "the file dropped on the box was listed";
    run.Signal(SIGTERM);
    run.WaitForExit(20s);
}

}  // namespace
