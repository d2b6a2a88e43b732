#include "ui/render/render_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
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
thread_local uint64_t chars_laid_out = 0;

// A long text is laid out in parts of at least this many characters (see TextLayout::Impl).
constexpr size_t kDefaultPartChars = 2000;
thread_local size_t part_chars = kDefaultPartChars;

// Byte offset in the UTF-8 form of each wide character of the text, and one past the end;
// the low half of a surrogate pair shares its pair's offset.
std::vector<int> Utf8Offsets(std::wstring_view text) {
    std::vector<int> offsets(text.size() + 1);
    int byte = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        offsets[i] = byte;
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t lo = static_cast<char32_t>(text[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                offsets[++i] = byte;
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            }
        }
        byte += static_cast<int>(Utf8Length(c));
    }
    offsets[text.size()] = byte;
    return offsets;
}

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Characters after which pango starts a new paragraph.
bool EndsParagraph(wchar_t c) { return c == L'\n' || c == L'\r' || c == 0x2029; }

int64_t PixelCeil(int64_t units) { return (units + PANGO_SCALE - 1) / PANGO_SCALE; }
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

// A text is laid out as a list of parts, each its own pango layout, so that a change
// lays out again only the parts it touches and a question about a place reads one part.
// How the parts fit together depends on how the text flows:
// - kWhole: one part (texts cut with "…", unwrapped multi-line text aligned among its lines).
// - kAcross: a one-line edit's text, which never wraps: parts side by side on one line,
//   cut where a line could break (between words, between CJK characters) so that no
//   shaping crosses a cut; their baselines line up as on one pango line. A part is laid
//   out only once a caret, hit test, selection end or drawing needs it.
// - kDown: wrapped text: parts stacked, each ending at a paragraph end or, inside a
//   long paragraph, at a start of a wrapped line (where the whole paragraph's layout
//   starts a line too: pango wraps greedily, so the lines from there on are the same).
//   Such a part keeps the layout it was found in, a little longer than the part, so that
//   its last line is a wrapped line as in the whole paragraph's layout.
// After a change, parts are laid out again from the one holding it until a new part ends
// where an old one starts beyond the change (for wrapped text: where a line still starts
// there); the old ones from there on are kept (see Relay).
struct TextLayout::Impl {
    enum class Flow { kWhole, kAcross, kDown };
    struct RunPlace {
        PangoLayoutRun* run;
        double left, right, top, bottom, baseline;
    };
    struct Part {
        size_t start = 0;   // its first character in the text
        size_t length = 0;  // characters laid out
        size_t brk = 0;     // characters of its paragraph's line break after it, not laid out (kDown)
        bool para_start = true;
        bool seam = false;  // it may not start where its paragraph's lines start (see Relay)
        // Whether it has been laid out (kAcross lays parts out once they are asked about or
        // shown; until then a part's width is an estimate and it has no layout).
        bool ready = true;
        // Its layout, which may go on beyond the part (kDown, a wrapped line's start ends
        // it): lines starting at or after keep_bytes are the next part's.
        LaidText laid;
        int keep_bytes = INT32_MAX;
        std::vector<int> offsets;  // Utf8Offsets of the laid-out characters
        PangoRectangle logical{};  // pango units, relative to the part
        int baseline = 0;
        int64_t pos = 0;  // pango units: where it starts across (kAcross) or down (otherwise)
        // Where each run of glyphs sits (built at the first drawing), so a drawing skips
        // what lies outside the clip without asking pango about every run.
        mutable std::vector<RunPlace> runs;
        mutable bool runs_placed = false;

        size_t End() const { return start + length + brk; }
        void PlaceRuns() const {
            if (runs_placed) return;
            runs_placed = true;
            PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
            do {
                if (pango_layout_iter_get_line_readonly(iter)->start_index >= keep_bytes) break;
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
        // The character (relative to the part) at or after a byte of its text.
        size_t CharOf(int byte) const {
            auto it = std::lower_bound(offsets.begin(), offsets.end(), byte);
            return std::min(static_cast<size_t>(it - offsets.begin()), length);
        }
        // Ends the part before character `end` of its layout, a wrapped line's start.
        void KeepBefore(size_t end) {
            length = end;
            keep_bytes = offsets[end];
            int64_t left = INT64_MAX, right = INT64_MIN;
            int bottom = 0;
            PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
            do {
                if (pango_layout_iter_get_line_readonly(iter)->start_index >= keep_bytes) break;
                PangoRectangle line;
                pango_layout_iter_get_line_extents(iter, nullptr, &line);
                left = std::min<int64_t>(left, line.x);
                right = std::max<int64_t>(right, int64_t{line.x} + line.width);
                int y0 = 0;
                pango_layout_iter_get_line_yrange(iter, &y0, &bottom);
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
            logical = PangoRectangle{static_cast<int>(left), 0, static_cast<int>(right - left), bottom};
        }
    };

    std::wstring text;
    FontInfo font;
    UiSize box;
    TextStyle style = 0;
    Flow flow = Flow::kWhole;
    size_t part_chars = kDefaultPartChars;
    std::vector<std::unique_ptr<Part>> parts;
    // Where the whole text's top-left corner goes in the box (alignment), in pixels.
    mutable double x = 0, y = 0;
    // kAcross: the one line's ascent and height, pango units.
    mutable int ascent = 0, line_height = 0;
    // kDown: the parts' horizontal logical extents together, pango units.
    mutable int64_t min_x = 0, max_right = 0;
    // kAcross: the width (pango units) a character not laid out yet is taken to have, and
    // the line's height from a layout of each character the text holds once (so that it
    // is the same however many parts have been laid out).
    double char_width = 0;
    std::wstring line_sample;
    int sample_ascent = 0, sample_descent = 0;

    void MeasureLine() {
        std::vector<uint64_t> seen(0x10000 / 64);
        std::wstring sample;
        std::wstring beyond;  // characters past the first plane, each once
        for (wchar_t c : text) {
            const auto u = static_cast<uint32_t>(c);
            if (u >= 0x10000) {
                if (beyond.find(c) == std::wstring::npos) beyond += c;
                continue;
            }
            uint64_t& word = seen[u / 64];
            const uint64_t bit = uint64_t{1} << (u % 64);
            if (word & bit) continue;
            word |= bit;
            sample += c;
        }
        sample += beyond;
        if (sample == line_sample && !parts.empty()) return;
        line_sample = std::move(sample);
        LaidText laid;
        BuildLayout(laid, line_sample, font, UiRect(0, 0, box.cx, box.cy), style);
        chars_laid_out += line_sample.size();
        PangoRectangle logical;
        pango_layout_get_extents(laid.layout, nullptr, &logical);
        sample_ascent = pango_layout_get_baseline(laid.layout);
        sample_descent = logical.height - sample_ascent;
    }
    mutable std::optional<UiRect> end_caret;

    std::unique_ptr<Part> MakePart(size_t start, size_t length, size_t brk, bool para_start) const {
        auto part = std::make_unique<Part>();
        part->start = start;
        part->length = length;
        part->brk = brk;
        part->para_start = para_start;
        const std::wstring piece = text.substr(start, length);
        BuildLayout(part->laid, piece, font, UiRect(0, 0, box.cx, box.cy), style);
        chars_laid_out += length;
        part->offsets = Utf8Offsets(piece);
        pango_layout_get_extents(part->laid.layout, nullptr, &part->logical);
        part->baseline = pango_layout_get_baseline(part->laid.layout);
        return part;
    }

    // kAcross: where the part starting at `at` ends: the first place at least part_chars
    // on where a line could break (else a character boundary); the rest when it is short.
    size_t CutAcross(size_t at) const {
        const size_t n = text.size();
        if (n - at <= 2 * part_chars) return n;
        const size_t from = at + part_chars;
        const size_t w0 = from - 8, w1 = std::min(n, from + 256);
        const std::wstring_view window(text.data() + w0, w1 - w0);
        const std::string utf8 = WideToUtf8(window);
        const int chars = static_cast<int>(g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size())));
        std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
        pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, pango_language_get_default(), attrs.data(),
                            chars + 1);
        std::optional<size_t> cursor;
        int cp = 0;  // code point index of window[i]
        for (size_t i = 0; i < window.size(); ++i) {
            if (IsLowSurrogate(window[i]) && i > 0) continue;  // shares its pair's code point
            const size_t pos = w0 + i;
            // Not after a line break: pango leaves a part's last line break out of selections.
            if (pos >= from && cp > 0 && cp < chars && !EndsParagraph(text[pos - 1])) {
                if (attrs[static_cast<size_t>(cp)].is_line_break) return pos;
                if (!cursor && attrs[static_cast<size_t>(cp)].is_cursor_position) cursor = pos;
            }
            ++cp;
        }
        if (cursor) return *cursor;
        size_t cut = from;
        while (cut < n && (IsLowSurrogate(text[cut]) || EndsParagraph(text[cut - 1]))) ++cut;
        return cut;
    }

    // kDown: a part from `at` (a paragraph or a wrapped line start) to a wrapped line's
    // start inside the paragraph ending at para_end: `prefer` if a line starts there, else
    // the first one at or after `from`; the rest of the paragraph when there is none. The
    // layout it is found in (of enough of the paragraph that the line before the cut is
    // complete) is the part's: its lines up to the cut are the whole paragraph's lines
    // there, wrapped lines' ends included.
    std::unique_ptr<Part> CutDown(size_t at, bool para_start, size_t para_end, size_t from, size_t prefer) const {
        for (size_t margin = 200;; margin *= 2) {
            const size_t w1 = std::min(para_end, std::max(from, prefer) + margin);
            std::unique_ptr<Part> part = MakePart(at, w1 - at, 0, para_start);
            const std::wstring_view piece(text.data() + at, w1 - at);
            int n_attrs = 0;
            const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(part->laid.layout, &n_attrs);
            GSList* lines = pango_layout_get_lines_readonly(part->laid.layout);
            bool complete = true;
            size_t cut = 0;
            for (GSList* l = lines ? lines->next : nullptr; l; l = l->next) {
                // The last line of a layout that stops short of the paragraph's end may end
                // early, and the line before it with it.
                if (!l->next && w1 < para_end) {
                    complete = false;
                    break;
                }
                const int byte = static_cast<PangoLayoutLine*>(l->data)->start_index;
                const size_t i = static_cast<size_t>(
                    std::lower_bound(part->offsets.begin(), part->offsets.end(), byte) - part->offsets.begin());
                if (i >= piece.size() || EndsParagraph(piece[i - 1])) continue;
                const glong cp = g_utf8_pointer_to_offset(part->laid.utf8.data(), part->laid.utf8.data() + byte);
                if (cp >= n_attrs || !attrs[cp].is_line_break) continue;
                if (at + i == prefer) {
                    cut = i;
                    break;
                }
                if (!cut && at + i >= from) {
                    cut = i;
                    if (at + i >= prefer) break;
                }
            }
            if (cut) {
                part->KeepBefore(cut);
                return part;
            }
            if (complete) return part;
        }
    }

    // kDown: the part starting at `at` (a paragraph or a wrapped line start). It ends at
    // `prefer` (an old part's start, when not 0) if a part may end there.
    std::unique_ptr<Part> NextDown(size_t at, bool para_start, size_t prefer) const {
        const size_t n = text.size();
        auto ending_at = [&](size_t brk_pos) {
            // The part ends with the paragraph whose break is at brk_pos ("\n" or "\r\n").
            size_t end = brk_pos, brk = 1;
            if (end > at && text[end - 1] == L'\r') --end, ++brk;
            return MakePart(at, end - at, brk, para_start);
        };
        // The rest of a paragraph laid out whole: with its line break when one follows.
        auto whole_paragraph = [&](std::unique_ptr<Part> part, size_t para_end) {
            if (part->length < para_end - at || para_end == n) return part;
            return ending_at(para_end);
        };
        if (prefer > at && prefer <= at + 2 * part_chars) {
            if (text[prefer - 1] == L'\n') return ending_at(prefer - 1);
            const size_t next_break = text.find(L'\n', at);
            const size_t para_end = next_break == std::wstring::npos ? n : next_break;
            if (prefer < para_end)
                return whole_paragraph(CutDown(at, para_start, para_end, at + part_chars, prefer), para_end);
        }
        if (n - at <= 2 * part_chars) {
            // Short enough for one part, less its last line break if it ends with one.
            const size_t last = text.size() - 1;
            if (n > at && text[last] == L'\n') return ending_at(last);
            return MakePart(at, n - at, 0, para_start);
        }
        const size_t q = text.find(L'\n', at + part_chars);
        if (q != std::wstring::npos && q < at + 2 * part_chars) return ending_at(q);
        // A long paragraph runs through at + part_chars: cut it at a wrapped line's start.
        const size_t para_end = q == std::wstring::npos ? n : q;
        return whole_paragraph(CutDown(at, para_start, para_end, at + part_chars, 0), para_end);
    }

    // kAcross: a part not laid out yet, its width estimated.
    std::unique_ptr<Part> LaterPart(size_t start, size_t length) const {
        auto part = std::make_unique<Part>();
        part->start = start;
        part->length = length;
        part->para_start = start == 0;
        part->ready = false;
        part->logical.width = static_cast<int>(std::llround(static_cast<double>(length) * char_width));
        return part;
    }

    // The part starting at `at`; `prefer` (when not 0) is an old part's start where it
    // should end, so that the old parts from there on stay.
    std::unique_ptr<Part> NextPart(size_t at, bool para_start, size_t prefer = 0) const {
        switch (flow) {
            case Flow::kAcross:
                // Parts side by side may end at any place a line could break. They are laid
                // out once asked about or shown.
                if (prefer > at && prefer <= at + 2 * part_chars && !EndsParagraph(text[prefer - 1]))
                    return LaterPart(at, prefer - at);
                return LaterPart(at, CutAcross(at) - at);
            case Flow::kDown:
                return NextDown(at, para_start, prefer);
            case Flow::kWhole:
                break;
        }
        return MakePart(at, text.size() - at, 0, true);
    }

    // Whether a part must follow this one (an empty last line follows a last line break).
    bool MoreAfter(const Part& last) const { return last.End() < text.size() || last.brk > 0; }

    void BuildAll() {
        parts.clear();
        size_t at = 0;
        bool para_start = true;
        if (flow == Flow::kAcross) {
            MeasureLine();
            // The first part is laid out (the line's height, the other parts' estimated widths),
            // the others once asked about or shown.
            parts.push_back(MakePart(0, CutAcross(0), 0, true));
            const Part& first = *parts.front();
            char_width = first.length > 0 ? static_cast<double>(first.logical.width) / static_cast<double>(first.length)
                                          : font.size * PANGO_SCALE / 2;
            for (at = first.End(); at < text.size(); at = parts.back()->End()) parts.push_back(NextPart(at, false));
            Place();
            return;
        }
        do {
            parts.push_back(NextPart(at, para_start));
            at = parts.back()->End();
            para_start = parts.back()->brk > 0;
        } while (MoreAfter(*parts.back()));
        Place();
    }

    // Lays out again what a change of the text touched: the text was `old_text`, and it
    // differs from the new one only in [prefix, old size - suffix).
    void Update(size_t prefix, size_t suffix, size_t old_size) {
        if (flow == Flow::kWhole) {
            BuildAll();
            return;
        }
        const ptrdiff_t delta = static_cast<ptrdiff_t>(text.size()) - static_cast<ptrdiff_t>(old_size);
        if (flow == Flow::kAcross) MeasureLine();
        // The part holding the change's start. A wrapped line's start moves with a change in
        // the line after it (its first word may now fit the line before): start from the
        // part before when the change is in a part's first line.
        size_t first = PartIndex(prefix);
        while (first > 0 && !parts[first]->para_start && prefix <= parts[first]->start + FirstLineChars(*parts[first]))
            --first;
        Relay(first, old_size - suffix, text.size() - suffix, delta);
    }

    // Lays out parts again from part `first` (which starts where a part may start) through
    // a change that ended at old_end and now ends at new_end (old parts beyond it start
    // `delta` characters later or earlier now), on until a new part ends where an old one
    // starts. A change may move every wrapped line after it to the paragraph's end: two
    // part on, the old ones are kept and the first of them marked as a seam (its start
    // may not be a wrapped line's start any more), laid out again once shown (Settle).
    void Relay(size_t first, size_t old_end, size_t new_end, ptrdiff_t delta) {
        constexpr int kPartsBeyond = 1;
        auto new_start = [&](size_t k) { return static_cast<size_t>(static_cast<ptrdiff_t>(parts[k]->start) + delta); };
        std::vector<std::unique_ptr<Part>> fresh;
        size_t at = parts[first]->start;
        bool para_start = parts[first]->para_start;
        const bool first_seam = parts[first]->seam;
        size_t keep = parts.size();   // the first old part kept
        size_t next_old = first + 1;  // the first old part starting beyond the change
        while (next_old < parts.size() && parts[next_old]->start <= old_end) ++next_old;
        for (int beyond = 0;;) {
            // The old part to end at: the first beyond the change, unless that leaves a sliver.
            size_t target = next_old;
            while (target < parts.size() && new_start(target) < at + part_chars / 4) ++target;
            const size_t prefer = target < parts.size() ? new_start(target) : 0;
            if (flow == Flow::kDown && beyond >= kPartsBeyond && prefer > 0 && !parts[target]->para_start) {
                fresh.push_back(MakePart(at, prefer - at, 0, para_start));
                parts[target]->seam = true;
                keep = target;
                break;
            }
            fresh.push_back(NextPart(at, para_start, prefer));
            at = fresh.back()->End();
            para_start = fresh.back()->brk > 0;
            if (!MoreAfter(*fresh.back())) break;
            if (at > new_end) {
                ++beyond;
                auto it = std::lower_bound(parts.begin() + static_cast<ptrdiff_t>(next_old), parts.end(), at,
                                           [&](const std::unique_ptr<Part>& p, size_t v) {
                                               return static_cast<size_t>(static_cast<ptrdiff_t>(p->start) + delta) < v;
                                           });
                if (it != parts.end() && new_start(static_cast<size_t>(it - parts.begin())) == at &&
                    (*it)->para_start == para_start) {
                    keep = static_cast<size_t>(it - parts.begin());
                    parts[keep]->seam = false;  // it starts where the new parts' lines start one
                    break;
                }
            }
        }
        fresh.front()->seam = first_seam;
        for (size_t k = keep; k < parts.size(); ++k) parts[k]->start = new_start(k);
        parts.erase(parts.begin() + static_cast<ptrdiff_t>(first), parts.begin() + static_cast<ptrdiff_t>(keep));
        parts.insert(parts.begin() + static_cast<ptrdiff_t>(first), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
        Place();
    }

    // Lays out again the seams down to `bottom` (pango units down the text). False when
    // there was none.
    bool Settle(int64_t bottom) {
        bool settled = false;
        for (size_t k = 1; k < parts.size() && parts[k]->pos <= bottom; ++k) {
            if (!parts[k]->seam) continue;
            size_t first = k - 1;
            while (first > 0 && parts[first]->seam) --first;
            Relay(first, parts[k]->start, parts[k]->start, 0);
            settled = true;
            k = first;  // the parts from `first` changed
        }
        return settled;
    }

    // How many characters the part's first line holds (kAcross: a few, for the shaping
    // around the part's start).
    size_t FirstLineChars(const Part& p) const {
        if (flow != Flow::kDown) return 8;
        const PangoLayoutLine* line = pango_layout_get_line_readonly(p.laid.layout, 0);
        return line ? p.CharOf(line->start_index + line->length) : p.length;
    }

    // Positions of the parts, the line's metrics and where the whole goes in the box.
    // Lays part k out if it is not yet (kAcross); the parts after it may move.
    void Ensure(size_t k) const {
        Part& p = *parts[k];
        if (p.ready) return;
        std::unique_ptr<Part> fresh = MakePart(p.start, p.length, 0, p.start == 0);
        p.ready = true;
        p.offsets = std::move(fresh->offsets);
        p.logical = fresh->logical;
        p.baseline = fresh->baseline;
        std::swap(p.laid.layout, fresh->laid.layout);
        std::swap(p.laid.utf8, fresh->laid.utf8);
        Place();
    }

    void Place() const {
        end_caret.reset();
        if (flow == Flow::kWhole) {
            parts[0]->pos = 0;
            x = parts[0]->laid.x;
            y = parts[0]->laid.y;
            return;
        }
        int64_t pos = 0;
        int descent = flow == Flow::kAcross ? sample_descent : 0;
        ascent = flow == Flow::kAcross ? sample_ascent : 0;
        min_x = INT64_MAX;
        max_right = INT64_MIN;
        for (auto& part : parts) {
            part->pos = pos;
            if (flow == Flow::kAcross) {
                pos += part->logical.width;
                if (!part->ready) continue;
                ascent = std::max(ascent, part->baseline);
                descent = std::max(descent, part->logical.height - part->baseline);
            } else {
                pos += part->logical.height;
                min_x = std::min<int64_t>(min_x, part->logical.x);
                max_right = std::max<int64_t>(max_right, int64_t{part->logical.x} + part->logical.width);
            }
        }
        line_height = ascent + descent;
        // Aligned as BuildLayout aligns one layout of the whole text.
        const UiSize size = Size();
        const double width = box.cx, height = box.cy;
        x = 0;
        if (flow == Flow::kAcross && width > 0) {
            if (style & DT_CENTER)
                x = (width - size.cx) / 2;
            else if (style & DT_RIGHT)
                x = width - size.cx;
        }
        y = 0;
        if (height > 0) {
            if (style & DT_VCENTER)
                y = (height - size.cy) / 2;
            else if (style & DT_BOTTOM)
                y = height - size.cy;
        }
        x = std::round(x);
        y = std::round(y);
    }

    UiSize Size() const {
        if (flow == Flow::kWhole) {
            PangoRectangle logical;
            pango_layout_get_pixel_extents(parts[0]->laid.layout, nullptr, &logical);
            return UiSize{static_cast<double>(logical.width), static_cast<double>(logical.height)};
        }
        const int64_t total =
            parts.back()->pos + (flow == Flow::kAcross ? parts.back()->logical.width : parts.back()->logical.height);
        if (flow == Flow::kAcross)
            return UiSize{static_cast<double>(PixelCeil(total)), static_cast<double>(PixelCeil(line_height))};
        const int64_t left = min_x >= 0 ? min_x / PANGO_SCALE : -PixelCeil(-min_x);
        return UiSize{static_cast<double>(PixelCeil(max_right) - left), static_cast<double>(PixelCeil(total))};
    }

    // The part holding character `index` (past the end: the last part).
    size_t PartIndex(size_t index) const {
        auto it = std::upper_bound(parts.begin(), parts.end(), index,
                                   [](size_t v, const std::unique_ptr<Part>& p) { return v < p->start; });
        return it == parts.begin() ? 0 : static_cast<size_t>(it - parts.begin()) - 1;
    }
    // The part at a distance (pango units) across (kAcross) or down (otherwise).
    size_t PartIndexAt(int64_t along) const {
        auto it = std::upper_bound(parts.begin(), parts.end(), along,
                                   [](int64_t v, const std::unique_ptr<Part>& p) { return v < p->pos; });
        return it == parts.begin() ? 0 : static_cast<size_t>(it - parts.begin()) - 1;
    }
    // Where a part's top-left corner is, relative to the whole's (pango units).
    int64_t PartX(const Part& p) const { return flow == Flow::kAcross ? p.pos : 0; }
    int64_t PartY(const Part& p) const { return flow == Flow::kAcross ? ascent - p.baseline : p.pos; }
};

TextLayout::TextLayout(const std::wstring& text, const FontInfo& font, UiSize box, TextStyle style)
    : impl_(std::make_unique<Impl>()) {
    ++layouts_built;
    Impl& m = *impl_;
    m.text = text;
    m.font = font;
    m.box = box;
    m.style = style;
    m.part_chars = part_chars;
    const bool single = (style & DT_SINGLELINE) != 0;
    if (style & DT_END_ELLIPSIS)
        m.flow = Impl::Flow::kWhole;
    else if (single && (style & DT_JOINLINES))
        m.flow = Impl::Flow::kAcross;
    else if (!single && box.cx > 0)
        m.flow = Impl::Flow::kDown;
    else
        m.flow = Impl::Flow::kWhole;
    m.BuildAll();
}

TextLayout::~TextLayout() = default;

uint64_t TextLayout::BuildCount() { return layouts_built; }
uint64_t TextLayout::CharsLaidOut() { return chars_laid_out; }
void TextLayout::SetPartSize(size_t chars) {
    part_chars = chars > 0 ? std::max<size_t>(chars, 300) : kDefaultPartChars;
}

bool TextLayout::SetText(const std::wstring& text) {
    Impl& m = *impl_;
    const size_t old_size = m.text.size();
    const size_t common = std::min(old_size, text.size());
    size_t prefix = 0;
    while (prefix < common && m.text[prefix] == text[prefix]) ++prefix;
    if (prefix == common && old_size == text.size()) return false;
    size_t suffix = 0;
    while (suffix < common - prefix && m.text[old_size - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    // A change never starts inside a surrogate pair.
    if (prefix > 0 && IsLowSurrogate(text[prefix < text.size() ? prefix : prefix - 1])) --prefix;
    ++layouts_built;
    m.text = text;
    m.Update(prefix, suffix, old_size);
    return true;
}

bool TextLayout::Settle(const UiRect& view) {
    Impl& m = *impl_;
    if (m.flow == Impl::Flow::kDown) return m.Settle(std::llround((view.bottom - m.y) * PANGO_SCALE));
    if (m.flow != Impl::Flow::kAcross) return false;
    // The parts in view, laid out (each may move the ones after it).
    bool moved = false;
    const auto right = static_cast<double>(std::llround((view.right - m.x) * PANGO_SCALE));
    for (size_t k = m.PartIndexAt(std::llround((view.left - m.x) * PANGO_SCALE));
         k < m.parts.size() && static_cast<double>(m.parts[k]->pos) <= right; ++k) {
        moved = moved || !m.parts[k]->ready;
        m.Ensure(k);
    }
    return moved;
}

bool TextLayout::Fits(const FontInfo& font, UiSize box, TextStyle style) const {
    const FontInfo& f = impl_->font;
    return f.name == font.name && f.size == font.size && f.bold == font.bold && f.italic == font.italic &&
           f.underline == font.underline && f.strikeout == font.strikeout && impl_->box.cx == box.cx &&
           impl_->box.cy == box.cy && impl_->style == style;
}

size_t TextLayout::GetLength() const { return impl_->text.size(); }

UiSize TextLayout::GetSize() const { return impl_->Size(); }

UiRect TextLayout::GetCaretRect(size_t index) const {
    const Impl& m = *impl_;
    // The end of the text is asked for at every repaint (how far the text scrolls).
    const bool end = index >= GetLength();
    if (end && m.end_caret) return *m.end_caret;
    index = std::min(index, GetLength());
    // Between the two characters of a Windows line break is where the break starts.
    if (index > 0 && index < GetLength() && m.text[index] == L'\n' && m.text[index - 1] == L'\r') --index;
    const size_t k = m.PartIndex(index);
    m.Ensure(k);
    const Impl::Part& p = *m.parts[k];
    const size_t local = std::min(index - p.start, p.length);
    PangoRectangle pos;
    pango_layout_index_to_pos(p.laid.layout, p.offsets[local], &pos);
    const double x = m.x + static_cast<double>(m.PartX(p) + pos.x) / PANGO_SCALE;
    UiRect caret;
    if (m.flow == Impl::Flow::kAcross) {
        caret = UiRect(x, m.y, x, m.y + static_cast<double>(m.line_height) / PANGO_SCALE);
    } else {
        const double y = m.y + static_cast<double>(m.PartY(p) + pos.y) / PANGO_SCALE;
        caret = UiRect(x, y, x, y + static_cast<double>(pos.height) / PANGO_SCALE);
    }
    if (end) m.end_caret = caret;
    return caret;
}

std::vector<UiRect> TextLayout::GetRangeRects(size_t start, size_t end) const {
    std::vector<UiRect> rects;
    const Impl& m = *impl_;
    end = std::min(end, GetLength());
    if (start >= end) return rects;
    for (size_t k = m.PartIndex(start); k < m.parts.size() && m.parts[k]->start < end; ++k) {
        const Impl::Part& p = *m.parts[k];
        const size_t s = std::max(start, p.start) - p.start, e = std::min(end, p.start + p.length) - p.start;
        if (s >= e) continue;
        if (!p.ready && s == 0 && e == p.length) {
            // A part selected whole need not be laid out: it spans its (estimated) width.
            const double left = m.x + static_cast<double>(p.pos) / PANGO_SCALE;
            const double right = left + static_cast<double>(p.logical.width) / PANGO_SCALE;
            const double bottom = m.y + static_cast<double>(m.line_height) / PANGO_SCALE;
            if (!rects.empty() && rects.back().top == m.y && std::abs(rects.back().right - left) < 0.5)
                rects.back().right = right;
            else
                rects.emplace_back(left, m.y, right, bottom);
            continue;
        }
        m.Ensure(k);
        const int b0 = p.offsets[s], b1 = p.offsets[e];
        PangoLayoutIter* iter = pango_layout_get_iter(p.laid.layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            const int ls = line->start_index, le = line->start_index + line->length;
            if (ls >= b1) break;  // lines run in text order: nothing further is in range
            const int bs = std::max(b0, ls), be = std::min(b1, le);
            if (bs >= be) continue;
            int* ranges = nullptr;
            int n = 0;
            pango_layout_line_get_x_ranges(line, bs, be, &ranges, &n);
            PangoRectangle line_rect;
            pango_layout_iter_get_line_extents(iter, nullptr, &line_rect);
            double top = m.y + static_cast<double>(m.PartY(p) + line_rect.y) / PANGO_SCALE;
            double bottom = top + static_cast<double>(line_rect.height) / PANGO_SCALE;
            if (m.flow == Impl::Flow::kAcross) {
                top = m.y;
                bottom = m.y + static_cast<double>(m.line_height) / PANGO_SCALE;
            }
            for (int i = 0; i < n; ++i) {
                const double left = m.x + static_cast<double>(m.PartX(p) + ranges[2 * i]) / PANGO_SCALE;
                const double right = m.x + static_cast<double>(m.PartX(p) + ranges[2 * i + 1]) / PANGO_SCALE;
                // A range that goes on where the one before ended (across a part's end) is one.
                if (!rects.empty() && rects.back().top == top && rects.back().bottom == bottom &&
                    std::abs(rects.back().right - left) < 0.5) {
                    rects.back().right = right;
                    continue;
                }
                rects.emplace_back(left, top, right, bottom);
            }
            g_free(ranges);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
    }
    return rects;
}

size_t TextLayout::IndexAt(UiPoint pt) const {
    const Impl& m = *impl_;
    if (GetLength() == 0) return 0;
    const int64_t x = std::llround((pt.x - m.x) * PANGO_SCALE);
    const int64_t y = std::llround((pt.y - m.y) * PANGO_SCALE);
    size_t k = m.PartIndexAt(m.flow == Impl::Flow::kAcross ? x : y);
    // A part laid out now may turn out narrower than estimated: the point is then beyond it.
    while (!m.parts[k]->ready) {
        m.Ensure(k);
        k = m.PartIndexAt(x);
    }
    const Impl::Part& p = *m.parts[k];
    const int local_x = ClampToInt(x - m.PartX(p));
    const int local_y = m.flow == Impl::Flow::kAcross ? 0 : ClampToInt(y - m.PartY(p));
    // The line under the point, or the part's first or last line beyond it.
    PangoLayoutIter* iter = pango_layout_get_iter(p.laid.layout);
    for (int line_no = 0;; ++line_no) {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        if (local_y < y1 || !pango_layout_iter_next_line(iter)) break;
        if (pango_layout_iter_get_line_readonly(iter)->start_index >= p.keep_bytes) {
            // Gone into the next part's lines: back to the part's last line.
            pango_layout_iter_free(iter);
            iter = pango_layout_get_iter(p.laid.layout);
            for (int k = 0; k < line_no; ++k) pango_layout_iter_next_line(iter);
            break;
        }
    }
    PangoRectangle line_rect;
    pango_layout_iter_get_line_extents(iter, nullptr, &line_rect);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    pango_layout_iter_free(iter);
    int index = 0, trailing = 0;
    pango_layout_line_x_to_index(line, local_x - line_rect.x, &index, &trailing);
    size_t at = p.CharOf(index);
    // A trailing hit is the caret after the character (its grapheme's characters).
    for (int t = 0; t < trailing && at < p.length; ++t) {
        ++at;
        while (at < p.length && p.offsets[at] == p.offsets[at - 1]) ++at;
    }
    return p.start + at;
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
