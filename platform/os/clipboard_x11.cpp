// The clipboard of an X display: the CLIPBOARD selection, offered and read as UTF8_STRING.

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <vector>

#include "os/clipboard.h"
#include "os/desktop_x11.h"

namespace os {
namespace {

using Clock = std::chrono::steady_clock;

// Larger texts go out in pieces of this size (the INCR protocol), within any server's
// request limit.
constexpr size_t kChunkBytes = 256 * 1024;

class X11Clipboard : public Clipboard {
public:
    explicit X11Clipboard(const std::string& display_name) {
        conn_ = x11::Connection::Open([this](XEvent& event) { HandleEvent(event); },
                                      display_name.empty() ? nullptr : display_name.c_str());
        if (conn_) conn_->Call([this] { SetUp(); });
    }

    ~X11Clipboard() override {
        if (conn_) conn_->Close();
    }

    DesktopError SetText(const std::string& utf8) override {
        if (!conn_) return DesktopError::kUnavailable;
        return conn_->Call([&] {
            Display* d = conn_->display();
            if (d == nullptr) return DesktopError::kUnavailable;
            owned_text_ = utf8;
            owned_ = true;
            XSetSelectionOwner(d, clipboard_, window_, CurrentTime);
            if (XGetSelectionOwner(d, clipboard_) != window_) {
                owned_ = false;
                owned_text_.clear();
                return DesktopError::kFailed;
            }
            return DesktopError::kNone;
        });
    }

    using Clipboard::GetText;
    DesktopError GetText(std::string* utf8, std::chrono::milliseconds timeout) override {
        utf8->clear();
        if (!conn_) return DesktopError::kUnavailable;
        // One deadline for the whole read, the wait for the connection's thread included.
        const Clock::time_point deadline = Clock::now() + timeout;
        return conn_->Call([&] { return Retrieve(utf8, deadline); });
    }

private:
    struct Outgoing {
        Window requestor;
        Atom property;
        Atom type;
        std::string data;
        size_t offset;
    };

    void SetUp() {
        Display* d = conn_->display();
        window_ = XCreateSimpleWindow(d, conn_->root(), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, window_, PropertyChangeMask);
        clipboard_ = conn_->Intern("CLIPBOARD");
        utf8_ = conn_->Intern("UTF8_STRING");
        text_plain_ = conn_->Intern("text/plain;charset=utf-8");
        targets_ = conn_->Intern("TARGETS");
        incr_ = conn_->Intern("INCR");
        property_ = conn_->Intern("SKYLET_CLIPBOARD");
        int error_base = 0;
        if (XFixesQueryExtension(d, &fixes_event_base_, &error_base)) {
            XFixesSelectSelectionInput(d, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
        } else {
            fixes_event_base_ = -1;
        }
        // The change notifications are in effect once the clipboard exists: a change made
        // by another program right after must not slip by before the request has reached
        // the server.
        XSync(d, False);
    }

    // On the connection's thread. Asks the owner for UTF8_STRING and waits for the answer,
    // handling every other event meanwhile so that this program keeps serving its own
    // selection even when it is asking itself.
    DesktopError Retrieve(std::string* out, Clock::time_point deadline) {
        Display* d = conn_->display();
        if (d == nullptr) return DesktopError::kUnavailable;
        const Window owner = XGetSelectionOwner(d, clipboard_);
        if (owner == None) return DesktopError::kNone;
        if (owner == window_ && owned_) {
            *out = owned_text_;
            return DesktopError::kNone;
        }
        XDeleteProperty(d, window_, property_);  // a leftover of an abandoned transfer
        XConvertSelection(d, clipboard_, utf8_, property_, window_, CurrentTime);
        XFlush(d);
        ++retrieving_;
        const DesktopError result = AwaitTransfer(d, deadline, out);
        --retrieving_;
        if (result != DesktopError::kNone) out->clear();
        if (retrieving_ == 0 && notify_pending_) {
            notify_pending_ = false;
            NotifyChanged();
        }
        return result;
    }

    DesktopError AwaitTransfer(Display* d, Clock::time_point deadline, std::string* out) {
        bool incremental = false;
        for (;;) {
            XEvent event;
            if (!NextEvent(d, deadline, &event)) {
                return conn_->display() == nullptr ? DesktopError::kUnavailable : DesktopError::kTimedOut;
            }
            if (!incremental && event.type == SelectionNotify && event.xselection.requestor == window_ &&
                event.xselection.selection == clipboard_) {
                if (event.xselection.property == None) return DesktopError::kNone;  // no text on offer
                Atom type = None;
                std::string chunk;
                ReadProperty(d, &type, &chunk);
                if (type == incr_) {
                    incremental = true;
                    continue;
                }
                if (type == utf8_ || type == text_plain_) *out = std::move(chunk);
                return DesktopError::kNone;
            }
            if (incremental && event.type == PropertyNotify && event.xproperty.window == window_ &&
                event.xproperty.atom == property_ && event.xproperty.state == PropertyNewValue) {
                Atom type = None;
                std::string chunk;
                ReadProperty(d, &type, &chunk);
                if (chunk.empty()) return DesktopError::kNone;
                out->append(chunk);
                continue;
            }
            HandleEvent(event);
        }
    }

    bool NextEvent(Display* d, Clock::time_point deadline, XEvent* event) {
        for (;;) {
            if (conn_->display() == nullptr) return false;
            if (XPending(d) > 0) {
                XNextEvent(d, event);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // Reads and deletes our transfer property (deleting it is what asks an INCR sender for
    // the next piece).
    void ReadProperty(Display* d, Atom* type, std::string* data) {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(d, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType, type, &format,
                               &items, &after, &bytes) != Success) {
            *type = None;
            return;
        }
        if (bytes != nullptr) {
            if (format == 8) data->assign(reinterpret_cast<const char*>(bytes), items);
            XFree(bytes);
        }
    }

    void HandleEvent(XEvent& event) {
        Display* d = conn_->display();
        if (d == nullptr) return;
        switch (event.type) {
            case SelectionRequest: Serve(d, event.xselectionrequest); return;
            case SelectionClear:
                if (event.xselectionclear.selection == clipboard_) {
                    owned_ = false;
                    owned_text_.clear();
                }
                return;
            case PropertyNotify:
                if (event.xproperty.state == PropertyDelete) ContinueOutgoing(d, event.xproperty);
                return;
            case DestroyNotify:  // a requestor gone in the middle of a transfer
                std::erase_if(outgoing_, [&](const Outgoing& o) { return o.requestor == event.xdestroywindow.window; });
                return;
            default: break;
        }
        if (fixes_event_base_ >= 0 && event.type == fixes_event_base_ + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
            if (notify.selection != clipboard_ || notify.subtype != XFixesSetSelectionOwnerNotify) return;
            if (retrieving_ > 0) {
                notify_pending_ = true;  // told once the transfer under way is over
            } else {
                NotifyChanged();
            }
        }
    }

    static bool IsAscii(const std::string& text) {
        for (unsigned char c : text) {
            if (c >= 0x80) return false;
        }
        return true;
    }

    void Serve(Display* d, const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // Clients predating the ICCCM name no property: the target is used instead.
        Atom property = request.property != None ? request.property : request.target;
        if (!owned_ || request.selection != clipboard_) {
            property = None;
        } else if (request.target == targets_) {
            // Latin-1 STRING only for plain ASCII, where it cannot garble anything.
            const Atom offered[] = {targets_, utf8_, text_plain_, XA_STRING};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), IsAscii(owned_text_) ? 4 : 3);
        } else if (request.target == utf8_ || request.target == text_plain_ ||
                   (request.target == XA_STRING && IsAscii(owned_text_))) {
            if (owned_text_.size() <= kChunkBytes) {
                XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(owned_text_.data()),
                                static_cast<int>(owned_text_.size()));
            } else {
                // Announced with the total size; each deletion of the property by the
                // requestor asks for the next piece.
                XSelectInput(d, request.requestor, PropertyChangeMask | StructureNotifyMask);
                const long size = static_cast<long>(owned_text_.size());
                XChangeProperty(d, request.requestor, property, incr_, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                outgoing_.push_back({request.requestor, property, request.target, owned_text_, 0});
            }
        } else {
            property = None;
        }
        reply.xselection.property = property;
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }

    void ContinueOutgoing(Display* d, const XPropertyEvent& event) {
        for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
            if (it->requestor != event.window || it->property != event.atom) continue;
            const size_t n = std::min(kChunkBytes, it->data.size() - it->offset);
            XChangeProperty(d, it->requestor, it->property, it->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(it->data.data() + it->offset), static_cast<int>(n));
            it->offset += n;
            if (n == 0) {  // the empty piece that ends the transfer has been written
                XSelectInput(d, it->requestor, NoEventMask);
                outgoing_.erase(it);
            }
            XFlush(d);
            return;
        }
    }

    Window window_ = None;
    Atom clipboard_ = None, utf8_ = None, text_plain_ = None, targets_ = None, incr_ = None, property_ = None;
    int fixes_event_base_ = -1;
    bool owned_ = false;
    std::string owned_text_;
    int retrieving_ = 0;
    bool notify_pending_ = false;
    std::vector<Outgoing> outgoing_;
    std::unique_ptr<x11::Connection> conn_;  // last: its thread stops before the rest goes
};

}  // namespace

std::unique_ptr<Clipboard> CreateDesktopClipboard(const std::string& display) {
    return std::make_unique<X11Clipboard>(display);
}

}  // namespace os
