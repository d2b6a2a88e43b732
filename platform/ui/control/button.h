#pragma once

#include "ui/control/label.h"

namespace ui {

// A label that raises "click" when activated (pressed and released on it, or Enter).
template <typename InheritType = Control>
class ButtonTemplate : public LabelTemplate<InheritType> {
public:
    std::wstring GetType() const override { return std::is_base_of_v<Box, InheritType> ? L"ButtonBox" : L"Button"; }
    bool Activate() override {
        if (!LabelTemplate<InheritType>::Activate()) return false;
        this->SendEvent(kEventClick);
        return true;
    }
};

using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;

}  // namespace ui
