#include "ui/render/pango_text.h"

#include <cmath>
#include <map>
#include <tuple>

#include "base/text_convert.h"
#include "ui/control/label.h"

namespace ui::detail {

namespace {

size_t Utf8Length(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;  // a lone surrogate becomes U+FFFD, also 3 bytes
    return c <= 0x10FFFF ? 4 : 3;
}

// Letters of the scripts written right to left (Hebrew, Arabic, Syriac, Thaana, NKo,
// Samaritan, Mandaic and their presentation forms, and the historic ones above the BMP).
bool IsRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

constexpr wchar_t kRightToLeftIsolate = 0x2067;
constexpr wchar_t kPopDirectionalIsolate = 0x2069;

char32_t CodePointAt(std::wstring_view text, size_t i) {
    const char32_t c = static_cast<char32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        return 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    return c;
}

}  // namespace

std::string DisplayUtf8(std::wstring_view text) {
    std::wstring out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !EndsParagraph(text[end])) ++end;
        size_t first = std::wstring_view::npos, last = 0;
        for (size_t i = start; i < end; ++i) {
            if (!IsRightToLeft(CodePointAt(text, i))) continue;
            if (first == std::wstring_view::npos) first = i;
            last = i + (CodePointAt(text, i) > 0xFFFF ? 2 : 1);
        }
        if (first == std::wstring_view::npos) {
            out.append(text.substr(start, end - start));
        } else {
            out.append(text.substr(start, first - start));
            out.push_back(kRightToLeftIsolate);
            out.append(text.substr(first, last - first));
            out.push_back(kPopDirectionalIsolate);
            out.append(text.substr(last, end - last));
        }
        if (end >= text.size()) break;
        out.push_back(text[end]);
        start = end + 1;
    }
    return WideToUtf8(out);
}

void FixBaseDirection(PangoContext* context) { pango_context_set_base_dir(context, PANGO_DIRECTION_LTR); }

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
        FixBaseDirection(holder.ctx);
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

void BuildLayout(LaidText& out, const std::wstring& text, const FontInfo& font, const UiRect& rc, TextStyle style) {
    const bool single = (style & DT_SINGLELINE) != 0;
    const bool ellipsis = (style & DT_END_ELLIPSIS) != 0;
    const double width = rc.GetWidth(), height = rc.GetHeight();
    out.utf8 = DisplayUtf8(text);
    PangoLayout* layout = pango_layout_new(ThreadPangoContext());
    out.layout = layout;
    pango_layout_set_auto_dir(layout, FALSE);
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

}  // namespace ui::detail
