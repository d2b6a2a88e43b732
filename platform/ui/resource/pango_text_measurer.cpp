#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <tuple>

#include "base/text_convert.h"
#include "ui/render/text_direction.h"
#include "ui/resource/global_manager.h"

namespace ui {

namespace {

// Text metrics from pango with the fonts installed on the machine. Kept per font
// description; the context is only used on the UI thread.
class PangoTextMeasurer : public ITextMeasurer {
public:
    PangoTextMeasurer() {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        context_ = pango_font_map_create_context(map);
        detail::FixBaseDirection(context_);
    }
    ~PangoTextMeasurer() override {
        for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
        g_object_unref(context_);
    }

    UiSize MeasureText(const std::wstring& text, const FontInfo& font, double width_limit, bool single_line) override {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, Describe(font));
        pango_layout_set_auto_dir(layout, FALSE);
        std::string utf8 = detail::DisplayUtf8(text);
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
        if (!single_line && width_limit > 0) {
            pango_layout_set_width(layout, static_cast<int>(width_limit * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        // A single line still breaks where the text has line breaks (as it is drawn).
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        return UiSize{std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
                      std::ceil(static_cast<double>(logical.height) / PANGO_SCALE)};
    }

private:
    PangoFontDescription* Describe(const FontInfo& font) {
        auto key = std::make_tuple(font.name, font.size, font.bold, font.italic);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        PangoFontDescription* desc = pango_font_description_new();
        std::string family = font.name.empty() ? std::string("sans-serif") : WideToUtf8(font.name);
        // Skins name Windows families; the machine's fallback covers what is missing.
        family += ",WenQuanYi Micro Hei,sans-serif";
        pango_font_description_set_family(desc, family.c_str());
        pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
        pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        fonts_.emplace(key, desc);
        return desc;
    }

    PangoContext* context_ = nullptr;
    std::map<std::tuple<std::wstring, double, bool, bool>, PangoFontDescription*> fonts_;
};

}  // namespace

std::shared_ptr<ITextMeasurer> CreatePangoTextMeasurer() { return std::make_shared<PangoTextMeasurer>(); }

}  // namespace ui
