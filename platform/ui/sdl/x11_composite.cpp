#include "ui/sdl/x11_composite.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ui::sdl {

unsigned long FindCompositedArgbVisual(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!d) return 0;
    unsigned long visual = 0;
    const int screen = DefaultScreen(d);
    // A compositing manager owns the _NET_WM_CM_S<screen> selection while it runs.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
    const Atom cm = XInternAtom(d, selection.c_str(), True);
    if (cm != None && XGetSelectionOwner(d, cm) != None) {
        XVisualInfo info;
        if (XMatchVisualInfo(d, screen, 32, TrueColor, &info)) visual = info.visualid;
    }
    XCloseDisplay(d);
    return visual;
}

}  // namespace ui::sdl
