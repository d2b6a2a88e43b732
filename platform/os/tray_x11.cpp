// The tray icon on an X display: an icon window docked with the system-tray manager
// (the freedesktop system tray protocol over XEMBED).

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "os/desktop_x11.h"
#include "os/tray.h"

namespace os {
namespace {

constexpr long kSystemTrayRequestDock = 0;
constexpr long kXembedMapped = 1;

class X11TrayIcon : public TrayIcon {
public:
    explicit X11TrayIcon(const std::string& display_name) {
        conn_ = x11::Connection::Open([this](XEvent& event) { HandleEvent(event); },
                                      display_name.empty() ? nullptr : display_name.c_str());
        if (conn_) conn_->Call([this] { SetUp(); });
    }

    ~X11TrayIcon() override {
        if (!conn_) return;
        conn_->Call([this] { DestroyIcon(); });
        conn_->Close();
    }

    DesktopError Show(const TrayIconImage& image, const std::string& tip) override {
        if (image.width <= 0 || image.height <= 0 ||
            image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
            return DesktopError::kInvalidArgument;
        }
        if (!conn_) return DesktopError::kUnavailable;
        return conn_->Call([&] {
            Display* d = conn_->display();
            if (d == nullptr) return DesktopError::kUnavailable;
            image_ = image;
            tip_ = tip;
            if (icon_ == None) CreateIcon(d);
            ApplyTip(d);
            Draw(d);
            if (!shown_ && !Dock(d)) {
                DestroyIcon();
                return DesktopError::kUnavailable;
            }
            XSync(d, False);
            return DesktopError::kNone;
        });
    }

    DesktopError SetTip(const std::string& tip) override {
        if (!conn_) return DesktopError::kUnavailable;
        return conn_->Call([&] {
            Display* d = conn_->display();
            if (d == nullptr) return DesktopError::kUnavailable;
            tip_ = tip;
            if (icon_ != None) ApplyTip(d);
            XSync(d, False);  // in place before the caller goes on
            return DesktopError::kNone;
        });
    }

    void Remove() override {
        if (conn_) conn_->Call([this] { DestroyIcon(); });
    }

    bool IsShown() const override { return shown_; }

private:
    void SetUp() {
        Display* d = conn_->display();
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
        tray_selection_ = conn_->Intern(selection.c_str());
        opcode_ = conn_->Intern("_NET_SYSTEM_TRAY_OPCODE");
        manager_ = conn_->Intern("MANAGER");
        xembed_info_ = conn_->Intern("_XEMBED_INFO");
        net_wm_name_ = conn_->Intern("_NET_WM_NAME");
        utf8_ = conn_->Intern("UTF8_STRING");
        // A tray manager that starts announces itself on the root window.
        XSelectInput(d, conn_->root(), StructureNotifyMask);
    }

    void CreateIcon(Display* d) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
        attributes.event_mask = ButtonPressMask | ExposureMask | StructureNotifyMask;
        icon_ = XCreateWindow(d, conn_->root(), 0, 0, static_cast<unsigned>(image_.width),
                              static_cast<unsigned>(image_.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixel | CWEventMask, &attributes);
        const long info[2] = {0, kXembedMapped};
        XChangeProperty(d, icon_, xembed_info_, xembed_info_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        XClassHint hint{const_cast<char*>("skylet"), const_cast<char*>("Skylet")};
        XSetClassHint(d, icon_, &hint);
    }

    void DestroyIcon() {
        Display* d = conn_->display();
        if (d != nullptr && icon_ != None) {
            x11::ErrorTrap trap(d);
            XDestroyWindow(d, icon_);
        }
        icon_ = None;
        dock_wanted_ = false;
        shown_ = false;
    }

    void ApplyTip(Display* d) {
        XChangeProperty(d, icon_, net_wm_name_, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(tip_.data()), static_cast<int>(tip_.size()));
    }

    // Asks the present tray manager to embed the icon; false when there is none.
    bool Dock(Display* d) {
        dock_wanted_ = true;
        const Window manager = XGetSelectionOwner(d, tray_selection_);
        if (manager == None) return false;
        x11::ErrorTrap trap(d);
        XSelectInput(d, manager, StructureNotifyMask);  // to learn when it goes away
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = manager;
        event.xclient.message_type = opcode_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = kSystemTrayRequestDock;
        event.xclient.data.l[2] = static_cast<long>(icon_);
        XSendEvent(d, manager, False, NoEventMask, &event);
        if (trap.Sync() != Success) return false;  // the manager vanished meanwhile
        manager_window_ = manager;
        shown_ = true;
        return true;
    }

    // The picture, scaled to the size the tray gave the icon, blended over its background.
    void Draw(Display* d) {
        XWindowAttributes attributes;
        if (icon_ == None || !XGetWindowAttributes(d, icon_, &attributes)) return;
        const int w = attributes.width, h = attributes.height;
        Visual* visual = attributes.visual;
        if (w <= 0 || h <= 0 || visual->c_class != TrueColor) return;
        auto* pixels = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * static_cast<size_t>(w * h)));
        if (pixels == nullptr) return;
        XImage* image = XCreateImage(d, visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels), static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 32, 0);
        if (image == nullptr) {
            std::free(pixels);
            return;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t argb = image_.argb[static_cast<size_t>(y * image_.height / h) * image_.width +
                                                       static_cast<size_t>(x * image_.width / w)];
                const unsigned a = argb >> 24;
                auto channel = [&](unsigned shift) { return ((argb >> shift) & 0xFF) * a / 255; };
                XPutPixel(image, x, y, Pack(visual, channel(16), channel(8), channel(0)));
            }
        }
        GC gc = XCreateGC(d, icon_, 0, nullptr);
        XPutImage(d, icon_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFreeGC(d, gc);
        XDestroyImage(image);  // frees the pixels too
    }

    static unsigned long Pack(Visual* visual, unsigned r, unsigned g, unsigned b) {
        auto place = [](unsigned long mask, unsigned value) -> unsigned long {
            if (mask == 0) return 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0) ++shift;
            int bits = 0;
            while (((mask >> (shift + bits)) & 1) != 0) ++bits;
            const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
            return (scaled << shift) & mask;
        };
        return place(visual->red_mask, r) | place(visual->green_mask, g) | place(visual->blue_mask, b);
    }

    void HandleEvent(XEvent& event) {
        Display* d = conn_->display();
        if (d == nullptr) return;
        switch (event.type) {
            case ClientMessage:
                // A new tray manager: dock again when the icon is wanted.
                if (event.xclient.window == conn_->root() && event.xclient.message_type == manager_ &&
                    static_cast<Atom>(event.xclient.data.l[1]) == tray_selection_ && dock_wanted_) {
                    if (icon_ == None) {  // it went down with the old manager
                        CreateIcon(d);
                        ApplyTip(d);
                    }
                    shown_ = false;
                    Dock(d);
                }
                return;
            case DestroyNotify:
                if (event.xdestroywindow.window == manager_window_) {
                    manager_window_ = None;
                    shown_ = false;  // until a new manager comes
                } else if (event.xdestroywindow.window == icon_) {
                    icon_ = None;
                    shown_ = false;
                }
                return;
            case Expose:
                if (event.xexpose.window == icon_ && event.xexpose.count == 0) Draw(d);
                return;
            case ButtonPress:
                if (event.xbutton.window != icon_) return;
                if (event.xbutton.button == Button1) Clicked(TrayClick::kLeftDown, event.xbutton.x_root, event.xbutton.y_root);
                if (event.xbutton.button == Button3) Clicked(TrayClick::kRightDown, event.xbutton.x_root, event.xbutton.y_root);
                return;
            default: return;
        }
    }

    Atom tray_selection_ = None, opcode_ = None, manager_ = None, xembed_info_ = None, net_wm_name_ = None,
         utf8_ = None;
    Window icon_ = None;
    Window manager_window_ = None;
    bool dock_wanted_ = false;
    std::atomic<bool> shown_{false};
    TrayIconImage image_;
    std::string tip_;
    std::unique_ptr<x11::Connection> conn_;  // last: its thread stops before the rest goes
};

}  // namespace

std::unique_ptr<TrayIcon> CreateDesktopTrayIcon(const std::string& display) {
    return std::make_unique<X11TrayIcon>(display);
}

}  // namespace os
