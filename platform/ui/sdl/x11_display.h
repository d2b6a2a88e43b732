#pragma once

#include <SDL.h>

#include <string>

namespace ui::sdl {

// The X11 side of SDL's display connection. Only this file's source includes Xlib.

// Xlib's default error handler ends the process on any protocol error, even a harmless one
// (a request that names a window destroyed meanwhile). Installed before SDL's video starts:
// every X error is logged and the program goes on. A handler that was installed before
// (the desktop services' traps) is still called.
void InstallX11ErrorHandler();

// The file descriptor of the X connection the SDL window lives on, or -1 when the window
// is not on X11 (Wayland). The UI loop sleeps on it instead of in SDL's own event wait,
// whose wake-up from other threads is an X event sent to one of the windows: one sent just
// as that window is destroyed fails with BadWindow.
int X11ConnectionFd(SDL_Window* window);

// When the X server goes away (it crashed, the desktop session ended), Xlib's default ends
// the process through exit(), whose clean-up then destroys the windows on the dead connection
// and waits there for ever. Once a window names the connection the windows live on, losing
// it ends the program at once, with a line in the log and on stderr. The loss of another
// connection (the desktop services' own) goes to the handler that was in place.
void X11EndProgramWithDisplayOf(SDL_Window* window);

// Where the pointer is on the screen now, asked of the X server (SDL's global mouse state
// can be a cached value). False when the window is not on X11 or the server did not answer.
bool X11PointerPosition(SDL_Window* window, int* x, int* y);

// Marks the window as a drop target of the desktop's drag and drop (XdndAware, the protocol's
// version 5 as SDL speaks it) or takes the mark away. SDL marks every window it makes.
// Nothing on Wayland.
void X11MarkDropTarget(SDL_Window* window, bool target);

// Puts the window on top of the stack without giving it the focus. Nothing on Wayland.
void X11RaiseWithoutFocus(SDL_Window* window);

// Hands a move of the window with the left button held over to the window manager
// (_NET_WM_MOVERESIZE): it moves the window by as much as the pointer moves from (x, y) on the
// screen, where the button went down. False, and nothing asked, when the
// window is not on X11 or the button is no longer held: a move started after its release would
// follow the pointer until the next click. The pointer grab the press gave the program is let go
// for the manager to take, and since the button's release now goes to the manager, the window is
// sent a release of its own: SDL's record of the held button ends with it.
bool X11BeginWindowMove(SDL_Window* window, int x, int y);

// Whether a window manager runs on the display: the root names a check window that names
// itself back (_NET_SUPPORTING_WM_CHECK), which a manager sets up when it takes the display
// and which goes with it. The first asks on the window's own connection (false when the
// window is not on X11), the second on a connection of its own to the named display.
bool X11HasWindowManager(SDL_Window* window);
bool X11DisplayHasWindowManager(const std::string& display_name);

// Maps the window on top of the stack and leaves the keyboard focus where it is: SDL's own
// show hands the focus to every window it maps on a display without a window manager. SDL
// is not told (to SDL the window stays hidden), so it is only for a window SDL never has to
// show, raise or focus itself (a tooltip); X11Unmap takes it away again. False when the
// window is not on X11.
bool X11MapWithoutFocus(SDL_Window* window);
bool X11Unmap(SDL_Window* window);

}  // namespace ui::sdl
