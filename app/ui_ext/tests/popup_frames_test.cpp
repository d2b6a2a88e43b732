// Every window that opens over another one (dialogs, message boxes, the client's secondary
// windows) shows a frame: a line of one colour all round its content, darker than the white and
// light grey the windows are made of, and the toolkit's shadow around that, so that two such
// windows never run into each other. The main window, the sign-in window, the phone window and
// the countdown badges (pictures of their own shape) stand on their own.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "res_form_test_env.h"
#include "ui/render/window_renderer.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/drag_box.h"
#include "ui_ext/hot_key.h"
#include "ui_ext/http_image.h"
#include "ui_ext/tile_box_select.h"

namespace {

namespace fs = std::filesystem;
using ui_ext_test::ResForm;
using ui_ext_test::ResSkinTest;

fs::path Theme() { return fs::path(SKYLET_RES_DIR) / "themes" / "default"; }

// The skins of windows with a size of their own (the menus size themselves to their entries
// and take their frame from the "menu" class).
std::vector<fs::path> WindowSkins() {
    const std::regex sized(R"re(<Window\b[^>]*\bsize=")re");
    std::vector<fs::path> skins;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Theme())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string skin = text.str();
        if (std::regex_search(skin, sized)) skins.push_back(fs::relative(entry.path(), Theme()));
    }
    return skins;
}

int Contrast(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

class PopupFramesTest : public ResSkinTest {};

TEST_F(PopupFramesTest, EveryPopupWindowShowsAFrameAllRoundAndAShadowAroundIt) {
    ui::RegisterClientControls();
    ui::RegisterHttpImageControl();
    ui::RegisterHotKeyControl();
    ui::RegisterDragBoxControl();
    ui::RegisterTileBoxSelectControl();
    const std::set<std::string> standalone = {"formDeck/main_form.xml", "formDeck/login_form.xml",
                                              "formDeck/control_form.xml", "formDeck/countdown_form.xml",
                                              "formDeck/group_buying/layout/group_buying_countdown_form.xml"};
    int framed = 0;
    for (const fs::path& skin : WindowSkins()) {
        if (standalone.count(skin.generic_string())) continue;
        SCOPED_TRACE(skin.generic_string());
        const std::wstring id = Utf8ToWide(skin.generic_string());
        auto* form = ui_ext_test::ShowNewForm(
            new ResForm(id, Utf8ToWide(skin.parent_path().generic_string()), Utf8ToWide(skin.filename().string())), id);
        ASSERT_NE(form, nullptr);
        driver->RunUntilIdle();
        const ui::Bitmap shot = ui::RenderWindow(*form);
        ui::UiRect content = form->GetClientRect();
        content.Deflate(form->GetShadowCorner());
        const int left = static_cast<int>(content.left), top = static_cast<int>(content.top);
        const int right = static_cast<int>(content.right) - 1, bottom = static_cast<int>(content.bottom) - 1;
        ASSERT_GT(right - left, 40);
        ASSERT_GT(bottom - top, 40);
        // Two points on each side, clear of the corners.
        std::vector<std::pair<int, int>> edge;
        for (const double at : {0.3, 0.7}) {
            const int x = left + static_cast<int>((right - left) * at), y = top + static_cast<int>((bottom - top) * at);
            edge.insert(edge.end(), {{x, top}, {x, bottom}, {left, y}, {right, y}});
        }
        const std::uint32_t frame = shot.GetPixel(edge.front().first, edge.front().second);
        for (const auto& [x, y] : edge) {
            const std::uint32_t p = shot.GetPixel(x, y);
            EXPECT_EQ(p, frame) << "not one line all round at " << x << "," << y << ": " << std::hex << p;
        }
        EXPECT_EQ(frame >> 24, 0xFFu) << "the frame is not solid";
        EXPECT_GE(Contrast(frame, 0xFFFFFFFFu), 40) << std::hex << frame;
        EXPECT_GE(Contrast(frame, 0xFFF5F5F5u), 40) << std::hex << frame;
        // Around the frame, the toolkit's shadow: see-through dark next to it on every side
        // but the top's thin edge, and the frame stays where the content's rectangle is.
        const ui::UiRect shadow = form->GetShadowCorner();
        EXPECT_GT(shadow.left, 0) << "no shadow";
        EXPECT_GT(shadow.bottom, 0) << "no shadow";
        if (shadow.left > 0 && shadow.bottom > 0) {
            const int mid_x = (left + right) / 2, mid_y = (top + bottom) / 2;
            for (const auto& [x, y] : {std::pair{mid_x, bottom + 1}, {left - 1, mid_y}, {right + 1, mid_y}}) {
                const std::uint32_t a = shot.GetPixel(x, y) >> 24;
                EXPECT_GT(a, 40u) << "no shadow at " << x << "," << y;
                EXPECT_LT(a, 200u) << "not see-through at " << x << "," << y;
            }
        }
        ++framed;
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
    EXPECT_GE(framed, 20) << "the dialogs and the message box";
}

}  // namespace
