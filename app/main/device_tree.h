#pragma once

#include "core/model/user_data.h"

namespace ui {
class TreeView;
}

// The group tree of the device page ("padcode_tree"). Both run on the UI thread.

// Removes every row and builds the tree again: one group row per id of the ordered group
// list (a missing group record is created empty), named with the id in decimal and
// unfolded as its record says, holding a device row per phone of that group in the order
// of the phone list, with the counts and tick pictures of the group rows.
void BuildDeviceTreeRows(ui::TreeView* tree, UserData& store);

// Recomputes the group rows' titles, descriptions and tick pictures from the records and
// refreshes every device row, without rebuilding. Nothing without group rows.
void RefreshDeviceTreeRows(ui::TreeView* tree, UserData& store);
