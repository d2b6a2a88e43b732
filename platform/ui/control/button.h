#pragma once

#include "ui/control/label.h"

namespace ui {

// A label that raises "click" when activated (pressed and released on it, or Enter).
template <typename InheritType = Control>
class ButtonTemplate : public LabelTemplate<InheritType> {
public:
    // A button's text sits in its middle unless the skin aligns it otherwise.
    ButtonTemplate() { this->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS); }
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
