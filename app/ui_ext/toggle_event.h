#pragma once

#include <functional>
#include <utility>

#include "ui/core/control.h"

namespace ui {

// One handler for both directions of a tick box or option: `onChange(true)` when the
// control becomes selected, `onChange(false)` when it stops being. The event goes on.
inline void AttachToggle(Control& control, std::function<void(bool)> onChange) {
    control.AttachSelect([onChange](EventArgs*) {
        onChange(true);
        return true;
    });
    control.AttachUnSelect([onChange = std::move(onChange)](EventArgs*) {
        onChange(false);
        return true;
    });
}

}  // namespace ui
