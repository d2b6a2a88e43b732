#pragma once

#include <string>

namespace ui {
class Control;
}

// The control factory the toolkit's skin loader calls for element names it does not know.
// Returns the new control (the toolkit owns it), or null for a name the program does not
// know; names compare exactly.
ui::Control* CreateCustomControl(const std::wstring& class_name);
