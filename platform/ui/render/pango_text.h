#pragma once

// Pango helpers that TextLayout and the cairo drawing context share; internal to platform/ui/render.

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/render/text_direction.h"
#include "ui/render/text_layout.h"

namespace ui::detail {

// Pango's context for this thread: fonts and shaping caches live in it.
PangoContext* ThreadPangoContext();

// A cached description of the font, for the calling thread.
const PangoFontDescription* DescribeFont(const FontInfo& font);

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
};

// Lays the text out for the rectangle (width/height <= 0: unlimited) and the style.
void BuildLayout(LaidText& out, const std::wstring& text, const FontInfo& font, const UiRect& rc, TextStyle style);

// Byte offset in the UTF-8 form of each wide character of the text, and one past the end;
// the low half of a surrogate pair shares its pair's offset.
std::vector<int> Utf8Offsets(std::wstring_view text);

inline bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Characters after which pango starts a new paragraph.
inline bool EndsParagraph(wchar_t c) { return c == L'\n' || c == L'\r' || c == 0x2029; }

inline int64_t PixelCeil(int64_t units) { return (units + PANGO_SCALE - 1) / PANGO_SCALE; }
inline int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace ui::detail
