#pragma once

#include "ui/control/button.h"

namespace ui {

// A button with a selected (ticked) state, its own images and text colours for it.
// Activating it toggles the state and raises select/unselect, then click.
template <typename InheritType = Control>
class CheckBoxTemplate : public ButtonTemplate<InheritType> {
public:
    std::wstring GetType() const override { return std::is_base_of_v<Box, InheritType> ? L"CheckBoxBox" : L"CheckBox"; }

    bool Activate() override {
        if (!this->IsVisible() || !this->IsEnabled()) return false;
        // A select or unselect handler may remove the box (a list row rebuilt on untick):
        // then there is nobody left to raise the click on.
        auto alive = this->GetWeakFlag();
        this->Selected(!this->IsSelected(), true);
        if (alive.expired()) return true;
        return ButtonTemplate<InheritType>::Activate();
    }

    const ImageAttribute& GetSelectedStateImage(ControlStateType state) const { return selected_images_[state]; }
    const std::wstring& GetSelectedTextColor() const { return selected_text_color_; }

    // While selected: the selected colours, pictures, text colour and border colour; a drawn
    // check mark when the skin gives the box no pictures at all.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override {
        if (name == L"selected") {
            if (auto b = ParseBool(value)) this->Selected(*b, false);
        } else if (name == L"selectednormalimage") {
            selected_images_[kControlStateNormal] = ImageAttribute::Parse(value);
        } else if (name == L"selectedhotimage") {
            selected_images_[kControlStateHot] = ImageAttribute::Parse(value);
        } else if (name == L"selectedpushedimage") {
            selected_images_[kControlStatePushed] = ImageAttribute::Parse(value);
        } else if (name == L"selecteddisabledimage") {
            selected_images_[kControlStateDisabled] = ImageAttribute::Parse(value);
        } else if (name == L"selectedtextcolor" || name == L"selectednormaltextcolor") {
            selected_text_color_ = value;
        } else if (name == L"selectedbordercolor") {
            selected_border_color_ = value;
        } else if (name == L"selectednormalcolor") {
            selected_colors_[kControlStateNormal] = value;
        } else if (name == L"selectedhotcolor") {
            selected_colors_[kControlStateHot] = value;
        } else if (name == L"selectedpushedcolor") {
            selected_colors_[kControlStatePushed] = value;
        } else if (name == L"selecteddisabledcolor") {
            selected_colors_[kControlStateDisabled] = value;
        } else {
            ButtonTemplate<InheritType>::ApplyAttribute(name, value);
        }
    }

protected:
    // Whether a box without pictures gets the drawn check box.
    virtual bool DrawsBareMark() const { return true; }

private:
    ImageAttribute selected_images_[4];
    std::wstring selected_colors_[4];
    std::wstring selected_text_color_;
    std::wstring selected_border_color_;
};

using CheckBox = CheckBoxTemplate<Control>;
using CheckBoxBox = CheckBoxTemplate<Box>;

}  // namespace ui
