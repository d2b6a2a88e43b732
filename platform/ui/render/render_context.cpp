#include "ui/render/render_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "base/text_convert.h"
#include "ui/control/label.h"

namespace ui {

namespace {

void SetColor(cairo_t* cr, ArgbColor c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
}

void AddStop(cairo_pattern_t* p, double offset, ArgbColor c) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

void SetBrush(cairo_t* cr, const Brush& brush) {
    bool degenerate = brush.from.x == brush.to.x && brush.from.y == brush.to.y;
    if (!brush.gradient || degenerate || brush.color == brush.end_color) {
        SetColor(cr, brush.color);
        return;
    }
    cairo_pattern_t* p = cairo_pattern_create_linear(brush.from.x, brush.from.y, brush.to.x, brush.to.y);
    AddStop(p, 0, brush.color);
    AddStop(p, 1, brush.end_color);
    // The gradient repeats from its start beyond its end, as skins expect of a
    // gradient shorter than the text.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void SetLineStyle(cairo_t* cr, double width, LineStyle style) {
    cairo_set_line_width(cr, width);
    if (style == LineStyle::kSolid) {
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    double w = std::max(1.0, width);
    double dash[2] = {style == LineStyle::kDash ? 3 * w : w, w};
    cairo_set_dash(cr, dash, 2, 0);
}

void RoundRectPath(cairo_t* cr, const UiRect& rc, UiSize round) {
    double rx = std::min(round.cx / 2, rc.GetWidth() / 2), ry = std::min(round.cy / 2, rc.GetHeight() / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, rc.left, rc.top, rc.GetWidth(), rc.GetHeight());
        return;
    }
    auto corner = [&](double cx, double cy, double a1, double a2) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a1, a2);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    corner(rc.right - rx, rc.top + ry, -M_PI / 2, 0);
    corner(rc.right - rx, rc.bottom - ry, 0, M_PI / 2);
    corner(rc.left + rx, rc.bottom - ry, M_PI / 2, M_PI);
    corner(rc.left + rx, rc.top + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Pango's context for this thread: fonts and shaping caches live in it.
PangoContext* ThreadPangoContext() {
    struct Holder {
        PangoContext* ctx = nullptr;
        ~Holder() {
            if (ctx) g_object_unref(ctx);
        }
    };
    thread_local Holder holder;
    if (!holder.ctx) {
        holder.ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(holder.ctx, options);
        cairo_font_options_destroy(options);
    }
    return holder.ctx;
}

const PangoFontDescription* DescribeFont(const FontInfo& font) {
    using Key = std::tuple<std::wstring, double, bool, bool>;
    struct Cache {
        std::map<Key, PangoFontDescription*> fonts;
        ~Cache() {
            for (auto& [key, desc] : fonts) pango_font_description_free(desc);
        }
    };
    thread_local Cache cache;
    Key key{font.name, font.size, font.bold, font.italic};
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end()) return it->second;
    PangoFontDescription* desc = pango_font_description_new();
    // Skins name Windows families; the CJK font and the machine's default cover the rest.
    std::string family = font.name.empty() ? std::string() : WideToUtf8(font.name) + ",";
    family += "WenQuanYi Micro Hei,sans-serif";
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_absolute_size(desc, std::max(1.0, font.size) * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    cache.fonts.emplace(key, desc);
    return desc;
}

// A laid-out text and where its top-left corner goes.
struct LaidText {
    PangoLayout* layout = nullptr;
    std::string utf8;
    double x = 0;
    double y = 0;
    LaidText() = default;
    LaidText(const LaidText&) = delete;
    LaidText& operator=(const LaidText&) = delete;
    ~LaidText() {
        if (layout) g_object_unref(layout);
    }
    // Byte offset in utf8 of character `index` of the wide text.
    int ByteIndex(const std::wstring& text, size_t index) const {
        index = std::min(index, text.size());
        return static_cast<int>(WideToUtf8(std::wstring_view(text).substr(0, index)).size());
    }
};

// Lays the text out for the rectangle (width/height <= 0: unlimited) and the style.
void BuildLayout(LaidText& out, const std::wstring& text, const FontInfo& font, const UiRect& rc, TextStyle style) {
    const bool single = (style & DT_SINGLELINE) != 0;
    const bool ellipsis = (style & DT_END_ELLIPSIS) != 0;
    const double width = rc.GetWidth(), height = rc.GetHeight();
    out.utf8 = WideToUtf8(text);
    PangoLayout* layout = pango_layout_new(ThreadPangoContext());
    out.layout = layout;
    pango_layout_set_font_description(layout, DescribeFont(font));
    if (font.underline || font.strikeout) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // A one-line edit keeps the text's line breaks out of the layout: they show as spaces.
    // Other single-line text breaks its lines where the text does, and wraps nowhere.
    if (single && (style & DT_JOINLINES)) pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, out.utf8.data(), static_cast<int>(out.utf8.size()));
    bool width_set = false;
    if (width > 0 && (!single || ellipsis)) {
        // With a width pango wraps; a single line only gets one to cut with "…".
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        width_set = true;
        if (ellipsis) {
            // On a single line each of the text's lines is cut to one line (pango's
            // default height); wrapped text is cut where the rectangle ends.
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            if (!single && height > 0) pango_layout_set_height(layout, static_cast<int>(height * PANGO_SCALE));
        }
    }
    // Without a width, the lines of a text with line breaks align among themselves.
    pango_layout_set_alignment(layout, (style & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (style & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    out.x = rc.left;
    if (!width_set && width > 0) {
        if (style & DT_CENTER)
            out.x = rc.left + (width - logical.width) / 2;
        else if (style & DT_RIGHT)
            out.x = rc.right - logical.width;
    }
    out.y = rc.top;
    if (height > 0) {
        if (style & DT_VCENTER)
            out.y = rc.top + (height - logical.height) / 2;
        else if (style & DT_BOTTOM)
            out.y = rc.bottom - logical.height;
    }
    out.x = std::round(out.x);
    out.y = std::round(out.y);
}

size_t Utf8Length(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;  // a lone surrogate becomes U+FFFD, also 3 bytes
    return c <= 0x10FFFF ? 4 : 3;
}

thread_local uint64_t layouts_built = 0;

}  // namespace

struct TextLayout::Impl {
    LaidText laid;
    FontInfo font;
    UiSize box;
    TextStyle style = 0;
    // Byte offset in the UTF-8 text of each wide character, and one past the end; the
    // low half of a surrogate pair shares its pair's offset.
    std::vector<int> offsets;
    // Where each run of glyphs sits (built at the first drawing), so a drawing skips
    // what lies outside the clip without asking pango about every run.
    struct RunPlace {
        PangoLayoutRun* run;
        double left, right, top, bottom, baseline;
    };
    mutable std::vector<RunPlace> runs;
    mutable bool runs_placed = false;
    mutable std::optional<UiRect> end_caret;

    void PlaceRuns() const {
        if (runs_placed) return;
        runs_placed = true;
        PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run) continue;  // the end of a line
            int top = 0, bottom = 0;
            pango_layout_iter_get_line_yrange(iter, &top, &bottom);
            PangoRectangle line;
            pango_layout_iter_get_line_extents(iter, nullptr, &line);
            // Runs of a line follow each other: each starts where the one before ended.
            const double left = !runs.empty() && runs.back().top == top / double(PANGO_SCALE)
                                    ? runs.back().right
                                    : static_cast<double>(line.x) / PANGO_SCALE;
            const double width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
            runs.push_back(RunPlace{run, left, left + width, static_cast<double>(top) / PANGO_SCALE,
                                    static_cast<double>(bottom) / PANGO_SCALE,
                                    static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE});
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
    }

    int ByteOf(size_t index) const { return offsets[std::min(index, offsets.size() - 1)]; }
    size_t CharOf(int byte) const {
        // The first character at or after the byte (pango answers on character starts).
        auto it = std::lower_bound(offsets.begin(), offsets.end(), byte);
        return static_cast<size_t>(
            std::min<ptrdiff_t>(it - offsets.begin(), static_cast<ptrdiff_t>(offsets.size()) - 1));
    }
};

TextLayout::TextLayout(const std::wstring& text, const FontInfo& font, UiSize box, TextStyle style)
    : impl_(std::make_unique<Impl>()) {
    ++layouts_built;
    impl_->font = font;
    impl_->box = box;
    impl_->style = style;
    impl_->offsets.resize(text.size() + 1);
    int byte = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        impl_->offsets[i] = byte;
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t lo = static_cast<char32_t>(text[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                impl_->offsets[++i] = byte;
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            }
        }
        byte += static_cast<int>(Utf8Length(c));
    }
    impl_->offsets[text.size()] = byte;
    BuildLayout(impl_->laid, text, font, UiRect(0, 0, box.cx, box.cy), style);
}

TextLayout::~TextLayout() = default;

uint64_t TextLayout::BuildCount() { return layouts_built; }

bool TextLayout::Fits(const FontInfo& font, UiSize box, TextStyle style) const {
    const FontInfo& f = impl_->font;
    return f.name == font.name && f.size == font.size && f.bold == font.bold && f.italic == font.italic &&
           f.underline == font.underline && f.strikeout == font.strikeout && impl_->box.cx == box.cx &&
           impl_->box.cy == box.cy && impl_->style == style;
}

size_t TextLayout::GetLength() const { return impl_->offsets.size() - 1; }

UiSize TextLayout::GetSize() const {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(impl_->laid.layout, nullptr, &logical);
    return UiSize{static_cast<double>(logical.width), static_cast<double>(logical.height)};
}

UiRect TextLayout::GetCaretRect(size_t index) const {
    const LaidText& t = impl_->laid;
    // The end of the text is asked for at every repaint (how far the text scrolls).
    const bool end = index >= GetLength();
    if (end && impl_->end_caret) return *impl_->end_caret;
    PangoRectangle pos;
    pango_layout_index_to_pos(t.layout, impl_->ByteOf(index), &pos);
    const double x = t.x + static_cast<double>(pos.x) / PANGO_SCALE;
    const double y = t.y + static_cast<double>(pos.y) / PANGO_SCALE;
    const UiRect caret(x, y, x, y + static_cast<double>(pos.height) / PANGO_SCALE);
    if (end) impl_->end_caret = caret;
    return caret;
}

std::vector<UiRect> TextLayout::GetRangeRects(size_t start, size_t end) const {
    std::vector<UiRect> rects;
    if (start >= end || GetLength() == 0) return rects;
    const LaidText& t = impl_->laid;
    const int b0 = impl_->ByteOf(start), b1 = impl_->ByteOf(end);
    PangoLayoutIter* iter = pango_layout_get_iter(t.layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        const int ls = line->start_index, le = line->start_index + line->length;
        if (ls >= b1) break;  // lines run in text order: nothing further is in range
        const int s = std::max(b0, ls), e = std::min(b1, le);
        if (s >= e) continue;
        int* ranges = nullptr;
        int n = 0;
        pango_layout_line_get_x_ranges(line, s, e, &ranges, &n);
        PangoRectangle line_rect;
        pango_layout_iter_get_line_extents(iter, nullptr, &line_rect);
        const double top = t.y + static_cast<double>(line_rect.y) / PANGO_SCALE;
        const double bottom = top + static_cast<double>(line_rect.height) / PANGO_SCALE;
        for (int i = 0; i < n; ++i) {
            rects.emplace_back(t.x + static_cast<double>(ranges[2 * i]) / PANGO_SCALE, top,
                               t.x + static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE, bottom);
        }
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return rects;
}

size_t TextLayout::IndexAt(UiPoint pt) const {
    const LaidText& t = impl_->laid;
    if (GetLength() == 0) return 0;
    const int x = static_cast<int>(std::lround((pt.x - t.x) * PANGO_SCALE));
    const int y = static_cast<int>(std::lround((pt.y - t.y) * PANGO_SCALE));
    // The line under the point, or the first or last line beyond the text.
    PangoLayoutIter* iter = pango_layout_get_iter(t.layout);
    for (;;) {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        if (y < y1 || !pango_layout_iter_next_line(iter)) break;
    }
    PangoRectangle line_rect;
    pango_layout_iter_get_line_extents(iter, nullptr, &line_rect);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    pango_layout_iter_free(iter);
    int index = 0, trailing = 0;
    pango_layout_line_x_to_index(line, x - line_rect.x, &index, &trailing);
    size_t at = impl_->CharOf(index);
    // A trailing hit is the caret after the character (its grapheme's characters).
    for (int k = 0; k < trailing && at < GetLength(); ++k) {
        ++at;
        while (at < GetLength() && impl_->offsets[at] == impl_->offsets[at - 1]) ++at;
    }
    return at;
}

namespace {

class CairoRenderContext : public IRenderContext {
public:
    explicit CairoRenderContext(Bitmap& target) : bitmap_(target) {
        cr_ = cairo_create(target.GetSurface() ? target.GetSurface() : Empty());
    }
    ~CairoRenderContext() override {
        cairo_destroy(cr_);
        cairo_surface_flush(bitmap_.GetSurface() ? bitmap_.GetSurface() : Empty());
    }

    Bitmap& GetBitmap() override { return bitmap_; }

    void Save() override { cairo_save(cr_); }
    void Restore() override { cairo_restore(cr_); }
    void ClipRect(const UiRect& rc) override {
        cairo_rectangle(cr_, rc.left, rc.top, std::max(0.0, rc.GetWidth()), std::max(0.0, rc.GetHeight()));
        cairo_clip(cr_);
    }
    void ClipRoundRect(const UiRect& rc, UiSize round) override {
        RoundRectPath(cr_, rc, round);
        cairo_clip(cr_);
    }
    UiRect GetClipBox() override {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
        UiRect r(x1, y1, x2, y2);
        return r.IsEmpty() ? UiRect() : r;
    }
    void Translate(double dx, double dy) override { cairo_translate(cr_, dx, dy); }
    void BeginLayer() override { cairo_push_group(cr_); }
    void EndLayer(int alpha) override {
        cairo_pop_group_to_source(cr_);
        cairo_paint_with_alpha(cr_, std::clamp(alpha, 0, 255) / 255.0);
    }

    void Clear(const UiRect& rc, ArgbColor color) override {
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        SetColor(cr_, color);
        cairo_rectangle(cr_, rc.left, rc.top, rc.GetWidth(), rc.GetHeight());
        cairo_fill(cr_);
        cairo_restore(cr_);
    }
    void FillRect(const UiRect& rc, const Brush& brush) override {
        if (rc.IsEmpty()) return;
        SetBrush(cr_, brush);
        cairo_rectangle(cr_, rc.left, rc.top, rc.GetWidth(), rc.GetHeight());
        cairo_fill(cr_);
    }
    void DrawRect(const UiRect& rc, ArgbColor color, double width, LineStyle style) override {
        if (rc.IsEmpty() || width <= 0) return;
        double w = std::min({width, rc.GetWidth() / 2, rc.GetHeight() / 2});
        SetColor(cr_, color);
        SetLineStyle(cr_, w, style);
        cairo_rectangle(cr_, rc.left + w / 2, rc.top + w / 2, rc.GetWidth() - w, rc.GetHeight() - w);
        cairo_stroke(cr_);
    }
    void FillRoundRect(const UiRect& rc, UiSize round, const Brush& brush) override {
        if (rc.IsEmpty()) return;
        SetBrush(cr_, brush);
        RoundRectPath(cr_, rc, round);
        cairo_fill(cr_);
    }
    void DrawRoundRect(const UiRect& rc, UiSize round, ArgbColor color, double width, LineStyle style) override {
        if (rc.IsEmpty() || width <= 0) return;
        double w = std::min({width, rc.GetWidth() / 2, rc.GetHeight() / 2});
        SetColor(cr_, color);
        SetLineStyle(cr_, w, style);
        UiRect inner(rc.left + w / 2, rc.top + w / 2, rc.right - w / 2, rc.bottom - w / 2);
        RoundRectPath(cr_, inner, UiSize{std::max(0.0, round.cx - w), std::max(0.0, round.cy - w)});
        cairo_stroke(cr_);
    }
    void DrawLine(UiPoint from, UiPoint to, ArgbColor color, double width, LineStyle style) override {
        if (width <= 0) return;
        SetColor(cr_, color);
        SetLineStyle(cr_, width, style);
        cairo_move_to(cr_, from.x, from.y);
        cairo_line_to(cr_, to.x, to.y);
        cairo_stroke(cr_);
    }

    void DrawBitmap(const Bitmap& bitmap, const UiRect& dest, const UiRect& source, int alpha,
                    BlitQuality quality) override {
        DrawPart(bitmap, dest, source.IsZero() ? FullRect(bitmap) : source, alpha, quality, false, false);
    }

    void DrawImage(const Bitmap& bitmap, const UiRect& dest, const UiRect& source, const UiRect& corner, int alpha,
                   bool xtiled, bool ytiled) override {
        if (bitmap.IsEmpty() || dest.IsEmpty() || alpha <= 0) return;
        UiRect src = source.IsZero() ? FullRect(bitmap) : source.Intersect(FullRect(bitmap));
        if (src.IsEmpty()) return;
        if (corner.IsZero()) {
            DrawPart(bitmap, dest, src, alpha, BlitQuality::kGood, xtiled, ytiled);
            return;
        }
        // Corners keep their size unless the destination is too small for both.
        auto fit = [](double a, double b, double room) {
            double sum = a + b;
            return sum > room && sum > 0 ? room / sum : 1.0;
        };
        double sx = fit(corner.left, corner.right, std::min(dest.GetWidth(), src.GetWidth()));
        double sy = fit(corner.top, corner.bottom, std::min(dest.GetHeight(), src.GetHeight()));
        const double sl = corner.left * sx, sr = corner.right * sx, st = corner.top * sy, sb = corner.bottom * sy;
        const double src_x[4] = {src.left, src.left + sl, src.right - sr, src.right};
        const double src_y[4] = {src.top, src.top + st, src.bottom - sb, src.bottom};
        const double dst_x[4] = {dest.left, dest.left + sl, dest.right - sr, dest.right};
        const double dst_y[4] = {dest.top, dest.top + st, dest.bottom - sb, dest.bottom};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                UiRect s(src_x[col], src_y[row], src_x[col + 1], src_y[row + 1]);
                UiRect d(dst_x[col], dst_y[row], dst_x[col + 1], dst_y[row + 1]);
                if (s.IsEmpty() || d.IsEmpty()) continue;
                DrawPart(bitmap, d, s, alpha, BlitQuality::kGood, xtiled && col == 1, ytiled && row == 1);
            }
        }
    }

    UiSize MeasureText(const std::wstring& text, const FontInfo& font, double width_limit, TextStyle style) override {
        if (text.empty()) return {};
        LaidText t;
        BuildLayout(t, text, font, UiRect(0, 0, width_limit > 0 ? width_limit : 0, 0), style & ~DT_END_ELLIPSIS);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(t.layout, nullptr, &logical);
        return UiSize{static_cast<double>(logical.width), static_cast<double>(logical.height)};
    }

    void DrawText(const std::wstring& text, const UiRect& rc, const FontInfo& font, ArgbColor color,
                  TextStyle style) override {
        if (text.empty() || (color >> 24) == 0) return;
        LaidText t;
        BuildLayout(t, text, font, rc, style);
        cairo_save(cr_);
        if (!(style & DT_NOCLIP)) ClipRect(rc);
        SetColor(cr_, color);
        cairo_move_to(cr_, t.x, t.y);
        pango_cairo_show_layout(cr_, t.layout);
        cairo_restore(cr_);
    }

    void DrawTextPath(const std::wstring& text, const UiRect& rc, const FontInfo& font, TextStyle style,
                      const Brush* fill, const Brush* stroke, double stroke_width) override {
        if (text.empty() || (!fill && !stroke)) return;
        LaidText t;
        BuildLayout(t, text, font, rc, style);
        cairo_save(cr_);
        if (!(style & DT_NOCLIP)) ClipRect(rc);
        cairo_new_path(cr_);
        cairo_move_to(cr_, t.x, t.y);
        pango_cairo_layout_path(cr_, t.layout);
        if (stroke && stroke_width > 0) {
            SetBrush(cr_, *stroke);
            SetLineStyle(cr_, stroke_width, LineStyle::kSolid);
            cairo_stroke_preserve(cr_);
        }
        if (fill) {
            SetBrush(cr_, *fill);
            cairo_fill_preserve(cr_);
        }
        cairo_new_path(cr_);
        cairo_restore(cr_);
    }

    void DrawTextLayout(const TextLayout& layout, UiPoint origin, ArgbColor color) override {
        if ((color >> 24) == 0 || layout.GetLength() == 0) return;
        const TextLayout::Impl& impl = layout.GetImpl();
        const LaidText& t = impl.laid;
        cairo_save(cr_);
        SetColor(cr_, color);
        const double x0 = origin.x + t.x, y0 = origin.y + t.y;
        if (impl.font.underline || impl.font.strikeout) {
            cairo_move_to(cr_, x0, y0);
            pango_cairo_show_layout(cr_, t.layout);
            cairo_restore(cr_);
            return;
        }
        // Only the runs inside the clip are drawn: a long text scrolled in a small field
        // costs what is visible.
        double cx1, cy1, cx2, cy2;
        cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
        impl.PlaceRuns();
        // A glyph's ink may reach a little beyond its advance (italics): a font size's margin.
        const double margin = impl.font.size;
        for (const auto& r : impl.runs) {
            if (y0 + r.bottom < cy1) continue;
            if (y0 + r.top > cy2) break;  // lines run downwards
            if (x0 + r.right + margin < cx1 || x0 + r.left - margin > cx2) continue;
            cairo_move_to(cr_, x0 + r.left, y0 + r.baseline);
            pango_cairo_show_glyph_item(cr_, t.utf8.c_str(), r.run);
        }
        cairo_restore(cr_);
    }

    UiRect GetCaretRect(const std::wstring& text, const UiRect& rc, const FontInfo& font, TextStyle style,
                        size_t index) override {
        // An empty text still has a line: the caret takes the font's line height.
        const TextLayout layout(text, font, UiSize{rc.GetWidth(), rc.GetHeight()}, style & ~DT_END_ELLIPSIS);
        UiRect r = layout.GetCaretRect(index);
        r.Offset(rc.left, rc.top);
        return r;
    }

    std::vector<UiRect> GetRangeRects(const std::wstring& text, const UiRect& rc, const FontInfo& font, TextStyle style,
                                      size_t start, size_t end) override {
        if (start >= end || text.empty()) return {};
        const TextLayout layout(text, font, UiSize{rc.GetWidth(), rc.GetHeight()}, style & ~DT_END_ELLIPSIS);
        std::vector<UiRect> rects = layout.GetRangeRects(start, end);
        for (UiRect& r : rects) r.Offset(rc.left, rc.top);
        return rects;
    }

private:
    static UiRect FullRect(const Bitmap& b) { return UiRect(0, 0, b.GetWidth(), b.GetHeight()); }

    // A cairo surface to draw into when the target bitmap is empty: drawing then does nothing.
    static cairo_surface_t* Empty() {
        static cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        return empty;
    }

    // Bilinear filtering reads only the four nearest pixels; shrinking a whole picture
    // (a video frame into a small view) by more than half first averages it down in
    // 2 x 2 boxes so that every source pixel still counts.
    static Bitmap HalveBitmap(const Bitmap& src) {
        const int w = std::max(1, src.GetWidth() / 2), h = std::max(1, src.GetHeight() / 2);
        Bitmap out(w, h);
        if (out.IsEmpty()) return out;
        const uint8_t* in = src.GetBits();
        uint8_t* dst = out.GetBits();
        const int sw = src.GetWidth(), sh = src.GetHeight(), ss = src.GetStride(), ds = out.GetStride();
        for (int y = 0; y < h; ++y) {
            const uint8_t* r0 = in + static_cast<size_t>(std::min(2 * y, sh - 1)) * ss;
            const uint8_t* r1 = in + static_cast<size_t>(std::min(2 * y + 1, sh - 1)) * ss;
            uint8_t* d = dst + static_cast<size_t>(y) * ds;
            for (int x = 0; x < w; ++x) {
                const int x0 = std::min(2 * x, sw - 1) * 4, x1 = std::min(2 * x + 1, sw - 1) * 4;
                for (int c = 0; c < 4; ++c) {
                    d[x * 4 + c] = static_cast<uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) >> 2);
                }
            }
        }
        out.MarkDirty();
        return out;
    }

    // Maps the source part of the bitmap onto dest; the part is read as its own picture
    // so filtering never bleeds in the neighbouring cells of a sprite sheet.
    void DrawPart(const Bitmap& bitmap, const UiRect& dest, const UiRect& src, int alpha, BlitQuality quality,
                  bool xtiled, bool ytiled) {
        if (bitmap.IsEmpty() || dest.IsEmpty() || src.IsEmpty() || alpha <= 0) return;
        const bool whole = src == FullRect(bitmap);
        if (whole && quality == BlitQuality::kGood && !xtiled && !ytiled && dest.GetWidth() * 2 < src.GetWidth() &&
            dest.GetHeight() * 2 < src.GetHeight()) {
            Bitmap half = HalveBitmap(bitmap);
            if (!half.IsEmpty()) {
                DrawPart(half, dest, FullRect(half), alpha, quality, false, false);
                return;
            }
        }
        cairo_surface_t* surface = whole ? cairo_surface_reference(bitmap.GetSurface())
                                         : cairo_surface_create_for_rectangle(bitmap.GetSurface(), src.left, src.top,
                                                                              src.GetWidth(), src.GetHeight());
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        const double scale_x = xtiled ? 1.0 : dest.GetWidth() / src.GetWidth();
        const double scale_y = ytiled ? 1.0 : dest.GetHeight() / src.GetHeight();
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1 / scale_x, 1 / scale_y);
        cairo_matrix_translate(&m, -dest.left, -dest.top);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_extend(pattern, xtiled || ytiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        const bool exact = scale_x == 1.0 && scale_y == 1.0;
        cairo_pattern_set_filter(pattern,
                                 exact || quality == BlitQuality::kFast ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR);
        cairo_save(cr_);
        cairo_set_source(cr_, pattern);
        cairo_rectangle(cr_, dest.left, dest.top, dest.GetWidth(), dest.GetHeight());
        if (alpha >= 255) {
            cairo_fill(cr_);
        } else {
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, alpha / 255.0);
        }
        cairo_restore(cr_);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
    }

    Bitmap& bitmap_;
    cairo_t* cr_ = nullptr;
};

}  // namespace

std::unique_ptr<IRenderContext> CreateRenderContext(Bitmap& target) {
    return std::make_unique<CairoRenderContext>(target);
}

UiRect SnapToPixels(const UiRect& rc) {
    return UiRect(std::round(rc.left), std::round(rc.top), std::round(rc.right), std::round(rc.bottom));
}

UiRect OuterPixels(const UiRect& rc) {
    return UiRect(std::floor(rc.left), std::floor(rc.top), std::ceil(rc.right), std::ceil(rc.bottom));
}

}  // namespace ui
