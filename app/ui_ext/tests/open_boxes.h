#pragma once

#include <vector>

#include "ui/core/window.h"
#include "ui/testing/test_driver.h"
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

// Answers every open box with its yes button, as a user who goes on would (a box that the
// answer opens is answered too, ten at the most).
inline void AnswerOpenMsgBoxes(ui::TestDriver& driver) {
    for (int guard = 0; guard < 10; ++guard) {
        std::vector<nim_comp::MsgBox*> boxes = OpenMsgBoxes();
        if (boxes.empty()) return;
        boxes[0]->GetYesButton()->Activate();
        driver.RunUntilIdle();
    }
}

}  // namespace ui_ext_test
