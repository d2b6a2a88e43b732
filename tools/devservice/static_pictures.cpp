#include "devservice/static_pictures.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace devservice {

namespace {

constexpr const char* kPrefix = "/static/";
constexpr const char* kSuffix = ".png";
// The CJK font the client's skin draws its words in (fonts-wqy-microhei).
constexpr const char* kFamily = "WenQuanYi Micro Hei";

std::optional<std::string> NameOf(const std::string& path) {
    const std::string prefix = kPrefix, suffix = kSuffix;
    if (path.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (path.compare(0, prefix.size(), prefix) != 0 || !path.ends_with(suffix)) return std::nullopt;
    std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (name.size() > 64) return std::nullopt;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    return name;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string Encode(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    std::string png;
    if (cairo_surface_write_to_png_stream(surface, &AppendTo, &png) != CAIRO_STATUS_SUCCESS) return {};
    return png;
}

void Rgb(cairo_t* cr, uint32_t argb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          alpha);
}

// A lighter (amount > 0) or darker (amount < 0) shade of a colour.
uint32_t Shade(uint32_t argb, double amount) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double c = (argb >> shift) & 0xFF;
        const double v = amount >= 0 ? c + (255 - c) * amount : c * (1 + amount);
        out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    return out;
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

// Words at (x, y), their top left, at most `width` wide (shrunk until they fit); returns the
// height they took.
double Words(cairo_t* cr, const std::string& text, double x, double y, double pixels, bool bold, uint32_t argb,
             double width, bool centred = false) {
    std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_cairo_create_layout(cr), &g_object_unref);
    PangoRectangle logical{};
    for (; pixels >= 6; pixels -= 1) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, kFamily);
        pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
        if (bold) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout.get(), desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout.get(), text.c_str(), -1);
        pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
        if (logical.width <= width) break;
    }
    Rgb(cr, argb);
    cairo_move_to(cr, centred ? x + (width - logical.width) / 2.0 : x, y);
    pango_cairo_show_layout(cr, layout.get());
    return logical.height;
}

// A ground that runs from the colour to a lighter shade of it, top left to bottom right.
void Ground(cairo_t* cr, int width, int height, uint32_t argb) {
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgb(ground, 0, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                     (argb & 0xFF) / 255.0);
    const uint32_t light = Shade(argb, 0.35);
    cairo_pattern_add_color_stop_rgb(ground, 1, ((light >> 16) & 0xFF) / 255.0, ((light >> 8) & 0xFF) / 255.0,
                                     (light & 0xFF) / 255.0);
    cairo_set_source(cr, ground);
    cairo_paint(cr);
    cairo_pattern_destroy(ground);
}

// A phone standing at (x, y), w x h: its body, its screen and a row of app squares.
void Phone(cairo_t* cr, double x, double y, double w, double h, uint32_t screen) {
    RoundedRect(cr, x, y, w, h, w * 0.14);
    Rgb(cr, 0xFF2B2F3A);
    cairo_fill(cr);
    const double m = w * 0.07;
    RoundedRect(cr, x + m, y + m * 2, w - 2 * m, h - m * 4, w * 0.06);
    Rgb(cr, screen);
    cairo_fill(cr);
    const double cell = (w - 2 * m) / 3;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            RoundedRect(cr, x + m + col * cell + cell * 0.18, y + m * 3 + row * cell, cell * 0.64, cell * 0.64,
                        cell * 0.15);
            Rgb(cr, row == 0 ? 0xFFFFFFFF : 0xFFFFD45C, 0.9);
            cairo_fill(cr);
        }
    }
}

// A gift box at (x, y), side s: a box, its lid and a ribbon with a bow.
void Gift(cairo_t* cr, double x, double y, double s) {
    RoundedRect(cr, x, y + s * 0.3, s, s * 0.7, s * 0.06);
    Rgb(cr, 0xFFFF5A36);
    cairo_fill(cr);
    RoundedRect(cr, x - s * 0.06, y + s * 0.18, s * 1.12, s * 0.2, s * 0.05);
    Rgb(cr, 0xFFFF7A59);
    cairo_fill(cr);
    cairo_rectangle(cr, x + s * 0.42, y + s * 0.18, s * 0.16, s * 0.82);
    Rgb(cr, 0xFFFFD45C);
    cairo_fill(cr);
    for (int side : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, x + s * 0.5 + side * s * 0.16, y + s * 0.1);
        cairo_scale(cr, s * 0.16, s * 0.09);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, s * 0.05);
        cairo_stroke(cr);
    }
}

// A page with a folded corner and lines of text, centred in a w x h area at (x, y).
void Page(cairo_t* cr, double x, double y, double w, double h) {
    const double fold = w * 0.25;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w, y + fold);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    Rgb(cr, 0xFFFFFFFF);
    cairo_fill(cr);
    cairo_move_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w - fold, y + fold);
    cairo_line_to(cr, x + w, y + fold);
    cairo_close_path(cr);
    Rgb(cr, 0xFFD5DAE1);
    cairo_fill(cr);
    Rgb(cr, 0xFF8A94A6);
    cairo_set_line_width(cr, std::max(1.0, h * 0.06));
    for (int i = 0; i < 3; ++i) {
        const double ly = y + h * (0.4 + i * 0.2);
        cairo_move_to(cr, x + w * 0.15, ly);
        cairo_line_to(cr, x + w * (i == 2 ? 0.6 : 0.85), ly);
        cairo_stroke(cr);
    }
}

// The promotion pop-up's poster: a title and a line on the left, a phone with a gift beside it.
std::string Poster(int width, int height, uint32_t colour, const std::string& title, const std::string& line) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), &cairo_destroy);
    Ground(cr.get(), width, height, colour);
    // Soft circles behind the illustration.
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr.get(), width * (0.78 - i * 0.05), height * (0.45 + i * 0.1), height * (0.42 - i * 0.1), 0,
                  2 * M_PI);
        Rgb(cr.get(), 0xFFFFFFFF, 0.10 + i * 0.05);
        cairo_fill(cr.get());
    }
    const double phoneH = height * 0.72, phoneW = phoneH * 0.5;
    Phone(cr.get(), width * 0.68, height * 0.14, phoneW, phoneH, Shade(colour, -0.35));
    Gift(cr.get(), width * 0.68 + phoneW * 0.45, height * 0.52, height * 0.3);
    const double textW = width * 0.6;
    double y = height * 0.2;
    y += Words(cr.get(), title, width * 0.07, y, height * 0.13, true, 0xFFFFFFFF, textW) + height * 0.05;
    Words(cr.get(), line, width * 0.07, y, height * 0.065, false, 0xFFFFF4D6, textW);
    // A button-like call to act under the words.
    const double bx = width * 0.07, by = height * 0.68, bw = width * 0.26, bh = height * 0.13;
    RoundedRect(cr.get(), bx, by, bw, bh, bh / 2);
    Rgb(cr.get(), 0xFFFFD45C);
    cairo_fill(cr.get());
    Words(cr.get(), "立即查看", bx, by + bh * 0.18, bh * 0.5, true, 0xFF8A3A00, bw, true);
    return Encode(surface.get());
}

// A square picture: an illustration in its upper part, a word under it.
std::string Square(int side, uint32_t colour, const std::string& word, bool page, int margin) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side), &cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), &cairo_destroy);
    Rgb(cr.get(), colour);
    cairo_paint(cr.get());
    // The drawing keeps inside the margin, so the ground colour shows there alone.
    cairo_save(cr.get());
    cairo_rectangle(cr.get(), margin, margin, side - 2 * margin, side - 2 * margin);
    cairo_clip(cr.get());
    cairo_translate(cr.get(), margin, margin);
    const int inner = side - 2 * margin;
    Ground(cr.get(), inner, inner, Shade(colour, 0.15));
    if (page) {
        Page(cr.get(), inner * 0.28, inner * 0.1, inner * 0.44, inner * 0.5);
    } else {
        // A framed landscape: a sun over two hills.
        RoundedRect(cr.get(), inner * 0.2, inner * 0.1, inner * 0.6, inner * 0.48, inner * 0.05);
        Rgb(cr.get(), 0xFFFFFFFF);
        cairo_fill(cr.get());
        cairo_arc(cr.get(), inner * 0.64, inner * 0.22, inner * 0.06, 0, 2 * M_PI);
        Rgb(cr.get(), 0xFFFFB020);
        cairo_fill(cr.get());
        cairo_move_to(cr.get(), inner * 0.24, inner * 0.54);
        cairo_line_to(cr.get(), inner * 0.4, inner * 0.32);
        cairo_line_to(cr.get(), inner * 0.52, inner * 0.46);
        cairo_line_to(cr.get(), inner * 0.6, inner * 0.38);
        cairo_line_to(cr.get(), inner * 0.76, inner * 0.54);
        cairo_close_path(cr.get());
        Rgb(cr.get(), 0xFF3BA55C);
        cairo_fill(cr.get());
    }
    Words(cr.get(), word, inner * 0.06, inner * 0.64, inner * 0.24, true, 0xFFFFFFFF, inner * 0.88, true);
    cairo_restore(cr.get());
    return Encode(surface.get());
}

// A portrait: a head and shoulders on a round ground.
std::string Portrait(int side, uint32_t colour) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side), &cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), &cairo_destroy);
    Ground(cr.get(), side, side, colour);
    cairo_arc(cr.get(), side * 0.5, side * 0.38, side * 0.18, 0, 2 * M_PI);
    Rgb(cr.get(), 0xFFFFFFFF, 0.95);
    cairo_fill(cr.get());
    cairo_arc(cr.get(), side * 0.5, side * 1.02, side * 0.36, M_PI, 2 * M_PI);
    cairo_fill(cr.get());
    return Encode(surface.get());
}

// A game's icon: a shield bearing a word (the game's, or its custom tier's).
std::string GameIcon(int side, uint32_t colour, const std::string& word) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side), &cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), &cairo_destroy);
    RoundedRect(cr.get(), 0, 0, side, side, side * 0.2);
    cairo_clip(cr.get());
    Ground(cr.get(), side, side, colour);
    cairo_move_to(cr.get(), side * 0.5, side * 0.14);
    cairo_line_to(cr.get(), side * 0.8, side * 0.26);
    cairo_curve_to(cr.get(), side * 0.8, side * 0.6, side * 0.65, side * 0.78, side * 0.5, side * 0.88);
    cairo_curve_to(cr.get(), side * 0.35, side * 0.78, side * 0.2, side * 0.6, side * 0.2, side * 0.26);
    cairo_close_path(cr.get());
    Rgb(cr.get(), 0xFFFFD45C);
    cairo_fill(cr.get());
    Words(cr.get(), word, side * 0.2, side * 0.34, side * 0.24, true, 0xFF8A3A00, side * 0.6, true);
    return Encode(surface.get());
}

std::string ArticleWord(const std::string& name) {
    if (name.rfind("article_t1_", 0) == 0) return "公告";
    if (name.rfind("article_t2_", 0) == 0) return "教程";
    if (name.rfind("article_t3_", 0) == 0) return "攻略";
    return "资讯";
}

std::string Draw(const std::string& name) {
    const uint32_t colour = StaticPictureColor(name);
    auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("activity_")) {
        return Poster(480, 300, 0xFF2D6CF0, "新人专享福利", "免费领取体验云手机 · 每日准点限量秒杀");
    }
    if (starts("article_")) return Square(72, Shade(colour, -0.2), ArticleWord(name), true, 0);
    if (starts("game_")) {
        const bool tier = name.ends_with("_vip");
        return GameIcon(72, tier ? 0xFF7A3CE0 : 0xFFB8323C, tier ? "定制" : "王者");
    }
    if (starts("avatar")) return Portrait(96, 0xFF4A90E2);
    return Square(96, colour, name, false, 8);
}

}  // namespace

bool IsStaticPicturePath(const std::string& path) { return NameOf(path).has_value(); }

uint32_t StaticPictureColor(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return 0xFF000000u | (h & 0x00FFFFFFu);
}

std::optional<std::string> StaticPicture(const std::string& path) {
    auto name = NameOf(path);
    if (!name) return std::nullopt;
    // Drawn once and kept: the server's threads ask for the same few pictures again and again,
    // and pango's font machinery is safest used by one thread at a time.
    static std::mutex mu;
    static std::map<std::string, std::string>* drawn = new std::map<std::string, std::string>();
    std::lock_guard l(mu);
    auto it = drawn->find(*name);
    if (it == drawn->end()) {
        // Names are the client's to choose: a bounded cache keeps a stream of odd names harmless.
        if (drawn->size() >= 256) drawn->clear();
        it = drawn->emplace(*name, Draw(*name)).first;
    }
    return it->second;
}

std::string MakeSolidPng(int width, int height, uint32_t argb) {
    return MakePng(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

std::string MakePng(int width, int height, const std::vector<uint32_t>& pixels) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Cairo keeps its pixels premultiplied by their alpha.
            const uint32_t argb = pixels[static_cast<size_t>(y) * width + x];
            const uint32_t a = argb >> 24;
            auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
            row[x] = (a << 24) | channel(16) | channel(8) | channel(0);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return Encode(surface.get());
}

}  // namespace devservice
