// The pictures of the skin as the program carries it (res/ laid out with its drawn pictures):
// every picture a skin file or the client's code names is there and shows something; the
// pictures that stand for words carry visible words and can be told apart; the phone window's
// tool buttons show icons of the icon set, each with its tooltip; no illustration is an empty panel;
// choices that exclude each other show option marks, not check boxes.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Theme() { return fs::path(SKYLET_RES_DIR) / "themes" / "default"; }

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Picture paths (relative to the theme) named by the skin files: bkimage, normalimage,
// hotimage, selectednormalimage, ...: a path, or file='path' with drawing options after it.
std::map<std::string, std::string> PicturesTheSkinsName() {
    const std::regex attribute(R"re(\b\w*image="([^"]+)")re");
    const std::regex quotedFile(R"re(file='([^']+)')re");
    const std::regex picture(R"re(.*\.(png|jpg|gif|bmp)$)re", std::regex::icase);
    std::map<std::string, std::string> named;  // picture -> where it is named
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Theme())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string skin = ReadText(entry.path());
        for (std::sregex_iterator it(skin.begin(), skin.end(), attribute), end; it != end; ++it) {
            std::string path = (*it)[1];
            std::smatch file;
            if (std::regex_search(path, file, quotedFile)) path = file[1];
            if (!std::regex_match(path, picture)) continue;
            named.emplace(path, fs::relative(entry.path(), Theme()).string());
        }
    }
    return named;
}

// Picture paths the client's code sets on controls ("active/active_success.png",
// "file='main/reddot14.png' dest=...").
std::map<std::string, std::string> PicturesTheCodeNames() {
    const std::regex literal(R"re(["']((?:\.\./)?(?:[a-z_]+/)+[A-Za-z0-9_]+\.png)["'])re");
    std::map<std::string, std::string> named;
    const fs::path app = fs::path(SKYLET_SOURCE_DIR) / "app";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(app)) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || file.extension() != ".cpp") continue;
        if (file.parent_path().filename() == "tests" || file.parent_path().filename() == "fuzz") continue;
        const std::string code = ReadText(file);
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) {
            named.emplace((*it)[1], fs::relative(file, app).string());
        }
    }
    return named;
}

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // premultiplied, row by row
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

bool LoadPng(const fs::path& file, Pixels& out) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png(file.c_str()), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> argb(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface.get()),
                                   cairo_image_surface_get_height(surface.get())),
        &cairo_surface_destroy);
    cairo_t* cr = cairo_create(argb.get());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb.get());
    out.width = cairo_image_surface_get_width(argb.get());
    out.height = cairo_image_surface_get_height(argb.get());
    const int stride = cairo_image_surface_get_stride(argb.get());
    const unsigned char* data = cairo_image_surface_get_data(argb.get());
    out.argb.clear();
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        out.argb.insert(out.argb.end(), row, row + out.width);
    }
    return true;
}

int Distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// Nothing to see: fully transparent, or one colour throughout.
bool IsBlank(const Pixels& p) {
    for (std::uint32_t px : p.argb) {
        if (Distance(px, p.argb.front()) > 24) return false;
    }
    return true;
}

// An empty panel the size of an illustration: a few flat colours (a frame around a plain
// inside) and nothing drawn in them, which would bring the in-between shades of its edges.
// Small marks and icons may well be flat pixel work.
bool IsFlatPanel(const Pixels& p) {
    if (p.width < 48 || p.height < 48) return false;
    std::set<std::uint32_t> colours(p.argb.begin(), p.argb.end());
    return colours.size() <= 4;
}

// Share of the picture's inner pixels (a margin of a sixth of the height left out, where
// borders and rounded corners are) that stand out from the inside's most common colour:
// words or a glyph on a fill, rather than a plain pill or an empty frame.
double InkShare(const Pixels& p) {
    const int margin = std::max(2, p.height / 6);
    std::map<std::uint32_t, int> counts;
    for (int y = margin; y < p.height - margin; ++y) {
        for (int x = margin; x < p.width - margin; ++x) ++counts[p.At(x, y)];
    }
    if (counts.empty()) return 0;
    std::uint32_t ground = counts.begin()->first;
    for (const auto& [colour, n] : counts) {
        if (n > counts[ground]) ground = colour;
    }
    int ink = 0, all = 0;
    for (int y = margin; y < p.height - margin; ++y) {
        for (int x = margin; x < p.width - margin; ++x) {
            ++all;
            if (Distance(p.At(x, y), ground) > 96) ++ink;
        }
    }
    return double(ink) / all;
}

TEST(SkinPictures, EveryPictureASkinOrTheCodeNamesIsInTheThemeAndShowsSomething) {
    std::map<std::string, std::string> named = PicturesTheSkinsName();
    EXPECT_GT(named.size(), 100u) << "the skins name their pictures";
    const std::map<std::string, std::string> byCode = PicturesTheCodeNames();
    EXPECT_GT(byCode.size(), 20u) << "the code names pictures";
    named.insert(byCode.begin(), byCode.end());
    std::vector<std::string> missing, blank;
    for (const auto& [path, where] : named) {
        Pixels pixels;
        if (!fs::exists(Theme() / path)) {
            missing.push_back(where + ": " + path);
        } else if (fs::path(path).extension() == ".png" && fs::path(path).stem() != "blank") {
            // A mark or an icon (neither side over 64 pixels) must show something; a larger
            // plain picture is a background that its control draws words or children on.
            if (!LoadPng(Theme() / path, pixels)) {
                blank.push_back(where + ": " + path + " (unreadable)");
            } else if (pixels.width <= 64 && pixels.height <= 64 && IsBlank(pixels)) {
                blank.push_back(where + ": " + path);
            }
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>());
    EXPECT_EQ(blank, std::vector<std::string>());
}

// A picture a control shows on its own (a Control with a background picture, no text, no
// children and no name the code could give another picture by) is what the user sees there,
// however large: an empty page's picture must not be a plain square.
TEST(SkinPictures, PicturesShownOnTheirOwnAreNotPlain) {
    const std::regex control(R"re(<Control\b([^>]*)/>)re");
    const std::regex background(R"re(\bbkimage="([^"]+\.png)")re");
    const std::regex namedOrText(R"re(\b(name|text)=")re");
    // The invitation page's reward table shows the service's own figures, which this client
    // does not know; its picture stays a plain panel until they are given.
    const std::set<std::string> awaitingContent = {"invite/invite_config.png"};
    int shown = 0;
    std::vector<std::string> plain;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Theme())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string skin = ReadText(entry.path());
        for (std::sregex_iterator it(skin.begin(), skin.end(), control), end; it != end; ++it) {
            const std::string attributes = (*it)[1];
            std::smatch picture;
            if (!std::regex_search(attributes, picture, background) || std::regex_search(attributes, namedOrText))
                continue;
            ++shown;
            if (awaitingContent.count(picture[1].str())) continue;
            Pixels pixels;
            if (!LoadPng(Theme() / picture[1].str(), pixels) || IsBlank(pixels) || IsFlatPanel(pixels)) {
                plain.push_back(fs::relative(entry.path(), Theme()).string() + ": " + picture[1].str());
            }
        }
    }
    EXPECT_GT(shown, 10) << "the skins show pictures on their own";
    EXPECT_EQ(plain, std::vector<std::string>());
}

// What a URL image shows until the service's picture arrives (a portrait, the game not yet
// chosen) stands there on its own for as long as no picture comes: drawn, not a flat or
// few-colour placeholder.
TEST(SkinPictures, PicturesAUrlImageShowsBeforeItsOwnAreNotPlaceholders) {
    const std::regex urlImage(R"re(<HttpImage\b[^>]*\burl="([^"]+\.png)")re");
    std::map<std::string, std::string> shown;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Theme())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string skin = ReadText(entry.path());
        for (std::sregex_iterator it(skin.begin(), skin.end(), urlImage), end; it != end; ++it) {
            shown.emplace((*it)[1], fs::relative(entry.path(), Theme()).string());
        }
    }
    EXPECT_GE(shown.size(), 3u) << "the portraits and the game pictures";
    std::vector<std::string> plain;
    for (const auto& [path, where] : shown) {
        Pixels pixels;
        if (!LoadPng(Theme() / path, pixels) || IsBlank(pixels) ||
            (pixels.width >= 48 && pixels.height >= 48 &&
             std::set<std::uint32_t>(pixels.argb.begin(), pixels.argb.end()).size() <= 4)) {
            plain.push_back(where + ": " + path);
        }
    }
    EXPECT_EQ(plain, std::vector<std::string>());
}

// Pictures that stand for words (status pictures, flags, badges, the activation page's tabs)
// show them, and no two of one kind look alike.
TEST(SkinPictures, PicturesThatStandForWordsCarryThemAndDiffer) {
    const std::vector<std::vector<std::string>> groups = {
        {"active/active_success.png", "active/active_expire.png", "active/active_used.png",
         "active/active_not_exist.png", "active/active_exception.png", "active/active_not_match.png",
         "active/active_only_one.png", "active/active_device_shortage.png", "active/active_timeout.png"},
        {"active/option_active_new.png", "active/option_active_new_selected.png", "active/option_active_renew.png",
         "active/option_active_renew_selected.png"},
        {"pay/order_success.png", "pay/order_fail.png"},
        {"pay/label_free.png", "pay/label_hot.png"},
        {"pay/VIP1_LOGO.png", "pay/VIP2_LOGO.png", "pay/VIP3_LOGO.png", "pay/VIP4_LOGO.png", "pay/VIP_CUSTOM_LOGO.png"},
        {"pad/authorized_me_flag.png", "pad/authorized_other_flag.png"},
        {"pad/authorized_me_flag_small.png", "pad/authorized_other_flag_small.png"},
        {"login/current_flag.png"},
    };
    for (const std::vector<std::string>& group : groups) {
        std::map<std::vector<std::uint32_t>, std::string> seen;
        for (const std::string& path : group) {
            SCOPED_TRACE(path);
            Pixels pixels;
            ASSERT_TRUE(LoadPng(Theme() / path, pixels));
            EXPECT_GT(InkShare(pixels), 0.04) << "shows no words";
            const auto [at, fresh] = seen.emplace(pixels.argb, path);
            EXPECT_TRUE(fresh) << "looks the same as " << at->second;
        }
    }
}

// The delay mark above the phone window's tools is drawn in the colour of the delay text
// under it (global.xml's delay_green, delay_yellow, delay_red), solid where it is drawn.
TEST(SkinPictures, DelayMarksShowTheDelayColours) {
    const std::string global = ReadText(Theme() / "global.xml");
    for (const char* colour : {"green", "yellow", "red"}) {
        SCOPED_TRACE(colour);
        std::smatch value;
        const std::regex named("<TextColor name=\"delay_" + std::string(colour) + R"re(" value="#([0-9A-Fa-f]{8})")re");
        ASSERT_TRUE(std::regex_search(global, value, named));
        const std::uint32_t expected = static_cast<std::uint32_t>(std::stoul(value[1], nullptr, 16));
        Pixels pixels;
        ASSERT_TRUE(LoadPng(Theme() / "pad" / (std::string(colour) + ".png"), pixels));
        int solid = 0, matching = 0;
        for (std::uint32_t px : pixels.argb) {
            if ((px >> 24) < 0xF0) continue;
            ++solid;
            if (Distance(px, expected) <= 8) ++matching;
        }
        EXPECT_GT(solid, 20) << "nothing solid drawn";
        EXPECT_GT(matching * 2, solid) << "mostly another colour than " << value[1];
    }
}

// Choices that exclude each other (options of a group) are not drawn as check boxes: an option
// whose group shows a mark beside its text shows no picture a check box shows, and its marks
// are round (clear corners): a ring for the choices not taken, with a solid centre for the
// one chosen.
TEST(SkinPictures, OptionsOfAGroupShowOptionMarksNotCheckBoxes) {
    const std::regex checkBox(R"re(<CheckBox(Box)?\b[^>]*>)re");
    const std::regex option(R"re(<Option(Box)?\b[^>]*>)re");
    const std::regex group(R"re(\bgroup=")re");
    const std::regex mark(R"re(\b(normalimage|selectednormalimage)="file='([^']+)'[^"]*\bdest=')re");
    std::set<std::string> checkBoxPictures;
    std::vector<std::pair<std::string, std::string>> options;  // tag, where
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Theme())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string skin = ReadText(entry.path());
        const std::string where = fs::relative(entry.path(), Theme()).string();
        for (std::sregex_iterator it(skin.begin(), skin.end(), checkBox), end; it != end; ++it) {
            const std::string tag = (*it)[0];
            for (std::sregex_iterator im(tag.begin(), tag.end(), mark); im != end; ++im)
                checkBoxPictures.insert((*im)[2]);
        }
        for (std::sregex_iterator it(skin.begin(), skin.end(), option), end; it != end; ++it) {
            if (std::regex_search((*it)[0].str(), group)) options.emplace_back((*it)[0], where);
        }
    }
    ASSERT_FALSE(checkBoxPictures.empty()) << "the check boxes show their marks";
    int marked = 0;
    for (const auto& [tag, where] : options) {
        for (std::sregex_iterator im(tag.begin(), tag.end(), mark), end; im != end; ++im) {
            const std::string path = (*im)[2];
            const bool chosen = (*im)[1] == "selectednormalimage";
            SCOPED_TRACE(where + ": " + tag);
            ++marked;
            EXPECT_EQ(checkBoxPictures.count(path), 0u) << path << " is a check box's mark";
            Pixels p;
            ASSERT_TRUE(LoadPng(Theme() / path, p)) << path;
            ASSERT_GE(std::min(p.width, p.height), 8) << path;
            for (const auto& [x, y] :
                 {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}}) {
                EXPECT_LT(p.At(x, y) >> 24, 0x40u) << path << ": not round, a corner is drawn at " << x << "," << y;
            }
            const std::uint32_t centre = p.At(p.width / 2, p.height / 2) >> 24;
            if (chosen) {
                EXPECT_GT(centre, 0xC0u) << path << ": the chosen mark has no dot";
            } else {
                EXPECT_LT(centre, 0x40u) << path << ": a mark not chosen is a ring";
            }
        }
    }
    EXPECT_GE(marked, 60) << "the settings, the payment and the transfer choices show marks";
}

// The drawn pictures' list: picture path -> (kind, icon name or words).
std::map<std::string, std::pair<std::string, std::string>> DrawnPictures() {
    std::map<std::string, std::pair<std::string, std::string>> drawn;
    std::istringstream list(ReadText(fs::path(SKYLET_SOURCE_DIR) / "tools" / "skinpictures" / "pictures.txt"));
    std::string text;
    while (std::getline(list, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        std::string path, kind, size, shape, ink, fill, content;
        fields >> path >> kind >> size >> shape >> ink >> fill >> content;
        drawn[path] = {kind, content};
    }
    return drawn;
}

TEST(SkinPictures, PhoneWindowToolButtonsShowIconsOfTheIconSetWithTooltips) {
    const std::map<std::string, std::pair<std::string, std::string>> drawn = DrawnPictures();
    // A control of the phone window's bars or its tool menu with a picture of its own.
    const std::regex control(R"re(<(Button|CheckBox|Control)\b([^>]*\bname="([^"]*)")?[^>]*>)re");
    const std::regex image(R"re(\b(normalimage|selectednormalimage|bkimage)="(pad/[^"]+)")re");
    const std::regex tooltip(R"re(\btooltiptext="([^"]+)")re");
    int tools = 0;
    std::map<std::vector<std::uint32_t>, std::string> seen;  // pixels -> tooltip
    for (const char* skin : {"control_form.xml", "tool_menu.xml"}) {
        const std::string xml = ReadText(Theme() / "formDeck" / skin);
        for (std::sregex_iterator it(xml.begin(), xml.end(), control), end; it != end; ++it) {
            const std::string tag = (*it)[0];
            std::smatch tip;
            std::vector<std::string> pictures;
            for (std::sregex_iterator im(tag.begin(), tag.end(), image); im != end; ++im) {
                const std::string path = (*im)[2];
                if (fs::path(path).filename().string().rfind("tool_", 0) == 0 ||
                    fs::path(path).filename().string().rfind("menu_", 0) == 0) {
                    pictures.push_back(path);
                }
            }
            if (pictures.empty()) continue;
            ++tools;
            SCOPED_TRACE(std::string(skin) + ": " + tag);
            ASSERT_TRUE(std::regex_search(tag, tip, tooltip)) << "a tool button without a tooltip";
            for (const std::string& path : pictures) {
                SCOPED_TRACE(path);
                const auto entry = drawn.find(path);
                ASSERT_NE(entry, drawn.end()) << "not drawn from the icon set";
                EXPECT_EQ(entry->second.first, "icon") << "drawn as words ('" << entry->second.second << "')";
                Pixels pixels;
                ASSERT_TRUE(LoadPng(Theme() / path, pixels));
                EXPECT_GT(InkShare(pixels), 0.04) << "shows no icon";
                // One look per tool: two tools that show the same picture cannot be told apart
                // (a button and its menu item, or a check box's two states, share a tooltip).
                const auto [at, fresh] = seen.emplace(pixels.argb, tip[1]);
                if (!fresh) {
                    EXPECT_EQ(at->second, tip[1].str()) << "looks the same as the tool '" << at->second << "'";
                }
            }
        }
    }
    EXPECT_GE(tools, 30) << "the title bar, the tool column and the tool menu";
}

}  // namespace
