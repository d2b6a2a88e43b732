#include "os/desktop_x11.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <set>
#include <vector>

namespace os::x11 {

namespace {

// The displays of our connections, so that an error on one of them outside a trap is
// swallowed instead of reaching Xlib's default handler (which ends the process).
// Neither set is destroyed at exit: a connection still held by a static elsewhere closes
// after this file's statics are gone.
std::mutex g_displays_mutex;
auto* const g_displays = new std::set<Display*>();
// Kept, never freed (see Connection::Close).
auto* const g_broken_displays = new std::vector<Display*>();
XErrorHandler g_previous_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;
std::once_flag g_handler_once;
thread_local ErrorTrap* t_trap = nullptr;

}  // namespace

int HandleError(Display* display, XErrorEvent* event) {
    for (ErrorTrap* trap = t_trap; trap != nullptr; trap = trap->outer_) {
        if (trap->display_ == display) {
            if (trap->first_error_ == Success) trap->first_error_ = event->error_code;
            return 0;
        }
    }
    {
        std::lock_guard lock(g_displays_mutex);
        if (g_displays->count(display) != 0) return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, event) : 0;
}

namespace {

int HandleErrorThunk(Display* display, XErrorEvent* event) { return HandleError(display, event); }

// A connection of ours that breaks just goes dead (see OnIoErrorExit); any other keeps
// whatever handling was there before.
int HandleIoError(Display* display) {
    {
        std::lock_guard lock(g_displays_mutex);
        if (g_displays->count(display) != 0) return 0;
    }
    return g_previous_io_handler != nullptr ? g_previous_io_handler(display) : 0;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(EventHandler handler, const char* display_name) {
    if (display_name == nullptr) {
        const char* env = std::getenv("DISPLAY");
        if (env == nullptr || *env == '\0') return nullptr;
    }
    std::call_once(g_handler_once, [] {
        g_previous_handler = XSetErrorHandler(HandleErrorThunk);
        g_previous_io_handler = XSetIOErrorHandler(HandleIoError);
    });
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) return nullptr;
    return std::unique_ptr<Connection>(new Connection(display, std::move(handler)));
}

Connection::Connection(Display* display, EventHandler handler)
    : display_(display), root_(DefaultRootWindow(display)), handler_(std::move(handler)) {
    {
        std::lock_guard lock(g_displays_mutex);
        g_displays->insert(display_);
    }
    // A lost server must not take the whole program down: the connection just goes dead.
    XSetIOErrorExitHandler(display_, &Connection::OnIoErrorExit, this);
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

Connection::~Connection() {
    Close();
    close(wake_fd_);
}

void Connection::Close() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
    // A broken connection stays locked by Xlib for good: closing it would wait forever, so
    // what it holds is left behind.
    if (!broken_) {
        XCloseDisplay(display_);
    } else {
        std::lock_guard lock(g_displays_mutex);
        g_broken_displays->push_back(display_);
    }
    std::lock_guard lock(g_displays_mutex);
    g_displays->erase(display_);
}

void Connection::OnIoErrorExit(Display*, void* self) {
    auto* connection = static_cast<Connection*>(self);
    connection->broken_ = true;
    connection->lost_ = true;
}

void Connection::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof(one));
}

void Connection::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!finished_) {
            tasks_.push_back(std::move(task));
            Wake();
            return;
        }
    }
    task();
}

Atom Connection::Intern(const char* name) {
    Display* d = display();
    return d != nullptr ? XInternAtom(d, name, False) : 0;
}

void Connection::Run() {
    const int x_fd = ConnectionNumber(display_);
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            batch.swap(tasks_);
        }
        for (auto& task : batch) task();
        while (!lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (handler_) handler_(event);
        }
        if (lost_) break;
        XFlush(display_);
        {
            std::lock_guard lock(mutex_);
            if (!tasks_.empty() || stopping_) continue;
        }
        std::array<pollfd, 2> fds{{{x_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
        poll(fds.data(), fds.size(), -1);
        uint64_t count;
        [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof(count));
    }
    lost_ = true;
    std::deque<std::function<void()>> rest;
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        rest.swap(tasks_);
    }
    for (auto& task : rest) task();
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(t_trap) { t_trap = this; }

ErrorTrap::~ErrorTrap() {
    if (display_ != nullptr) XSync(display_, False);
    t_trap = outer_;
}

int ErrorTrap::Sync() {
    if (display_ != nullptr) XSync(display_, False);
    return first_error_;
}

KeySym VirtualKeyToKeysym(int vk) {
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + (vk - 0x30);
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + (vk - 0x41);
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x08: return XK_BackSpace;
        case 0x09: return XK_Tab;
        case 0x0C: return XK_Clear;
        case 0x0D: return XK_Return;
        case 0x10: return XK_Shift_L;
        case 0x11: return XK_Control_L;
        case 0x12: return XK_Alt_L;
        case 0x13: return XK_Pause;
        case 0x14: return XK_Caps_Lock;
        case 0x1B: return XK_Escape;
        case 0x20: return XK_space;
        case 0x21: return XK_Prior;
        case 0x22: return XK_Next;
        case 0x23: return XK_End;
        case 0x24: return XK_Home;
        case 0x25: return XK_Left;
        case 0x26: return XK_Up;
        case 0x27: return XK_Right;
        case 0x28: return XK_Down;
        case 0x2C: return XK_Print;
        case 0x2D: return XK_Insert;
        case 0x2E: return XK_Delete;
        case 0x2F: return XK_Help;
        case 0x5B: return XK_Super_L;
        case 0x5C: return XK_Super_R;
        case 0x5D: return XK_Menu;
        case 0x6A: return XK_KP_Multiply;
        case 0x6B: return XK_KP_Add;
        case 0x6C: return XK_KP_Separator;
        case 0x6D: return XK_KP_Subtract;
        case 0x6E: return XK_KP_Decimal;
        case 0x6F: return XK_KP_Divide;
        case 0x90: return XK_Num_Lock;
        case 0x91: return XK_Scroll_Lock;
        case 0xA0: return XK_Shift_L;
        case 0xA1: return XK_Shift_R;
        case 0xA2: return XK_Control_L;
        case 0xA3: return XK_Control_R;
        case 0xA4: return XK_Alt_L;
        case 0xA5: return XK_Alt_R;
        case 0xBA: return XK_semicolon;
        case 0xBB: return XK_equal;
        case 0xBC: return XK_comma;
        case 0xBD: return XK_minus;
        case 0xBE: return XK_period;
        case 0xBF: return XK_slash;
        case 0xC0: return XK_grave;
        case 0xDB: return XK_bracketleft;
        case 0xDC: return XK_backslash;
        case 0xDD: return XK_bracketright;
        case 0xDE: return XK_apostrophe;
        default: return NoSymbol;
    }
}

ModifierMasks ReadModifierMasks(Display* display) {
    ModifierMasks masks;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return masks;
    bool alt = false, super = false, num = false;
    // Shift, Lock and Control are fixed; Mod1..Mod5 carry whatever the keymap puts there.
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code == 0) continue;
            const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
            const unsigned mask = 1u << modifier;
            if (!alt && (sym == XK_Alt_L || sym == XK_Alt_R)) masks.alt = mask, alt = true;
            if (!super && (sym == XK_Super_L || sym == XK_Super_R)) masks.super = mask, super = true;
            if (!num && sym == XK_Num_Lock) masks.num_lock = mask, num = true;
        }
    }
    XFreeModifiermap(map);
    return masks;
}

}  // namespace os::x11
