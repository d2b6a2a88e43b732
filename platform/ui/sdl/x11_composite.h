#pragma once

#include <string>

namespace ui::sdl {

// The X visual that gives windows per-pixel alpha on this display: a 32-bit TrueColor
// visual, offered only while a compositing manager runs (without one the alpha would just
// show as black). 0 when the display cannot show translucent windows.
unsigned long FindCompositedArgbVisual(const std::string& display_name);

}  // namespace ui::sdl
