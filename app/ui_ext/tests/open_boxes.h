#pragma once

#include <vector>

#include "ui/core/window.h"
#include "ui_ext/msgbox.h"

namespace ui_ext_test {

// The message boxes on the screen now, in the order the toolkit lists its windows.
inline std::vector<nim_comp::MsgBox*> OpenMsgBoxes() {
    std::vector<nim_comp::MsgBox*> boxes;
    for (ui::Window* w : ui::GetAllWindows()) {
        if (auto* box = dynamic_cast<nim_comp::MsgBox*>(w); box && ui::IsWindow(box->GetHWND())) boxes.push_back(box);
    }
    return boxes;
}

}  // namespace ui_ext_test
