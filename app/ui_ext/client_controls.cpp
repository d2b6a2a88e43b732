#include "ui_ext/client_controls.h"

#include "ui_ext/drag_box.h"
#include "ui_ext/hot_key.h"
#include "ui_ext/tile_box_select.h"

namespace ui {

void RegisterClientControls() {
    RegisterHotKeyControl();
    RegisterDragBoxControl();
    RegisterTileBoxSelectControl();
}

}  // namespace ui
