#include "ui_ext/tile_box_select.h"

#include <memory>

#include "ui/core/layout.h"
#include "ui/core/window_builder.h"

namespace ui {

TileBoxSelect::TileBoxSelect() : ListBox(std::make_unique<TileLayout>()) { SetSelectNextWhenActiveRemoved(false); }

void RegisterTileBoxSelectControl() {
    WindowBuilder::RegisterControl(L"TileBoxSelect", [] { return new TileBoxSelect; });
}

}  // namespace ui
