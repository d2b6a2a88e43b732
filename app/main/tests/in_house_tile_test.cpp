// The preview tile of an in-house phone on its side, fed by the real phone library from the
// stand-in's emulated phone as the run command streams it (no frame mark): what the tile
// shows is the phone's own screen and nothing the connection left on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "account/tests/signin_test_env.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "main/preview_item.h"
#include "main/tests/main_window_fixture.h"
#include "pad/video_view.h"
#include "ui/render/window_renderer.h"

namespace {

using namespace std::chrono_literals;
using namespace signin_test;

constexpr const char* kInHouse = "CPH-DEV-0001";

class InHouseTileTest : public main_test::MainWindowFixture {
protected:
    InHouseTileTest() : MainWindowFixture(true, WithUnmarkedPhone(), main_test::Audio::kDummy) {}

    // The emulated phone streaming as the run command does, without its frame mark.
    static devservice::Options WithUnmarkedPhone() {
        devservice::Options options = main_test::WithEmulatedPhone();
        options.phone->frame_mark = false;
        return options;
    }
};

// Pixels of the touch marker's red in the tile's picture as the window draws it.
int RedPixels(MainForm& main, const ui::Control& view) {
    const ui::Bitmap shot = ui::RenderWindow(main);
    const ui::UiRect at = view.GetPos();
    int red = 0;
    for (int y = static_cast<int>(at.top); y < static_cast<int>(at.bottom); ++y) {
        for (int x = static_cast<int>(at.left); x < static_cast<int>(at.right); ++x) {
            const std::uint32_t p = shot.GetPixel(x, y);
            if (((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 70 && (p & 0xFF) < 70) ++red;
        }
    }
    return red;
}

// Playing starts with a touch cancel at the corner, so that no finger stays down from an
// earlier connection; the phone taps nothing for it, and the tile shows no mark there.
TEST_F(InHouseTileTest, ALandscapeTileShowsNoMarkOfTheStartingTouchCancel) {
    UserSettings::GetInstance().viewScale = 0;
    UserSettings::GetInstance().viewDirection = 0;
    auto sent = std::make_shared<std::atomic<int>>(0);
    service.phone()->SetVideoSentHook([sent](const std::string& instance, std::int64_t, std::int64_t) {
        if (instance == kInHouse) ++*sent;
    });
    MainForm* main = ShowMainForm(false);
    DrainNet();
    DrainNet();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(driver->Click(main, L"btn_main_search"));
    main->SwitchPreviewPage(main->PageOfDisplayedIndex(main->IndexInDisplayedList(kInHouse)));
    Item* tile = main->FindTile(kInHouse);
    ASSERT_NE(tile, nullptr);
    auto* view = dynamic_cast<ui::DuiVideoView*>(tile->GetVideoDisplay());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(driver->RunUntil(
        [&] {
            const auto screen = service.phone()->screen(kInHouse);
            return tile->IsVisible() && view->PictureWidth() > 0 && screen && screen->touch_action == 3;
        },
        30s))
        << "no picture on the tile, or no touch cancel at the start";
    EXPECT_GT(view->PictureWidth(), view->PictureHeight()) << "the tile shows the phone on its side";

    // Pictures drawn after the cancel reached the phone.
    const int before = sent->load();
    ASSERT_TRUE(driver->RunUntil([&] { return sent->load() >= before + 2; }, 10s));
    EXPECT_FALSE(driver->RunUntil([&] { return RedPixels(*main, *view) > 0; }, 1500ms))
        << RedPixels(*main, *view) << " red pixels on the tile";
    service.phone()->SetVideoSentHook(nullptr);
}

}  // namespace
