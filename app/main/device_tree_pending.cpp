// Replaced by device_tree.cpp when the tree rows land.
#include "main/device_tree.h"

void BuildDeviceTreeRows(ui::TreeView*, UserData&) {}

void RefreshDeviceTreeRows(ui::TreeView*, UserData&) {}
