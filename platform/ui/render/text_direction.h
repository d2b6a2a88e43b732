#pragma once

// How a text's direction is laid out, for every pango layout of the toolkit (the drawing
// context's and the resource side's measurer alike), so that measured and drawn text agree.

#include <pango/pango.h>

#include <string>
#include <string_view>

namespace ui::detail {

// The text as pango is to lay it out: in each paragraph, the stretch from the first to the
// last right-to-left letter is isolated, so that a name in another script keeps its own
// order while the words, numbers and brackets around it stay where the sentence puts them.
std::string DisplayUtf8(std::wstring_view text);
// Paragraphs run left to right whatever their first letter, so a control's alignment is
// the one its skin gives.
void FixBaseDirection(PangoContext* context);

}  // namespace ui::detail
