#include "ui/sdl/sdl_window_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text_convert.h"
#include "os/committed_text.h"
#include "ui/core/control.h"
#include "ui/core/tool_tip.h"
#include "ui/core/ui_log.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/sdl/sdl_input.h"
#include "ui/sdl/x11_display.h"

namespace ui::sdl {

namespace {

// What shows where no control paints: white in an opaque window, nothing in a translucent one.
constexpr ArgbColor kOpaqueBackground = 0xFFFFFFFF;

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Controls a press on the caption bar goes to, instead of dragging the window.
bool TakesCaptionClicks(const Control* c) {
    if (!c) return false;
    static const wchar_t* const kPassive[] = {L"Control", L"Box", L"VBox", L"HBox", L"TileBox", L"Label", L"LabelBox"};
    const std::wstring type = c->GetType();
    return std::none_of(std::begin(kPassive), std::end(kPassive), [&](const wchar_t* t) { return type == t; });
}

// Where on the caption bar a press drags the window (its right edge counted from the window's
// right): not where a control that takes clicks sits on it, nor in a window that does not move
// (disabled, maximised).
bool OnDraggableCaption(Window* w, UiPoint p) {
    if (!w->IsWindowEnabled() || w->IsZoomed()) return false;
    const UiRect& cap = w->GetCaptionRect();
    const UiRect client = w->GetClientRect();
    if (cap.bottom <= cap.top || p.x < cap.left || p.x >= client.right - cap.right || p.y < cap.top ||
        p.y >= cap.bottom)
        return false;
    return !TakesCaptionClicks(w->FindControlAt(p));
}

// How far the pointer moves with the button held before a press on the caption becomes a
// move, as a desktop's drag threshold.
constexpr int kDragThreshold = 4;

// How long after a window is mapped the manager's placement of it is put back where the
// program placed it (centred, say), and how often: a manager places a new window as it maps
// it, and again when another window goes at the same time; a window that it keeps moving
// is left where it wants it.
constexpr auto kHoldPlaceAfterMap = std::chrono::milliseconds(1500);
constexpr int kMostPlaceRestores = 3;

}  // namespace

SdlWindowBackend::SdlWindowBackend(std::shared_ptr<SdlVideo> video, unsigned long argb_visual, bool managed)
    : video_(std::move(video)), argb_visual_(argb_visual), managed_(managed) {}

SdlWindowBackend::~SdlWindowBackend() {
    *alive_ = false;
    DestroyAll();
    for (auto& [id, cursor] : cursors_) SDL_FreeCursor(cursor);
}

void SdlWindowBackend::DestroyAll() {
    for (auto& [hwnd, native] : windows_) {
        if (native.sdl) SDL_DestroyWindow(native.sdl);
    }
    windows_.clear();
    by_id_.clear();
    waiting_for_owner_.clear();
}

SdlWindowBackend::Native* SdlWindowBackend::Find(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

Window* SdlWindowBackend::WindowOfEvent(Uint32 sdl_window_id) const {
    auto it = by_id_.find(sdl_window_id);
    return it == by_id_.end() ? nullptr : WindowFromHandle(it->second);
}

void SdlWindowBackend::OnWindowCreated(Window* w) {
    if (!w || (w->GetStyle() & WS_CHILD)) return;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (w->GetStyle() & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (w->IsTopmost()) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // Windows that never take activation (menus, pop-ups) are the window manager's pop-up
    // menus, tooltips its tooltips: no frame decisions, no task-bar entry, not focused by it.
    if (IsToolTipWindow(w))
        flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
    else if (w->IsNoActivate())
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    else if (w->GetExStyle() & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
    const std::string title = WideToUtf8(w->GetWindowText());
    // A layered window asks for the visual with alpha; the hint holds for this creation only.
    bool translucent = w->IsLayeredWindow() && argb_visual_ != 0;
    SDL_Window* sdl = nullptr;
    if (translucent) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(argb_visual_).c_str());
        sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, flags);
        SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
        translucent = sdl != nullptr;
    }
    if (!sdl) sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, flags);
    if (!sdl) return;  // the window stays headless; the program goes on
    if (video_->connection_fd() < 0) {
        video_->SetConnectionFd(X11ConnectionFd(sdl));
        X11EndProgramWithDisplayOf(sdl);
    }
    Native native;
    native.sdl = sdl;
    native.id = SDL_GetWindowID(sdl);
    native.translucent = translucent;
    native.renderer = std::make_unique<WindowRenderer>(*w, translucent ? 0 : kOpaqueBackground);
    // An owned window stays above its owner: the window manager learns whose it is.
    if (Native* owner = Find(w->GetParentHWND())) SDL_SetWindowModalFor(sdl, owner->sdl);
    SDL_SetWindowHitTest(sdl, &SdlWindowBackend::HitTest, this);
    // SDL makes every window a drop target and finishes every drop; only a window that takes
    // files is one, so that a drop on any other of ours (a box, a tooltip over the window
    // that takes them) is refused where the user sees it, not swallowed.
    X11MarkDropTarget(sdl, w->AcceptsFiles());
    by_id_[native.id] = w->GetHWND();
    windows_[w->GetHWND()] = std::move(native);
}

void SdlWindowBackend::OnWindowDestroyed(Window* w) {
    if (caption_press_ && caption_press_->hwnd == w->GetHWND()) caption_press_.reset();
    input_method_off_.erase(w->GetHWND());
    waiting_for_owner_.erase(w->GetHWND());
    os::ProcessCommittedTexts().ForgetWindow(reinterpret_cast<os::WindowId>(w->GetHWND()));
    auto it = windows_.find(w->GetHWND());
    if (it == windows_.end()) return;
    by_id_.erase(it->second.id);
    SDL_Window* sdl = it->second.sdl;
    windows_.erase(it);
    SDL_DestroyWindow(sdl);
}

void SdlWindowBackend::OnWindowShown(Window* w, bool visible) {
    const HWND hwnd = w->GetHWND();
    Native* n = Find(hwnd);
    if (!n) return;
    if (!visible) {
        // A tooltip was mapped past SDL (see Map): it goes the same way.
        const bool tip = IsToolTipWindow(w);
        waiting_for_owner_.erase(hwnd);
        if (!tip || !X11Unmap(n->sdl)) SDL_HideWindow(n->sdl);
        return;
    }
    // An owned window goes up after its owner: a window manager keeps a window above the one
    // it is transient for only when that one was there first. One shown while its owner is
    // still being made (a box the owner opens as it comes up) waits for the end of the
    // current work, by which the owner is usually shown; not longer, for an owner that stays
    // hidden.
    const Native* owner = Find(w->GetParentHWND());
    if (owner && (SDL_GetWindowFlags(owner->sdl) & SDL_WINDOW_HIDDEN)) {
        if (waiting_for_owner_.insert(hwnd).second) {
            std::weak_ptr<bool> alive = alive_;
            PostToUiThread([this, alive, hwnd] {
                if (alive.expired() || waiting_for_owner_.erase(hwnd) == 0) return;
                if (Window* again = WindowFromHandle(hwnd); again && again->IsWindowVisible()) Map(again);
            });
        }
        return;
    }
    Map(w);
}

void SdlWindowBackend::Map(Window* w) {
    const HWND hwnd = w->GetHWND();
    Native* n = Find(hwnd);
    if (!n) return;
    OnWindowBoundsChanged(w);
    // Whose it is, said again before each map: a window manager reads it as it takes the
    // window on.
    if (const Native* owner = Find(w->GetParentHWND())) SDL_SetWindowModalFor(n->sdl, owner->sdl);
    // A manager may have come or gone since the last window went up.
    managed_ = X11HasWindowManager(n->sdl);
    // A tooltip leaves the keyboard focus where it is, which SDL's own show does not do
    // without a window manager.
    if (!IsToolTipWindow(w) || !X11MapWithoutFocus(n->sdl)) SDL_ShowWindow(n->sdl);
    if (w->IsIconic()) SDL_MinimizeWindow(n->sdl);
    n->hold_place_until = std::chrono::steady_clock::now() + kHoldPlaceAfterMap;
    n->place_restores = 0;
    // Mapped on top of the stack. The windows it owns that were mapped before it are its own
    // again (a manager that took them on while it was not there learns whose they are) and go
    // back above it; those that waited for it go up now.
    std::vector<HWND> waited;
    for (auto& [other, native] : windows_) {
        Window* owned = WindowFromHandle(other);
        if (owned == nullptr || owned == w || owned->GetParentHWND() != hwnd) continue;
        if (waiting_for_owner_.erase(other) != 0)
            waited.push_back(other);
        else if (!(SDL_GetWindowFlags(native.sdl) & SDL_WINDOW_HIDDEN))
            SDL_SetWindowModalFor(native.sdl, n->sdl);
    }
    RaiseOwnedWindows(w);
    for (HWND other : waited) {
        if (Window* owned = WindowFromHandle(other); owned && owned->IsWindowVisible()) Map(owned);
    }
    // A newly mapped window shows nothing of its own: all of the picture goes up (what is
    // already drawn is not drawn again).
    n->full_present = true;
    SchedulePaint(hwnd, *n);
    // It became the active window while it waited: the display learns of it now.
    if (GetActiveWindow() == hwnd) OnWindowActivated(w);
}

void SdlWindowBackend::EndPlaceHold(HWND hwnd) {
    if (Native* n = Find(hwnd)) n->hold_place_until = {};
}

void SdlWindowBackend::OnWindowBoundsChanged(Window* w) {
    Native* n = Find(w->GetHWND());
    if (!n) return;
    const UiRect rc = w->GetWindowRect();
    const int x = Round(rc.left), y = Round(rc.top);
    const int cx = std::max(1, Round(rc.GetWidth())), cy = std::max(1, Round(rc.GetHeight()));
    const UiSize min = w->GetMinInfo();
    const UiRect shadow = w->GetShadowCorner();
    // SDL's sizing calls on X11 raise the window as well (for managers that apply new size
    // hints only with a restack), even when the size stays, and its minimum size is set
    // with a size call: each goes only when its value changes, so that a move (a caption
    // drag, the window system's reports of its own moves) leaves the stacking alone.
    bool raised = false;
    if (min.cx > 0 || min.cy > 0) {
        const int min_w = std::max(1, Round(min.cx + shadow.left + shadow.right));
        const int min_h = std::max(1, Round(min.cy + shadow.top + shadow.bottom));
        int now_w = 0, now_h = 0;
        SDL_GetWindowMinimumSize(n->sdl, &now_w, &now_h);
        if (now_w != min_w || now_h != min_h) {
            SDL_SetWindowMinimumSize(n->sdl, min_w, min_h);
            raised = true;
        }
    }
    int sx = 0, sy = 0, sw = 0, sh = 0;
    SDL_GetWindowPosition(n->sdl, &sx, &sy);
    SDL_GetWindowSize(n->sdl, &sw, &sh);
    if (sw != cx || sh != cy) {
        SDL_SetWindowSize(n->sdl, cx, cy);
        raised = true;
    }
    if (sx != x || sy != y) SDL_SetWindowPosition(n->sdl, x, y);
    // Without a manager nothing keeps the windows it owns above it: they follow it up.
    if (raised && !managed_ && !(SDL_GetWindowFlags(n->sdl) & SDL_WINDOW_HIDDEN)) RaiseOwnedWindows(w);
    SchedulePaint(w->GetHWND(), *n);
}

void SdlWindowBackend::OnWindowTextChanged(Window* w) {
    if (Native* n = Find(w->GetHWND())) SDL_SetWindowTitle(n->sdl, WideToUtf8(w->GetWindowText()).c_str());
}

void SdlWindowBackend::OnWindowAcceptsFiles(Window* w) {
    if (Native* n = Find(w->GetHWND())) X11MarkDropTarget(n->sdl, w->AcceptsFiles());
}

void SdlWindowBackend::OnWindowEnabled(Window*, bool) {
    // The desktop has no disabled top-level windows: the toolkit drops the input of a
    // disabled window, and Dispatch brings its modal box forward instead.
}

void SdlWindowBackend::OnWindowActivated(Window* w) {
    Native* n = Find(w->GetHWND());
    if (!n || !w->IsWindowVisible() || w->IsIconic() || w->IsNoActivate()) return;
    if (SDL_GetWindowFlags(n->sdl) & SDL_WINDOW_HIDDEN) return;
    // What the manager did itself is not asked of it again: each such answer is a focus
    // change of its own, and two windows of ours would trade the focus without end.
    if (managed_ && w->GetHWND() == system_activation_) return;
    BringForward(w, *n);
}

void SdlWindowBackend::BringForward(Window* w, Native& native) {
    // Raised and, through the manager where one runs, activated (a request from the program,
    // which the manager may refuse).
    SDL_RaiseWindow(native.sdl);
    if (managed_) return;
    if (SDL_GetKeyboardFocus() != native.sdl) SDL_SetWindowInputFocus(native.sdl);
    RaiseOwnedWindows(w);
}

void SdlWindowBackend::RaiseOwnedWindows(Window* owner, int depth) {
    if (owner == nullptr || depth >= 16) return;
    for (auto& [hwnd, native] : windows_) {
        Window* owned = WindowFromHandle(hwnd);
        if (owned == nullptr || owned == owner || owned->GetParentHWND() != owner->GetHWND()) continue;
        if (!owned->IsWindowVisible() || owned->IsIconic()) continue;
        if (waiting_for_owner_.count(hwnd) != 0) continue;  // not on the display yet
        X11RaiseWithoutFocus(native.sdl);
        RaiseOwnedWindows(owned, depth + 1);
    }
}

void SdlWindowBackend::OnWindowInvalidated(Window* w, const UiRect&) {
    if (Native* n = Find(w->GetHWND())) SchedulePaint(w->GetHWND(), *n);
}

void SdlWindowBackend::OnWindowStateChanged(Window* w) {
    Native* n = Find(w->GetHWND());
    if (!n) return;
    SDL_SetWindowAlwaysOnTop(n->sdl, w->IsTopmost() ? SDL_TRUE : SDL_FALSE);
    if (waiting_for_owner_.count(w->GetHWND()) != 0) return;  // minimised, if so, as it goes up
    const bool minimized = (SDL_GetWindowFlags(n->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    if (w->IsIconic() && !minimized && w->IsWindowVisible())
        SDL_MinimizeWindow(n->sdl);
    else if (!w->IsIconic() && minimized)
        SDL_RestoreWindow(n->sdl);
}

void SdlWindowBackend::SchedulePaint(HWND hwnd, Native& native) {
    if (native.paint_posted) return;
    native.paint_posted = true;
    // After the current work: many invalidations in one go make one repaint.
    std::weak_ptr<bool> alive = alive_;
    PostToUiThread([this, alive, hwnd] {
        if (alive.expired()) return;
        if (Native* n = Find(hwnd)) n->paint_posted = false;
        Paint(hwnd);
    });
}

void SdlWindowBackend::Paint(HWND hwnd) {
    Native* n = Find(hwnd);
    Window* w = WindowFromHandle(hwnd);
    if (!n || !w || !w->IsWindowVisible()) return;
    const Bitmap& before = n->renderer->GetBitmap();
    const int old_w = before.GetWidth(), old_h = before.GetHeight();
    // Where the surface holds the bitmap's words as they are, the window is painted straight
    // into it: no copy of the picture between the paint and the display. SDL makes the surface
    // anew when the window's size changes, so it is asked for before every paint.
    SDL_Surface* surface = SDL_GetWindowSurface(n->sdl);
    if (surface && SameWords(*n, *surface) && !SDL_MUSTLOCK(surface))
        n->renderer->UseTarget(static_cast<uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch);
    else
        n->renderer->UseTarget(nullptr, 0, 0, 0);
    UiRect dirty = n->renderer->Render();
    const Bitmap& bitmap = n->renderer->GetBitmap();
    // A new size, or a surface SDL made anew, shows all of the picture.
    if (bitmap.GetWidth() != old_w || bitmap.GetHeight() != old_h || n->full_present) {
        dirty = UiRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
        n->full_present = false;
    }
    bool shown = false;
    if (!dirty.IsEmpty()) {
        shown = Present(*n, dirty);
        if (!shown) n->full_present = true;  // shown in full next time
    }
    w->NotifyPresented(shown);
}

bool SdlWindowBackend::SameWords(const Native& native, const SDL_Surface& surface) {
    const Uint32 format = surface.format->format;
    return surface.format->BytesPerPixel == 4 &&
           (native.translucent || format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888);
}

bool SdlWindowBackend::Present(Native& native, const UiRect& rect) {
    SDL_Surface* surface = SDL_GetWindowSurface(native.sdl);
    const Bitmap& bitmap = native.renderer->GetBitmap();
    if (!surface || bitmap.IsEmpty()) return false;
    const int left = std::max(0, static_cast<int>(std::floor(rect.left)));
    const int top = std::max(0, static_cast<int>(std::floor(rect.top)));
    const int right = std::min({static_cast<int>(std::ceil(rect.right)), bitmap.GetWidth(), surface->w});
    const int bottom = std::min({static_cast<int>(std::ceil(rect.bottom)), bitmap.GetHeight(), surface->h});
    if (right <= left || bottom <= top) return true;
    const SDL_Rect r{left, top, right - left, bottom - top};
    if (native.renderer->DrawsIntoTarget() && bitmap.GetBits() == surface->pixels)
        return SDL_UpdateWindowSurfaceRects(native.sdl, &r, 1) == 0;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const uint8_t* src =
        bitmap.GetBits() + static_cast<size_t>(top) * bitmap.GetStride() + static_cast<size_t>(left) * 4;
    auto* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * surface->pitch +
                static_cast<size_t>(left) * surface->format->BytesPerPixel;
    const int width = right - left, height = bottom - top;
    // The window's 32-bit pixels take the premultiplied BGRA words as they are: on a
    // translucent window alpha included, which is what a compositor expects (SDL names the
    // format without its alpha); on an opaque one the words are plain ARGB8888 already, and a
    // 24-bit visual's XRGB8888 ignores their top byte, so rows are copied without SDL's
    // per-pixel conversion.
    if (SameWords(native, *surface)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * surface->pitch,
                        src + static_cast<size_t>(y) * bitmap.GetStride(), static_cast<size_t>(width) * 4);
    } else {
        // An opaque picture: its premultiplied BGRA words are plain ARGB8888.
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, src, bitmap.GetStride(), surface->format->format,
                          dst, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurfaceRects(native.sdl, &r, 1) == 0;
}

void SdlWindowBackend::UpdateMonitors() {
    std::vector<MonitorInfo> monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        monitors.push_back(MonitorInfo{UiRect(bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h),
                                       UiRect(usable.x, usable.y, usable.x + usable.w, usable.y + usable.h)});
    }
    if (!monitors.empty()) Screen::SetMonitors(std::move(monitors));
}

void SdlWindowBackend::Dispatch(const SDL_Event& event) {
    switch (event.type) {
        case SDL_DISPLAYEVENT:
            UpdateMonitors();
            return;
        case SDL_WINDOWEVENT:
            if (Window* w = WindowOfEvent(event.window.windowID)) HandleWindowEvent(w, event.window);
            return;
        case SDL_MOUSEMOTION:
            if (Window* w = WindowOfEvent(event.motion.windowID); w && !TrackCaptionPress(w, event))
                HandleInput(w, event);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (Window* w = WindowOfEvent(event.button.windowID); w && !TrackCaptionPress(w, event))
                HandleInput(w, event);
            return;
        case SDL_MOUSEWHEEL:
            if (Window* w = WindowOfEvent(event.wheel.windowID)) HandleInput(w, event);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (Window* w = WindowOfEvent(event.key.windowID)) HandleInput(w, event);
            return;
        case SDL_TEXTINPUT:
            if (Window* w = WindowOfEvent(event.text.windowID)) {
                // Text reaches a window only through its input method here: each event is one
                // commit, kept for whoever asks what the window's input method last committed.
                os::ProcessCommittedTexts().Record(reinterpret_cast<os::WindowId>(w->GetHWND()), event.text.text,
                                                   os::TextEncoding::kUtf8);
                HandleInput(w, event);
            }
            return;
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPCOMPLETE:
            CollectDrop(event.drop);
            return;
        case SDL_TEXTEDITING:
            // The input method shows the composition itself, next to the focused control.
            if (Window* w = WindowOfEvent(event.edit.windowID)) UpdateTextInputRect(w);
            return;
        default:
            return;
    }
}

void SdlWindowBackend::CollectDrop(const SDL_DropEvent& drop) {
    if (drop.type == SDL_DROPFILE && drop.file) drops_[drop.windowID].push_back(Utf8ToWide(drop.file));
    // SDL hands the file name over to be freed; dropped text is not a file and goes.
    if (drop.file) SDL_free(drop.file);
    if (drop.type != SDL_DROPCOMPLETE) return;
    auto gathered = drops_.find(drop.windowID);
    if (gathered == drops_.end()) return;
    std::vector<std::wstring> paths = std::move(gathered->second);
    drops_.erase(gathered);
    Window* w = WindowOfEvent(drop.windowID);
    if (!w || paths.empty()) return;
    if (!w->AcceptsFiles()) {
        // Its drop mark is off, so only a source that ignores the mark gets here; the user's
        // files went nowhere, and the log says so.
        UiLogWarning("%zu dropped file(s) discarded: the window takes no files", paths.size());
        return;
    }
    SendMessage(w->GetHWND(), WM_DROPFILES, reinterpret_cast<WPARAM>(&paths), 0);
}

void SdlWindowBackend::HandleWindowEvent(Window* w, const SDL_WindowEvent& e) {
    const HWND hwnd = w->GetHWND();
    Native* n = Find(hwnd);
    if (!n) return;
    const UiRect rc = w->GetWindowRect();
    switch (e.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            n->full_present = true;
            SchedulePaint(hwnd, *n);
            return;
        case SDL_WINDOWEVENT_MOVED:
            if (e.data1 == Round(rc.left) && e.data2 == Round(rc.top)) return;
            if (managed_ && !w->IsZoomed() && n->place_restores < kMostPlaceRestores &&
                std::chrono::steady_clock::now() < n->hold_place_until) {
                // The manager placed the new window itself: back where the program put it.
                ++n->place_restores;
                SDL_SetWindowPosition(n->sdl, Round(rc.left), Round(rc.top));
                return;
            }
            w->SetWindowPos(nullptr, e.data1, e.data2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            n->full_present = true;
            if (e.data1 != Round(rc.GetWidth()) || e.data2 != Round(rc.GetHeight()))
                w->ResizeFromFrame(resize_edge_.load(), UiRect(rc.left, rc.top, rc.left + e.data1, rc.top + e.data2));
            SchedulePaint(hwnd, *n);
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!w->IsIconic()) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!w->IsZoomed()) SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            return;
        case SDL_WINDOWEVENT_RESTORED:
            if (w->IsIconic()) SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            return;
        case SDL_WINDOWEVENT_LEAVE: {
            // The leave message says where the pointer went (in this window's client
            // coordinates): a menu asks whether it went into the sub-menu beside it.
            int x = 0, y = 0;
            if (!X11PointerPosition(n->sdl, &x, &y)) SDL_GetGlobalMouseState(&x, &y);
            const UiPoint at = w->ScreenToClient(UiPoint{static_cast<double>(x), static_cast<double>(y)});
            SendMessage(hwnd, WM_MOUSELEAVE, 0, MakePointParam(Round(at.x), Round(at.y)));
            return;
        }
        case SDL_WINDOWEVENT_TAKE_FOCUS:
            // Only a window manager offers the focus, and having offered it, it gives it: our
            // windows take input, so it sets the focus itself. Setting it again in answer
            // could take it back from a window the manager has focused since.
            if (!w->IsWindowEnabled()) ForwardToModal(w);
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            if (!w->IsWindowEnabled()) {
                ForwardToModal(w);
                return;
            }
            const HWND outer = system_activation_;
            system_activation_ = hwnd;
            SetActiveWindowFromSystem(hwnd);
            system_activation_ = outer;
            UpdateTextInputState();
            if (Window* again = WindowFromHandle(hwnd)) UpdateTextInputRect(again);
            return;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            // Decided after the events waiting now: the focus may be moving to another
            // window of ours, whose gain is still queued.
            std::weak_ptr<bool> alive = alive_;
            PostToUiThread([alive, hwnd] {
                if (alive.expired()) return;
                if (SDL_GetKeyboardFocus() == nullptr && GetActiveWindow() == hwnd) SetActiveWindowFromSystem(nullptr);
            });
            return;
        }
        case SDL_WINDOWEVENT_CLOSE:
            // The owner of a modal box closes only once the box is gone.
            if (!w->IsWindowEnabled())
                ForwardToModal(w);
            else
                SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        default:
            return;
    }
}

void SdlWindowBackend::HandleInput(Window* w, const SDL_Event& event) {
    const HWND hwnd = w->GetHWND();
    if (event.type == SDL_MOUSEBUTTONDOWN) EndPlaceHold(hwnd);
    const bool press = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_KEYDOWN;
    if (!w->IsWindowEnabled()) {
        if (press) ForwardToModal(w);
        return;
    }
    InputState state;
    state.modifiers = static_cast<uint16_t>(SDL_GetModState());
    state.buttons = SDL_GetMouseState(nullptr, nullptr);
    if (event.type == SDL_MOUSEBUTTONDOWN) state.buttons &= ~SDL_BUTTON(event.button.button);
    if (event.type == SDL_MOUSEBUTTONUP) state.buttons |= SDL_BUTTON(event.button.button);
    state.double_clicks = (w->GetClassStyle() & CS_DBLCLKS) != 0;
    for (const InputMessage& m : TranslateInput(event, state)) {
        // Handling one message may close the window.
        if (!IsWindow(hwnd)) return;
        SendMessage(hwnd, m.msg, m.wparam, m.lparam);
    }
    Window* again = WindowFromHandle(hwnd);
    if (!again) return;
    if (event.type == SDL_MOUSEBUTTONDOWN) UpdateTextInputRect(again);
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONUP) UpdateCursor(again);
}

bool SdlWindowBackend::TrackCaptionPress(Window* w, const SDL_Event& event) {
    const HWND hwnd = w->GetHWND();
    Native* n = Find(hwnd);
    if (!n) return false;
    auto pointer = [n](int* x, int* y) {
        if (!X11PointerPosition(n->sdl, x, y)) SDL_GetGlobalMouseState(x, y);
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT) return false;
            const UiPoint p{static_cast<double>(event.button.x), static_cast<double>(event.button.y)};
            if (!OnDraggableCaption(w, p)) return false;
            n->hold_place_until = {};  // the user may move it now
            CaptionPress press;
            press.hwnd = hwnd;
            // Where the press was, not where the pointer is by now: a busy program finds the
            // press with the drag's moves queued behind it, the pointer already further on.
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(n->sdl, &wx, &wy);
            press.start_x = wx + event.button.x;
            press.start_y = wy + event.button.y;
            const UiRect rc = w->GetWindowRect();
            press.left = Round(rc.left);
            press.top = Round(rc.top);
            caption_press_ = press;
            // The press takes the window forward, as one on a frame's title bar does.
            if (!w->IsNoActivate() && !w->IsActive()) w->SetForegroundWindow();
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !caption_press_ || caption_press_->hwnd != hwnd) return false;
            caption_press_.reset();
            return true;
        case SDL_MOUSEMOTION: {
            if (!caption_press_ || caption_press_->hwnd != hwnd) return false;
            if (!(event.motion.state & SDL_BUTTON_LMASK)) {
                caption_press_.reset();  // its release went elsewhere
                return false;
            }
            int x = 0, y = 0;
            pointer(&x, &y);
            const int dx = x - caption_press_->start_x, dy = y - caption_press_->start_y;
            if (!caption_press_->moving && std::abs(dx) < kDragThreshold && std::abs(dy) < kDragThreshold) return true;
            if (managed_ && !caption_press_->moving) {
                // What the pointer moved before the program got to it (a busy one finds the
                // press with the pointer far on) moves the window now; the manager moves it
                // from here on, with the pointer it now holds. When the button went up
                // meanwhile, its release is still on its way to us, and the window follows
                // the pointer itself until then.
                w->SetWindowPos(nullptr, caption_press_->left + dx, caption_press_->top + dy, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                if (X11BeginWindowMove(n->sdl, x, y))
                    caption_press_.reset();
                else
                    caption_press_->moving = true;
                return true;
            }
            // No manager to move it: the window follows the pointer until the release.
            caption_press_->moving = true;
            w->SetWindowPos(nullptr, caption_press_->left + dx, caption_press_->top + dy, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return true;
        }
        default:
            return false;
    }
}

void SdlWindowBackend::UpdateCursor(Window* w) {
    Control* hover = w->GetHoverControl();
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (hover && hover->IsEnabled() ? hover->GetCursorType() : kCursorArrow) {
        case kCursorHand:
            id = SDL_SYSTEM_CURSOR_HAND;
            break;
        case kCursorIBeam:
            id = SDL_SYSTEM_CURSOR_IBEAM;
            break;
        case kCursorWait:
            id = SDL_SYSTEM_CURSOR_WAIT;
            break;
        case kCursorSizeAll:
            id = SDL_SYSTEM_CURSOR_SIZEALL;
            break;
        case kCursorSizeNWSE:
            id = SDL_SYSTEM_CURSOR_SIZENWSE;
            break;
        case kCursorSizeNESW:
            id = SDL_SYSTEM_CURSOR_SIZENESW;
            break;
        case kCursorSizeWE:
            id = SDL_SYSTEM_CURSOR_SIZEWE;
            break;
        case kCursorSizeNS:
            id = SDL_SYSTEM_CURSOR_SIZENS;
            break;
        default:
            break;
    }
    SDL_Cursor*& cursor = cursors_[id];
    if (!cursor) cursor = SDL_CreateSystemCursor(id);
    if (cursor && SDL_GetCursor() != cursor) SDL_SetCursor(cursor);
}

void SdlWindowBackend::SetInputMethodEnabled(HWND hwnd, bool enabled) {
    if (enabled)
        input_method_off_.erase(hwnd);
    else
        input_method_off_.insert(hwnd);
    UpdateTextInputState();
}

void SdlWindowBackend::UpdateTextInputState() {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (!focus) return;
    auto it = by_id_.find(SDL_GetWindowID(focus));
    if (it == by_id_.end()) return;
    const bool want = input_method_off_.count(it->second) == 0;
    if (want && !SDL_IsTextInputActive())
        SDL_StartTextInput();
    else if (!want && SDL_IsTextInputActive())
        SDL_StopTextInput();
}

void SdlWindowBackend::ForwardToModal(Window* owner) {
    for (int depth = 0; owner && depth < 16; ++depth) {
        Window* box = nullptr;
        for (Window* candidate : GetAllWindows()) {
            if (candidate->GetParentHWND() == owner->GetHWND() && candidate->IsWindowVisible()) {
                box = candidate;
                break;
            }
        }
        if (!box) return;
        if (box->IsWindowEnabled()) {
            // The toolkit may hold the box active already while the window system has put
            // the owner forward (the box went up first): then only the display is told.
            if (box->IsActive())
                OnWindowActivated(box);
            else
                box->SetForegroundWindow();
            return;
        }
        owner = box;
    }
}

void SdlWindowBackend::UpdateTextInputRect(Window* w) {
    Control* focus = w->GetFocus();
    if (!focus || !SDL_IsTextInputActive()) return;
    const UiRect& r = focus->GetPos();
    SDL_Rect rect{Round(r.left), Round(r.top), std::max(1, Round(r.GetWidth())), std::max(1, Round(r.GetHeight()))};
    SDL_SetTextInputRect(&rect);
}

SDL_HitTestResult SdlWindowBackend::HitTest(SDL_Window* win, const SDL_Point* pt, void* data) {
    auto* self = static_cast<SdlWindowBackend*>(data);
    Window* w = self->WindowOfEvent(SDL_GetWindowID(win));
    if (!w || !w->IsWindowEnabled() || w->IsZoomed()) return SDL_HITTEST_NORMAL;
    const UiPoint p{static_cast<double>(pt->x), static_cast<double>(pt->y)};
    const UiRect client = w->GetClientRect();
    // Edges of a sizable window resize it.
    if (w->GetStyle() & WS_THICKFRAME) {
        constexpr double kEdge = 4;
        const bool l = p.x < kEdge, r = p.x >= client.right - kEdge, t = p.y < kEdge, b = p.y >= client.bottom - kEdge;
        auto edge = [self](int sizing, SDL_HitTestResult result) {
            self->resize_edge_.store(sizing);
            return result;
        };
        if (t && l) return edge(kSizingTopLeft, SDL_HITTEST_RESIZE_TOPLEFT);
        if (t && r) return edge(kSizingTopRight, SDL_HITTEST_RESIZE_TOPRIGHT);
        if (b && l) return edge(kSizingBottomLeft, SDL_HITTEST_RESIZE_BOTTOMLEFT);
        if (b && r) return edge(kSizingBottomRight, SDL_HITTEST_RESIZE_BOTTOMRIGHT);
        if (t) return edge(kSizingTop, SDL_HITTEST_RESIZE_TOP);
        if (b) return edge(kSizingBottom, SDL_HITTEST_RESIZE_BOTTOM);
        if (l) return edge(kSizingLeft, SDL_HITTEST_RESIZE_LEFT);
        if (r) return edge(kSizingRight, SDL_HITTEST_RESIZE_RIGHT);
    }
    // The caption bar is not the window system's: a press there goes to the program, which
    // moves the window once the pointer moves with the button held (TrackCaptionPress). A
    // window manager told to move the window on the press itself would miss a release that
    // follows at once (a touchpad's tap) and keep the window on the pointer until the next
    // click.
    return SDL_HITTEST_NORMAL;
}

}  // namespace ui::sdl
