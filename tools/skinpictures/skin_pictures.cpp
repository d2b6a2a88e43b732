// Draws the skin's pictures that stand for a word or an icon, from a list kept beside this
// program: words through pango in the skin's CJK font, icons as glyphs of the Material Design
// icon font (Apache-2.0, packaged by Debian). Run by the build when it lays out the skin.
//
//   skin_pictures <list> <icon names> <theme folder>
//
// <icon names> is the icon font's own name-to-code-point table (its SCSS variables), so the
// list names icons as the icon set does ("home", "volume_up"). A line of the list:
//
//   <picture path> icon|text <W>x<H> rect|round|pill|circle <ink colour> <fill>[/<border>]|none <icon [px] or words>
//
// Every failure (an unknown icon name, a glyph the icon font lacks, words that do not fit,
// a picture that the theme already has by hand) stops the build: a skin must never ship a
// blank or a letter where a picture was meant.

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kIconFamily = "Material Icons";
constexpr const char* kTextFamily = "WenQuanYi Micro Hei";

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
    std::string path;
    std::string kind;
    int width = 0;
    int height = 0;
    std::string shape;
    Colour ink;
    std::optional<Colour> fill;
    std::optional<Colour> border;
    std::string content;
    int line = 0;
};

[[noreturn]] void Fail(const std::string& where, const std::string& why) {
    throw std::runtime_error(where + ": " + why);
}

Colour ParseColour(const std::string& text, const std::string& where) {
    static const std::regex hex("#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})");
    if (!std::regex_match(text, hex)) Fail(where, "colour '" + text + "' is not #RRGGBB or #AARRGGBB");
    const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
    const bool withAlpha = text.size() == 9;
    Colour c;
    c.a = withAlpha ? ((v >> 24) & 0xFF) / 255.0 : 1.0;
    c.r = ((v >> 16) & 0xFF) / 255.0;
    c.g = ((v >> 8) & 0xFF) / 255.0;
    c.b = (v & 0xFF) / 255.0;
    return c;
}

std::vector<Picture> ReadList(const fs::path& file) {
    std::ifstream in(file);
    if (!in) Fail(file.string(), "cannot be read");
    std::vector<Picture> pictures;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        const std::string where = file.filename().string() + ":" + std::to_string(number);
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        Picture p;
        std::string size, ink, fill;
        if (!(fields >> p.path >> p.kind >> size >> p.shape >> ink >> fill)) Fail(where, "too few fields");
        std::getline(fields >> std::ws, p.content);
        p.line = number;
        if (p.kind != "icon" && p.kind != "text") Fail(where, "kind must be icon or text");
        if (p.shape != "rect" && p.shape != "round" && p.shape != "pill" && p.shape != "circle")
            Fail(where, "shape must be rect, round, pill or circle");
        if (std::sscanf(size.c_str(), "%dx%d", &p.width, &p.height) != 2 || p.width <= 0 || p.height <= 0 ||
            p.width > 1024 || p.height > 1024) {
            Fail(where, "size '" + size + "' is not WxH");
        }
        if (p.content.empty()) Fail(where, "no icon name or words");
        p.ink = ParseColour(ink, where);
        if (fill != "none") {
            const std::size_t slash = fill.find('/');
            p.fill = ParseColour(fill.substr(0, slash), where);
            if (slash != std::string::npos) p.border = ParseColour(fill.substr(slash + 1), where);
        }
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// The icon font's SCSS table: lines like `"home": e88a,`.
std::map<std::string, char32_t> ReadIconNames(const fs::path& file) {
    std::ifstream in(file);
    if (!in) Fail(file.string(), "cannot be read (is fonts-material-design-icons-iconfont installed?)");
    static const std::regex entry(R"re("([a-z0-9_]+)":\s*([0-9a-fA-F]{4,6}))re");
    std::map<std::string, char32_t> names;
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (std::regex_search(text, m, entry)) {
            names.emplace(m[1], static_cast<char32_t>(std::stoul(m[2], nullptr, 16)));
        }
    }
    if (names.empty()) Fail(file.string(), "holds no icon names");
    return names;
}

std::string Utf8(char32_t c) {
    char out[8];
    return std::string(out, static_cast<size_t>(g_unichar_to_utf8(static_cast<gunichar>(c), out)));
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The family pango actually drew the layout's first run with: fontconfig falls back quietly
// to another font when the one asked for is missing.
std::string FamilyOfFirstRun(PangoLayout* layout) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs) return {};
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
    std::string family = pango_font_description_get_family(desc) ? pango_font_description_get_family(desc) : "";
    pango_font_description_free(desc);
    return family;
}

using Layout = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

Layout MakeLayout(cairo_t* cr, const char* family, double pixels, bool bold, const std::string& text) {
    Layout layout(pango_cairo_create_layout(cr), &g_object_unref);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family);
    pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
    if (bold) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    return layout;
}

void Draw(const Picture& p, const std::map<std::string, char32_t>& icons, const fs::path& theme) {
    const std::string where = p.path + " (line " + std::to_string(p.line) + ")";
    const fs::path out = theme / p.path;
    if (fs::exists(out)) Fail(where, "the theme already has this picture; keep one source for it");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    // A circle is the largest one centred in the picture; a pill rounds its short sides.
    const double radius = p.shape == "pill" ? p.height / 2.0 : p.shape == "round" ? 3.0 : 0.0;
    if (p.fill) {
        const double inset = p.border ? 0.5 : 0.0;
        if (p.shape == "circle") {
            cairo_new_sub_path(cr);
            cairo_arc(cr, p.width / 2.0, p.height / 2.0, std::min(p.width, p.height) / 2.0 - inset, 0, 2 * M_PI);
            cairo_close_path(cr);
        } else {
            RoundedRect(cr, inset, inset, p.width - 2 * inset, p.height - 2 * inset, radius);
        }
        SetColour(cr, *p.fill);
        if (p.border) {
            cairo_fill_preserve(cr);
            SetColour(cr, *p.border);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }

    Layout layout(nullptr, &g_object_unref);
    if (p.kind == "icon") {
        // "name" or "name px": the glyph's em box, by default the picture's smaller side.
        std::istringstream fields(p.content);
        std::string name;
        std::string size;
        fields >> name >> size;
        double side = std::min(p.width, p.height);
        if (!size.empty()) {
            char* end = nullptr;
            side = std::strtod(size.c_str(), &end);
            if (*end != '\0') Fail(where, "the glyph size '" + size + "' is not a number");
        }
        if (side < 8 || side > std::min(p.width, p.height)) Fail(where, "the glyph does not fit the picture");
        const auto found = icons.find(name);
        if (found == icons.end()) Fail(where, "the icon set has no icon '" + name + "'");
        layout = MakeLayout(cr, kIconFamily, side, false, Utf8(found->second));
        if (FamilyOfFirstRun(layout.get()) != kIconFamily) {
            Fail(where, std::string("the icon font '") + kIconFamily + "' is not installed");
        }
    } else {
        // The largest size up to 60% of the height (and no larger than the skin's 16-pixel
        // headings) at which the words fit with a margin.
        const double room = p.width - (p.shape == "pill" ? p.height * 0.6 : 4.0);
        for (double px = std::min(16.0, std::floor(p.height * 0.6)); px >= 8; px -= 1) {
            layout = MakeLayout(cr, kTextFamily, px, true, p.content);
            PangoRectangle ink, logical;
            pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
            if (logical.width <= room) break;
            layout.reset();
        }
        if (!layout) Fail(where, "'" + p.content + "' does not fit");
        if (FamilyOfFirstRun(layout.get()) != kTextFamily) {
            Fail(where, std::string("the text font '") + kTextFamily + "' is not installed");
        }
    }
    if (pango_layout_get_unknown_glyphs_count(layout.get()) != 0) Fail(where, "a glyph is missing from the font");

    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
    // Icons centre on their em box (the set's own grid); words centre on their ink, which
    // keeps CJK text optically centred whatever the font's line spacing.
    const PangoRectangle& box = p.kind == "icon" ? logical : ink;
    const double x = std::round((p.width - box.width) / 2.0 - box.x);
    const double y = std::round((p.height - box.height) / 2.0 - box.y);
    cairo_move_to(cr, x, y);
    SetColour(cr, p.ink);
    pango_cairo_show_layout(cr, layout.get());
    layout.reset();
    cairo_destroy(cr);

    cairo_surface_flush(surface);
    fs::create_directories(out.parent_path());
    const cairo_status_t written = cairo_surface_write_to_png(surface, out.c_str());
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS)
        Fail(where, std::string("cannot be written: ") + cairo_status_to_string(written));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <list> <icon names> <theme folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<Picture> pictures = ReadList(argv[1]);
        const std::map<std::string, char32_t> icons = ReadIconNames(argv[2]);
        std::map<std::string, int> seen;
        for (const Picture& p : pictures) {
            if (!seen.emplace(p.path, p.line).second) Fail(p.path, "listed twice");
            Draw(p, icons, argv[3]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skin_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
