#pragma once

namespace ui {

// Makes the client's own controls known to the skin loader under their element names
// ("HotKey", "DragBox", "TileBoxSelect"). The URL image comes through the program's
// control factory instead. UI thread, once the toolkit has started.
void RegisterClientControls();

}  // namespace ui
