#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/core/window_types.h"

namespace nim_comp {
class CMenuWnd;
}
namespace ui {
struct EventArgs;
}

// The group sub-menu ("MenuWnd", from "group_list_menu.xml") that the phone menus of the
// tiles, the list rows and the batch menu open beside their group entry: one entry per
// group of the ordered group list, 180 wide, the list no taller than the screen. A press
// on an entry calls `onChoose` with the group's id. While one is open it is shown again
// (without activation) instead of a second one. UI thread.
nim_comp::CMenuWnd* ShowGroupListMenu(ui::HWND owner, ui::UiPoint screenPoint,
                                      std::function<void(std::int64_t groupId)> onChoose);
// The open group sub-menu, or null.
nim_comp::CMenuWnd* FindGroupListMenu();
void CloseGroupListMenu();
// How long the list outlives the pointer's arrival on another entry of the menu it came
// from: the usual menu show delay, so that a diagonal path from the group entry into the
// list may cut across the entries below it.
constexpr int kGroupListCloseDelayMs = 400;
// Closes the open list after that delay, unless the pointer enters the list (or the group
// entry opens it again) first. A click elsewhere in the menu still acts at once: the menu
// that goes takes the list with it.
void CloseGroupListMenuSoon();
// For a menu's group entry as the pointer leaves it (the leave carries where the pointer
// went): true when it went onto another entry of the same menu, which closes the list soon;
// into the list, across the gap to it or over the menu's border keeps it.
bool LeftForAnotherEntry(const ui::EventArgs& leave);

// Moves one phone (or, with an empty id list, nothing) into a group: POST
// /app/group/move/instance {"deviceIds": [...], "id": group}; `onMovedOnUi` runs on the
// UI thread after a successful answer, then the phone list is asked for again.
void MovePhonesToGroup(const std::vector<std::int64_t>& deviceIds, std::int64_t groupId,
                       std::function<void()> onMovedOnUi);
