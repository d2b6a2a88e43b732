#pragma once

#include <memory>

#include "core/model/pad_info.h"
#include "ui/core/geometry.h"
#include "ui/core/window_types.h"

// The context menu of one phone ("settings_menu.xml") shared by the preview tiles and the
// list rows: copy the device number, rename, renew, and move to a group through the group
// sub-menu. `fromRow`: a list row's menu, whose phone is also unshown and unticked after a
// successful move. UI thread.
void ShowPadMenu(ui::HWND main, const std::shared_ptr<PadInfo>& pad, bool fromRow, ui::UiPoint screenPoint);
