#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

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

// Text on a control or a box: the text itself or a language id, a font id, colour
// names per state, alignment and padding. A label sizes itself to its text by
// default; a label box keeps the box's stretch default.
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
        if (single) text_style_ |= DT_SINGLELINE;
        else text_style_ &= ~DT_SINGLELINE;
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
        } else {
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
        if (text != measured_text_ || limit != measured_limit_ || font_id_ != measured_font_ || single_line_ != measured_single_) {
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
    // Draws the display text in the label's rectangle less the text padding.
    void PaintText(IRenderContext& render, uint32_t color);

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
