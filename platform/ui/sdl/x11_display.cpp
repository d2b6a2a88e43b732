#include "ui/sdl/x11_display.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "ui/core/ui_log.h"

namespace ui::sdl {

namespace {

XErrorHandler g_previous = nullptr;
XErrorHandler g_xlib_default = nullptr;

int LogXError(Display* display, XErrorEvent* event) {
    // A handler of our own installed before this one (one that traps its requests' errors)
    // still sees them; Xlib's own, which would end the process, never does.
    if (g_previous != nullptr && g_previous != g_xlib_default) return g_previous(display, event);
    UiLogWarning("X error %d on request %d.%d (resource 0x%lx), ignored", event->error_code, event->request_code,
                 event->minor_code, event->resourceid);
    return 0;
}

// The window a window's _NET_SUPPORTING_WM_CHECK names, 0 when it names none.
::Window CheckWindowOf(Display* display, ::Window of) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        named = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(data));
    }
    if (data) XFree(data);
    return named;
}

// A check window left behind by a manager that has gone no longer exists: asking for its
// property fails with BadWindow, which only says the manager is gone.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool HasWindowManager(Display* display) {
    const ::Window named = CheckWindowOf(display, DefaultRootWindow(display));
    if (named == 0) return false;
    // Errors of the requests before ours go to the handler in place, not to the one below.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    const bool managed = CheckWindowOf(display, named) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return managed;
}

}  // namespace

void InstallX11ErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Setting null puts Xlib's default back and answers the handler in place; the
        // second call puts that one back and answers the default's address.
        XErrorHandler current = XSetErrorHandler(nullptr);
        g_xlib_default = XSetErrorHandler(current);
        g_previous = XSetErrorHandler(&LogXError);
    });
}

namespace {

std::atomic<Display*> g_windows_display{nullptr};
XIOErrorHandler g_previous_io = nullptr;

int EndWithTheWindowsDisplay(Display* display) {
    if (display == g_windows_display.load()) {
        UiLogError("the connection to the X display was lost; the program ends");
        static const char kLine[] = "the connection to the X display was lost; the program ends\n";
        const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
        (void)written;
        _exit(1);
    }
    return g_previous_io != nullptr ? g_previous_io(display) : 0;
}

}  // namespace

void X11EndProgramWithDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_windows_display.store(info.info.x11.display);
    static std::once_flag once;
    std::call_once(once, [] { g_previous_io = XSetIOErrorHandler(&EndWithTheWindowsDisplay); });
}

int X11ConnectionFd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

bool X11PointerPosition(SDL_Window* window, int* x, int* y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &wx, &wy, &mask) != 0;
}

namespace {

bool X11Of(SDL_Window* window, Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

struct NotifyOf {
    int type;
    ::Window window;
};

Bool IsNotifyOf(Display*, XEvent* event, XPointer arg) {
    const auto* want = reinterpret_cast<const NotifyOf*>(arg);
    return event->type == want->type && event->xany.window == want->window ? True : False;
}

// Sends the request and takes the map or unmap notice it caused out of the queue, as SDL's
// own show and hide do: SDL would take an unmapped window for a minimised one.
void RunAndTakeNotice(Display* display, ::Window xwindow, int type) {
    XSync(display, False);
    NotifyOf want{type, xwindow};
    XEvent event;
    while (XCheckIfEvent(display, &event, &IsNotifyOf, reinterpret_cast<XPointer>(&want))) {}
}

}  // namespace

bool X11MapWithoutFocus(SDL_Window* window) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return false;
    XMapRaised(display, xwindow);
    RunAndTakeNotice(display, xwindow, MapNotify);
    return true;
}

bool X11Unmap(SDL_Window* window) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return false;
    XUnmapWindow(display, xwindow);
    RunAndTakeNotice(display, xwindow, UnmapNotify);
    return true;
}

void X11MarkDropTarget(SDL_Window* window, bool target) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom aware = XInternAtom(display, "XdndAware", False);
    if (target) {
        const Atom version = 5;
        XChangeProperty(display, info.info.x11.window, aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(display, info.info.x11.window, aware);
    }
    XFlush(display);
}

void X11RaiseWithoutFocus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

bool X11BeginWindowMove(SDL_Window* window, int x, int y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    const ::Window root = DefaultRootWindow(display);
    ::Window root_ret = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, xwindow, &root_ret, &child, &root_x, &root_y, &win_x, &win_y, &mask) ||
        !(mask & Button1Mask))
        return false;
    XUngrabPointer(display, CurrentTime);
    constexpr long kMoveResizeMove = 8;  // _NET_WM_MOVERESIZE_MOVE
    XEvent move{};
    move.xclient.type = ClientMessage;
    move.xclient.window = xwindow;
    move.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    move.xclient.format = 32;
    move.xclient.data.l[0] = x;
    move.xclient.data.l[1] = y;
    move.xclient.data.l[2] = kMoveResizeMove;
    move.xclient.data.l[3] = Button1;
    move.xclient.data.l[4] = 1;  // a request from an application
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &move);
    XEvent release{};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = display;
    release.xbutton.window = xwindow;
    release.xbutton.root = root;
    release.xbutton.time = CurrentTime;
    release.xbutton.x = win_x;
    release.xbutton.y = win_y;
    release.xbutton.x_root = root_x;
    release.xbutton.y_root = root_y;
    release.xbutton.state = mask;
    release.xbutton.button = Button1;
    release.xbutton.same_screen = True;
    XSendEvent(display, xwindow, False, ButtonReleaseMask, &release);
    XFlush(display);
    return true;
}

bool X11HasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    return HasWindowManager(info.info.x11.display);
}

bool X11DisplayHasWindowManager(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (display == nullptr) return false;
    const bool managed = HasWindowManager(display);
    XCloseDisplay(display);
    return managed;
}

}  // namespace ui::sdl
