#pragma once

#include "os/tray.h"

// The tray's pop-up menu as a toolkit menu ("formDeck/tray_menu.xml"): one line per item,
// named "tray_menu_<command>", a thin line for a separator. `done` gets the chosen command,
// or 0 when the menu closes otherwise. The desktop's tray calls it on the UI thread (the
// main window asks for the menu there).
os::TrayIcon::MenuPresenter MakeTrayMenuPresenter();
