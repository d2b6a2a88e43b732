#pragma once

#include <string>

#include "ui/control/list_box.h"

namespace ui {

// The tile grid of the phone list: a list laid out as tiles ("itemsize" width,height,
// "columns", "childmargin"), with the list's multi-select and rubber-band selection.
// Removing the current tile leaves nothing selected (a tile grid does not move the
// selection on to the next tile).
class TileBoxSelect : public ListBox {
public:
    TileBoxSelect();
    std::wstring GetType() const override { return L"TileBoxSelect"; }
};

// Makes the layout builder create a TileBoxSelect for the element "TileBoxSelect".
void RegisterTileBoxSelectControl();

}  // namespace ui
