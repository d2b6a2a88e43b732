#include "ui/render/render_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/control/label.h"
#include "ui/render/pango_text.h"
#include "ui/render/text_layout_impl.h"

namespace ui {

using detail::BuildLayout;
using detail::LaidText;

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
        const TextLayout::Impl& m = layout.GetImpl();
        cairo_save(cr_);
        SetColor(cr_, color);
        const double x0 = origin.x + m.x, y0 = origin.y + m.y;
        // Only the parts and runs inside the clip are drawn: a long text scrolled in a small
        // field costs what is visible. A glyph's ink may reach a little beyond its advance
        // (italics): a font size's margin.
        double cx1, cy1, cx2, cy2;
        cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
        const double margin = m.font.size;
        const bool across = m.flow == TextLayout::Impl::Flow::kAcross;
        const double from = across ? cx1 - x0 - margin : cy1 - y0 - margin;
        const double to = across ? cx2 - x0 + margin : cy2 - y0 + margin;
        const size_t first = m.PartIndexAt(static_cast<int64_t>(std::floor(from * PANGO_SCALE)));
        // The parts shown are laid out first (each may move the ones after it).
        for (size_t k = first; k < m.parts.size() && static_cast<double>(m.parts[k]->pos) / PANGO_SCALE <= to; ++k)
            m.Ensure(k);
        for (size_t k = first; k < m.parts.size(); ++k) {
            const TextLayout::Impl::Part& p = *m.parts[k];
            if (static_cast<double>(p.pos) / PANGO_SCALE > to) break;
            const double px = x0 + static_cast<double>(m.PartX(p)) / PANGO_SCALE;
            const double py = y0 + static_cast<double>(m.PartY(p)) / PANGO_SCALE;
            if (m.font.underline || m.font.strikeout) {
                // Line by line, so that the lines drawn are this part's and lines stay whole.
                PangoLayoutIter* iter = pango_layout_get_iter(p.laid.layout);
                do {
                    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
                    if (line->start_index >= p.keep_bytes) break;
                    PangoRectangle extents;
                    pango_layout_iter_get_line_extents(iter, nullptr, &extents);
                    cairo_move_to(cr_, px + static_cast<double>(extents.x) / PANGO_SCALE,
                                  py + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE);
                    pango_cairo_show_layout_line(cr_, line);
                } while (pango_layout_iter_next_line(iter));
                pango_layout_iter_free(iter);
                continue;
            }
            p.PlaceRuns();
            for (const auto& r : p.runs) {
                if (py + r.bottom < cy1) continue;
                if (py + r.top > cy2) break;  // lines run downwards
                if (px + r.right + margin < cx1 || px + r.left - margin > cx2) continue;
                cairo_move_to(cr_, px + r.left, py + r.baseline);
                pango_cairo_show_glyph_item(cr_, p.laid.utf8.c_str(), r.run);
            }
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
