#pragma once

#include "ui/control/label.h"

namespace ui {

// A value between a minimum and a maximum shown as a filled part of the control.
class Progress : public LabelTemplate<Control> {
public:
    Progress();
    std::wstring GetType() const override { return L"Progress"; }

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool h);
    double GetMinValue() const { return min_; }
    double GetMaxValue() const { return max_; }
    void SetMinValue(double v);
    void SetMaxValue(double v);
    double GetValue() const { return value_; }
    // Clamped to [min, max]; raises "valuechange" when it changed.
    virtual void SetValue(double v);
    bool IsReverse() const { return reverse_; }
    // The filled part: from the left (bottom when vertical), from the other end when reversed.
    UiRect GetProgressPos() const;
    const ImageAttribute& GetProgressImage() const { return progress_image_; }
    const std::wstring& GetProgressColor() const { return progress_color_; }

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // The filled part over the background, then the text and border.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

protected:
    double Fraction() const;
    // The rectangle the value runs along.
    virtual UiRect TrackRect() const { return GetPos(); }

    bool horizontal_ = true;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
    bool reverse_ = false;
    ImageAttribute progress_image_;
    std::wstring progress_color_;
};

// A progress bar with a thumb the user drags; values move in steps of "step".
class Slider : public Progress {
public:
    Slider();
    std::wstring GetType() const override { return L"Slider"; }

    UiSize GetThumbSize() const { return thumb_size_; }
    int GetStep() const { return step_; }
    UiRect GetThumbRect() const;
    // The value at a point of the track (for clicks and drags), rounded to the step.
    double ValueAtPoint(UiPoint pt) const;
    const UiRect& GetProgressBarPadding() const { return bar_padding_; }
    const ImageAttribute& GetThumbImage(ControlStateType state) const { return thumb_images_[state]; }

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // The progress look, then the thumb of the current state.
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

protected:
    UiRect TrackRect() const override;

private:
    UiSize thumb_size_{10, 10};
    int step_ = 1;
    UiRect bar_padding_;
    ImageAttribute thumb_images_[4];
};

}  // namespace ui
