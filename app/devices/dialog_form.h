#pragma once

#include "ui/comp/window_ex.h"

// The window styles of the device-management dialogs: caption, system menu, sizing
// border and minimise box.
inline constexpr std::uint32_t kDialogStyle = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;

// Creates `form` owned by `owner`, centres it and shows it while the owner is disabled;
// closing it enables the owner again and gives it the focus. Null owner: shown as a plain
// top-level window. False when no window could be made (the form is then deleted).
bool ShowDialogForm(nim_comp::WindowEx* form, ui::HWND owner);
