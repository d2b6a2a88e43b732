#pragma once

#include "ui/comp/window_ex.h"

namespace nim_comp {

// The form base of the windows that host a web page. The component set draws such a
// form's shadow in a window of its own beside the form; here every layered form draws its
// shadow itself (and drops it where the display cannot show it), so this base adds nothing
// to WindowEx and only keeps the class line the web-page windows are written against.
class ShadowWndBase : public WindowEx {};

}  // namespace nim_comp
