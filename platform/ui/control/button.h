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

    // Pressed and released on the button, or Enter/Space while it has the focus,
    // activates it.
    void HandleEvent(EventArgs& event) override {
        switch (event.Type) {
            case kEventMouseButtonDown:
            case kEventMouseDoubleClick:
                return;
            case kEventMouseButtonUp:
                if (this->GetPos().Contains(event.ptMouse)) Activate();
                return;
            case kEventKeyDown:
                if (event.wParam == 0x0D || event.wParam == 0x20) Activate();
                return;
            default:
                LabelTemplate<InheritType>::HandleEvent(event);
        }
    }
};

using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;

}  // namespace ui
