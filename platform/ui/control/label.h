#pragma once

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/text_convert.h"
#include "ui/core/attribute_parse.h"
#include "ui/core/box.h"
#include "ui/resource/global_manager.h"
#include "ui/resource/language.h"

namespace ui {

// Text style bits of labels (the drawing layer reads them).
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
// With DT_SINGLELINE: the text's line breaks are spaces too (a one-line edit field).
constexpr uint32_t DT_JOINLINES = 0x10000;

class IRenderContext;

// Where a label's text shadow falls ("shadowangle").
enum TextShadowDirection : int {
    kShadowLeft = 1,
    kShadowCenter = 2,
    kShadowRight = 4,
    kShadowTop = 8,
    kShadowBottom = 64,
    kShadowLeftTop = 128,
    kShadowRightTop = 256,
    kShadowLeftBottom = 512,
    kShadowRightBottom = 1024,
};

// The text effects a skin switches on per label: a two-colour gradient fill of the
// glyphs, a one-pixel outline, a soft drop shadow and a luminous glow. With `enabled`
// off the label paints its text as every other label does.
struct LabelEffects {
    bool enabled = false;                 // "enabledeffect"
    bool stroke = false;                  // "enabledstroke"
    bool shadow = false;                  // "enabledshadow"
    bool luminous = false;                // "enabledluminous": the glow replaces outline and shadow
    uint32_t gradient_color = 0;          // "gradientcolor": 0 is a plain fill
    uint32_t shadow_color = 0xC0000000u;  // "textshadowcolor": shadow and glow
    uint32_t stroke_color = 0xFF000000u;  // "strokecolor"
    int32_t gradient_angle = 0;           // "gradientangle": the gradient's start x
    int32_t gradient_length = 0;          // "gradientlength": 0 means the text height
    int shadow_direction = kShadowLeft;   // "shadowangle"
    float shadow_scale = 1.5f;            // "shadowdimscale": the shadow is drawn this much smaller, then stretched
    float luminous_fuzzy = 3.0f;          // "luminousfuzzy": how much the glow is shrunk to blur it
    float glow_offset_x = 0;              // "shadowoffset", as a pair of pixel offsets
    float glow_offset_y = 0;
    int text_rendering_hint = 0;  // "rhaa", 0 to 5
};

namespace label_effects {

// "#" (optional) and hexadecimal digits read as one unsigned number ("#0" is 0).
inline std::optional<uint32_t> ParseColorNumber(std::wstring_view text) {
    if (!text.empty() && text[0] == L'#') text.remove_prefix(1);
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (wchar_t c : text) {
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

inline std::optional<TextShadowDirection> ParseShadowDirection(std::wstring_view text) {
    static const std::pair<const wchar_t*, TextShadowDirection> kNames[] = {
        {L"left", kShadowLeft},         {L"center", kShadowCenter},         {L"right", kShadowRight},
        {L"top", kShadowTop},           {L"bottom", kShadowBottom},         {L"lefttop", kShadowLeftTop},
        {L"righttop", kShadowRightTop}, {L"leftbottom", kShadowLeftBottom}, {L"rightbottom", kShadowRightBottom},
    };
    for (const auto& [name, direction] : kNames) {
        if (text == name) return direction;
    }
    return std::nullopt;
}

// "distance,angle": two decimal integers separated by one character.
inline std::optional<std::pair<int, int>> ParseDistanceAngle(std::wstring_view text) {
    auto read = [&](size_t& i) -> std::optional<int> {
        const size_t start = i;
        if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) ++i;
        const size_t digits = i;
        long long v = 0;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
            v = v * 10 + (text[i] - L'0');
            if (v > 0x7FFFFFFFLL) return std::nullopt;
            ++i;
        }
        if (i == digits) return std::nullopt;
        return static_cast<int>(text[start] == L'-' ? -v : v);
    };
    size_t i = 0;
    auto distance = read(i);
    if (!distance || i >= text.size()) return std::nullopt;
    ++i;  // the separator
    auto angle = read(i);
    if (!angle || i != text.size()) return std::nullopt;
    return std::make_pair(*distance, *angle);
}

}  // namespace label_effects

// Text on a control or a box: the text itself or a language id, a font id, colour
// names per state, alignment and padding, and the optional text effects. A label
// sizes itself to its text by default; a label box keeps the box's stretch default.
template <typename InheritType = Control>
class LabelTemplate : public InheritType {
public:
    LabelTemplate() {
        if constexpr (!std::is_base_of_v<Box, InheritType>) {
            this->SetFixedWidth(kLengthAuto, false, false);
            this->SetFixedHeight(kLengthAuto, false, false);
        }
        text_colors_[kControlStateNormal] = GlobalManager::Instance().GetDefaultTextColor();
        text_colors_[kControlStateDisabled] = GlobalManager::Instance().GetDefaultDisabledTextColor();
    }

    std::wstring GetType() const override { return std::is_base_of_v<Box, InheritType> ? L"LabelBox" : L"Label"; }

    // The text shown: the selected-state text while selected (when set), else the text,
    // else the language entry of the text id.
    virtual std::wstring GetText() const {
        if (this->IsSelected() && !selected_text_.empty()) return selected_text_;
        if (!text_.empty() || text_id_.empty()) return text_;
        return GetStringViaID(text_id_);
    }
    virtual std::string GetUTF8Text() const { return WideToUtf8(GetText()); }
    // The two characters '\' 'n' become a line break.
    virtual void SetText(const std::wstring& text) {
        std::wstring t = UnescapeLineBreaks(text);
        if (t == text_) return;
        text_ = std::move(t);
        this->RelayoutOrRedraw();
    }
    virtual void SetUTF8Text(const std::string& text) { SetText(Utf8ToWide(text)); }
    virtual void SetTextId(const std::wstring& id) {
        if (id == text_id_) return;
        text_id_ = id;
        this->RelayoutOrRedraw();
    }
    virtual void SetUTF8TextId(const std::string& id) { SetTextId(Utf8ToWide(id)); }
    // Paints the display text with the label's effects (gradient, outline, shadow or
    // glow) in the rectangle less the text padding.
    virtual void PaintEffectText(IRenderContext& render);
    virtual void SetSelectedText(const std::wstring& text) {
        selected_text_ = UnescapeLineBreaks(text);
        this->RelayoutOrRedraw();
    }
    const std::wstring& GetTextId() const { return text_id_; }

    const std::wstring& GetFont() const { return font_id_; }
    void SetFont(const std::wstring& font_id) {
        if (font_id == font_id_) return;
        font_id_ = font_id;
        this->RelayoutOrRedraw();
    }
    // Colour names (or "#AARRGGBB") per state.
    const std::wstring& GetStateTextColor(ControlStateType state) const { return text_colors_[state]; }
    void SetStateTextColor(ControlStateType state, const std::wstring& color) {
        text_colors_[state] = color;
        this->Invalidate();
    }
    void SetTextColor(const std::wstring& color) { SetStateTextColor(kControlStateNormal, color); }
    // The normal-state colour as a value ("#%X"); screens blink a label through it.
    void SetTextColorValue(uint32_t argb) {
        wchar_t buf[16];
        std::swprintf(buf, 16, L"#%X", argb);
        SetStateTextColor(kControlStateNormal, buf);
    }
    // The colour value to draw with in the current state: pushed falls back to hot, hot
    // and disabled to normal.
    uint32_t GetPaintTextColor() const {
        ControlStateType s = this->GetState();
        std::wstring name = text_colors_[s];
        if (name.empty() && s == kControlStatePushed) name = text_colors_[kControlStateHot];
        if (name.empty()) name = text_colors_[kControlStateNormal];
        return GlobalManager::Instance().GetColor(name).value_or(0xFF000000u);
    }
    uint32_t GetTextStyle() const { return text_style_; }
    void SetTextStyle(uint32_t style) {
        text_style_ = style;
        single_line_ = (style & DT_SINGLELINE) != 0;
        this->RelayoutOrRedraw();
    }
    bool IsSingleLine() const { return single_line_; }
    void SetSingleLine(bool single) {
        if (single_line_ == single) return;
        single_line_ = single;
        if (single)
            text_style_ |= DT_SINGLELINE;
        else
            text_style_ &= ~DT_SINGLELINE;
        this->RelayoutOrRedraw();
    }
    const UiRect& GetTextPadding() const { return text_padding_; }
    void SetTextPadding(const UiRect& padding) {
        auto& g = GlobalManager::Instance();
        text_padding_ = UiRect(g.ScaleLength(padding.left), g.ScaleLength(padding.top), g.ScaleLength(padding.right),
                               g.ScaleLength(padding.bottom));
        this->RelayoutOrRedraw();
    }
    int GetLineLimit() const { return line_limit_; }

    // The label's look: background, state pictures, the text, the border.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;
    // The text step of the label's painting: nothing for an empty text; the effect text
    // when effects are on; otherwise the state colour (following the hot-state fade).
    virtual void PaintLabelText(IRenderContext& render);

    const LabelEffects& GetEffects() const { return effects_; }
    // The shadow and glow colour; taken at the next paint (no repaint of its own).
    void SetTextShadowColor(uint32_t argb) { effects_.shadow_color = argb; }
    // The glow's offset pair from a distance and an angle in degrees (-180 to 180; any
    // other angle leaves the pair as it is). The first value is the horizontal offset:
    // -d for angles 0 to 180, +d for -179 to -1, 0 at -180; the second the vertical:
    // -d for -89 to 90, 0 at -90, +d otherwise.
    void ShadowOffsetFromAngle(int distance, int angle) {
        if (angle < -180 || angle > 180) return;
        const float d = static_cast<float>(distance);
        effects_.glow_offset_x = angle >= 0 ? -d : (angle == -180 ? 0.0f : d);
        effects_.glow_offset_y = (angle >= -89 && angle <= 90) ? -d : (angle == -90 ? 0.0f : d);
    }

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override {
        if (name == L"align") {
            ApplyAlign(value);
        } else if (name == L"endellipsis") {
            if (auto b = ParseBool(value)) {
                text_style_ = *b ? (text_style_ | DT_END_ELLIPSIS) : (text_style_ & ~DT_END_ELLIPSIS);
                this->Invalidate();
            }
        } else if (name == L"linelimit") {
            if (auto v = ParseInt(value)) line_limit_ = *v;
        } else if (name == L"singleline") {
            if (auto b = ParseBool(value)) SetSingleLine(*b);
        } else if (name == L"text") {
            SetText(value);
        } else if (name == L"selectedtext") {
            SetSelectedText(value);
        } else if (name == L"textid") {
            SetTextId(value);
        } else if (name == L"font") {
            SetFont(value);
        } else if (name == L"normaltextcolor") {
            SetStateTextColor(kControlStateNormal, value);
        } else if (name == L"hottextcolor") {
            SetStateTextColor(kControlStateHot, value);
        } else if (name == L"pushedtextcolor") {
            SetStateTextColor(kControlStatePushed, value);
        } else if (name == L"disabledtextcolor") {
            SetStateTextColor(kControlStateDisabled, value);
        } else if (name == L"textpadding") {
            if (auto r = ParseRect(value)) SetTextPadding(*r);
        } else if (!ApplyEffectAttribute(name, value)) {
            InheritType::ApplyAttribute(name, value);
        }
    }

    UiSize EstimateContent(UiSize available) override {
        UiSize own;
        if constexpr (std::is_base_of_v<Box, InheritType>) own = InheritType::EstimateContent(available);
        std::wstring text = GetText();
        if (text.empty()) return own;
        double limit = single_line_ ? 0 : std::max(1.0, available.cx - text_padding_.left - text_padding_.right);
        const FontInfo& font = GlobalManager::Instance().GetFont(font_id_);
        if (text != measured_text_ || limit != measured_limit_ || font_id_ != measured_font_ ||
            single_line_ != measured_single_) {
            measured_ = GlobalManager::Instance().GetTextMeasurer().MeasureText(text, font, limit, single_line_);
            measured_text_ = std::move(text);
            measured_limit_ = limit;
            measured_font_ = font_id_;
            measured_single_ = single_line_;
        }
        return UiSize{std::max(own.cx, measured_.cx + text_padding_.left + text_padding_.right),
                      std::max(own.cy, measured_.cy + text_padding_.top + text_padding_.bottom)};
    }

protected:
    // Draws the display text in the label's rectangle less the text padding, in the
    // colour given, or as effect text when effects are on.
    void PaintText(IRenderContext& render, uint32_t color);

    // The effect attributes. Flags are on only for the exact value "true"; a value that
    // cannot be read as a number leaves the field as it was.
    bool ApplyEffectAttribute(const std::wstring& name, const std::wstring& value) {
        using namespace label_effects;
        if (name == L"enabledeffect") {
            effects_.enabled = value == L"true";
        } else if (name == L"rhaa") {
            if (auto v = ParseInt(value)) effects_.text_rendering_hint = (*v >= 0 && *v <= 5) ? *v : 0;
        } else if (name == L"gradientangle") {
            if (auto v = ParseInt(value)) effects_.gradient_angle = *v;
        } else if (name == L"enabledstroke") {
            effects_.stroke = value == L"true";
        } else if (name == L"enabledshadow") {
            effects_.shadow = value == L"true";
        } else if (name == L"gradientlength") {
            if (auto v = ParseInt(value)) effects_.gradient_length = *v;
        } else if (name == L"shadowoffset") {
            if (auto p = ParseDistanceAngle(value)) ShadowOffsetFromAngle(p->first, p->second);
        } else if (name == L"gradientcolor") {
            if (auto c = ParseColorNumber(value)) effects_.gradient_color = *c;
        } else if (name == L"textshadowcolor") {
            if (auto c = ParseColorNumber(value)) effects_.shadow_color = *c;
        } else if (name == L"strokecolor") {
            if (auto c = ParseColorNumber(value)) effects_.stroke_color = *c;
        } else if (name == L"shadowangle") {
            if (auto d = ParseShadowDirection(value)) effects_.shadow_direction = *d;
        } else if (name == L"shadowdimscale") {
            if (auto v = ParseDouble(value)) effects_.shadow_scale = static_cast<float>(*v);
        } else if (name == L"enabledluminous") {
            effects_.luminous = value == L"true";
            this->Invalidate();
        } else if (name == L"luminousfuzzy") {
            auto v = ParseDouble(value);
            if (!v || !(*v >= 0.0001)) return true;
            effects_.luminous_fuzzy = static_cast<float>(*v);
            this->Invalidate();
        } else {
            return false;
        }
        return true;
    }

    static std::wstring UnescapeLineBreaks(const std::wstring& text) {
        std::wstring out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
                out += L'\n';
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    void ApplyAlign(const std::wstring& value) {
        if (value.find(L"left") != std::wstring::npos) text_style_ &= ~(DT_CENTER | DT_RIGHT);
        if (value.find(L"center") != std::wstring::npos) {
            text_style_ &= ~DT_RIGHT;
            text_style_ |= DT_CENTER;
        }
        if (value.find(L"right") != std::wstring::npos) {
            text_style_ &= ~DT_CENTER;
            text_style_ |= DT_RIGHT;
        }
        if (value.find(L"top") != std::wstring::npos) text_style_ &= ~(DT_BOTTOM | DT_VCENTER);
        if (value.find(L"vcenter") != std::wstring::npos) {
            text_style_ &= ~DT_BOTTOM;
            text_style_ |= DT_VCENTER;
        }
        if (value.find(L"bottom") != std::wstring::npos) {
            text_style_ &= ~DT_VCENTER;
            text_style_ |= DT_BOTTOM;
        }
        this->Invalidate();
    }

    std::wstring text_;
    std::wstring text_id_;
    std::wstring selected_text_;
    std::wstring font_id_;
    std::wstring text_colors_[4];
    uint32_t text_style_ = DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
    bool single_line_ = true;
    UiRect text_padding_;
    int line_limit_ = 0;
    LabelEffects effects_;

private:
    // The last measure, reused while text, font and wrap width stay the same.
    std::wstring measured_text_;
    std::wstring measured_font_;
    double measured_limit_ = -1;
    bool measured_single_ = true;
    UiSize measured_;
};

using Label = LabelTemplate<Control>;
using LabelBox = LabelTemplate<Box>;

}  // namespace ui
