#pragma once

#include "ui/control/list_box.h"

// Rows that show their state through a tick box alone (the device trees, the transfer
// picker, the activation-code page) drop the selected background the "listitem" class
// gives them, so a selected row looks like any other.
void HideSelectedLook(ui::ListContainerElement& row);
