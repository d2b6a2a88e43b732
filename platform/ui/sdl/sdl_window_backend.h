#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ui/core/window_backend.h"
#include "ui/render/window_renderer.h"
#include "ui/sdl/sdl_pump.h"

namespace ui::sdl {

// Each top-level toolkit window as an SDL window. The toolkit keeps the state; this
// mirrors it (visibility, place and size, title, z-order band, minimised, activation,
// owner) and shows the window's picture, repainting only what was invalidated. Window
// events come back through Dispatch as the toolkit's window messages. UI thread only.
//
// Layered windows (with their shadows) are translucent where the display allows it: on X11
// with a compositing manager they get a 32-bit visual (`argb_visual`) and their picture's
// alpha goes to the screen. Elsewhere the installer turns the toolkit's transparency off and
// every window is plain and opaque.
//
// Where a window manager runs (`managed`, looked at again whenever a window is mapped) it
// stacks and focuses the windows: an activation the program makes asks it to activate the
// window, and one it made itself (a focus change that comes back) is only taken note of. On a
// bare X server the back-end raises and focuses windows itself and keeps owned windows above
// their owners.
class SdlWindowBackend final : public IWindowBackend {
public:
    SdlWindowBackend(std::shared_ptr<SdlVideo> video, unsigned long argb_visual, bool managed);
    ~SdlWindowBackend() override;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    void OnWindowCreated(Window* w) override;
    void OnWindowDestroyed(Window* w) override;
    void OnWindowShown(Window* w, bool visible) override;
    void OnWindowBoundsChanged(Window* w) override;
    void OnWindowTextChanged(Window* w) override;
    void OnWindowEnabled(Window* w, bool enabled) override;
    void OnWindowAcceptsFiles(Window* w) override;
    void OnWindowActivated(Window* w) override;
    void OnWindowInvalidated(Window* w, const UiRect& rc) override;
    void OnWindowStateChanged(Window* w) override;

    // One event from SDL's queue.
    void Dispatch(const SDL_Event& event);
    bool HasWindows() const { return !windows_.empty(); }
    // The monitors from SDL's displays (bounds and usable bounds), primary first.
    void UpdateMonitors();
    // Paints and shows what is due in the window now (tests and the paint task).
    void Paint(HWND hwnd);
    // Closes every SDL window.
    void DestroyAll();
    // Turns the input method (text input and composition) off or on for one window; it
    // follows the keyboard focus from window to window.
    void SetInputMethodEnabled(HWND hwnd, bool enabled);

private:
    struct Native {
        SDL_Window* sdl = nullptr;
        Uint32 id = 0;
        std::unique_ptr<WindowRenderer> renderer;
        bool paint_posted = false;
        bool full_present = true;  // the next paint shows all of the picture
        bool translucent = false;  // a 32-bit window whose alpha the compositor shows
        // Just mapped, the window stays where the program put it: a manager's own placement
        // of it until then is undone (a few times at most), a move by the user is not.
        std::chrono::steady_clock::time_point hold_place_until{};
        int place_restores = 0;
    };

    Native* Find(HWND hwnd);
    // Whether the surface's 32-bit pixels take the bitmap's premultiplied BGRA words as they
    // are (see Present).
    static bool SameWords(const Native& native, const SDL_Surface& surface);
    // Shows the window on the display, and the owned windows that waited for it.
    void Map(Window* w);
    // The user takes over where the window is: the manager's moves are the window's from now.
    void EndPlaceHold(HWND hwnd);
    Window* WindowOfEvent(Uint32 sdl_window_id) const;
    // One drop's files gather between its begin and complete events, then go to the window.
    void CollectDrop(const SDL_DropEvent& drop);
    void SchedulePaint(HWND hwnd, Native& native);
    // Copies the area of the picture to the window; false when the window could not take it.
    bool Present(Native& native, const UiRect& rect);
    void HandleWindowEvent(Window* w, const SDL_WindowEvent& e);
    void HandleInput(Window* w, const SDL_Event& event);
    // A click or key on a window a modal box disabled brings that box forward.
    void ForwardToModal(Window* owner);
    // Puts the owner's shown windows (and theirs) back above it after it was raised: a
    // display without a window manager keeps no stacking for owned windows of its own.
    void RaiseOwnedWindows(Window* owner, int depth = 0);
    // What an activation the program makes does on the display: on a bare X server the
    // window goes on top with the keyboard focus, its owned windows above it; under a window
    // manager the manager is asked to activate it.
    void BringForward(Window* w, Native& native);
    void UpdateTextInputRect(Window* w);
    void UpdateTextInputState();
    // The pointer's shape: what the control under it asks for.
    void UpdateCursor(Window* w);
    static SDL_HitTestResult HitTest(SDL_Window* win, const SDL_Point* pt, void* data);
    // A left press on the caption bar and what follows it until the release: once the pointer
    // has moved with the button held, the window moves (through the window manager where one
    // runs, else by the back-end itself). True when the event was the caption's and goes no
    // further.
    bool TrackCaptionPress(Window* w, const SDL_Event& event);

    std::shared_ptr<SdlVideo> video_;
    const unsigned long argb_visual_;
    bool managed_;  // a window manager runs on the display
    // The window the window system is activating now (its focus change coming back), for
    // as long as the toolkit takes note of it.
    HWND system_activation_ = nullptr;
    std::map<HWND, Native> windows_;
    std::map<Uint32, HWND> by_id_;
    std::set<HWND> input_method_off_;
    // Owned windows shown while their owner was not on the display yet, until it is.
    std::set<HWND> waiting_for_owner_;
    std::map<Uint32, std::vector<std::wstring>> drops_;  // by SDL window id, until complete
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The left button held down on a window's caption bar.
    struct CaptionPress {
        HWND hwnd = nullptr;
        int start_x = 0, start_y = 0;  // the pointer on the screen at the press
        int left = 0, top = 0;         // the window's place then
        bool moving = false;           // the back-end moves it itself
    };
    std::optional<CaptionPress> caption_press_;
    // The frame edge the pointer last took hold of (the WM_SIZING edge numbers), for the
    // size changes that follow.
    std::atomic<int> resize_edge_{kSizingBottomRight};
};

}  // namespace ui::sdl
