#!/usr/bin/python3
"""Drops files on the X window under a point, as a file manager's drag and drop would: under a
window manager too, into the client window inside the manager's frame (or its XdndProxy).

For trying the client's drop targets by hand on a display without a desktop (Xvfb):
    DISPLAY=:95 /usr/bin/python3 tools/xdnd_drop.py X Y FILE...
X and Y are root-window coordinates. Speaks the source side of the XDND protocol (version 5)
with the type text/uri-list; needs Debian's python3-xlib.
"""
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, error, protocol

TIMEOUT = 5.0


def inside(window, x, y):
    """(x, y), a point in the parent's coordinates, in `window`'s own when the window is viewable
    and covers it (its border included), else None."""
    try:
        if window.get_attributes().map_state != X.IsViewable:
            return None
        g = window.get_geometry()
    except error.XError:  # gone meanwhile
        return None
    b = g.border_width
    if g.x <= x < g.x + g.width + 2 * b and g.y <= y < g.y + g.height + 2 * b:
        return x - g.x - b, y - g.y - b
    return None


def property_value(d, window, name, kind):
    try:
        prop = window.get_full_property(d.intern_atom(name), kind)
    except error.XError:
        return None
    return prop.value[0] if prop is not None and len(prop.value) > 0 else None


def takes_drops(d, window):
    """(the window to send the messages to, XDND version) when `window` takes drops, else None.

    A window names in XdndProxy the one that answers for it; a proxy that does not name itself
    is left over from a program that has gone, and is not believed."""
    receiver = window
    proxy = property_value(d, window, "XdndProxy", Xatom.WINDOW)
    if proxy is not None:
        candidate = d.create_resource_object("window", proxy)
        if property_value(d, candidate, "XdndProxy", Xatom.WINDOW) == proxy:
            receiver = candidate
    version = property_value(d, receiver, "XdndAware", Xatom.ATOM)
    if version is None and receiver is not window:
        version = property_value(d, window, "XdndAware", Xatom.ATOM)
    return (receiver, min(5, version)) if version is not None else None


def search(d, window, x, y):
    """Depth first, topmost first: the window at (x, y), in `window`'s coordinates, that takes
    drops, `window` itself or a descendant, as (target, receiver, version); None when none does."""
    found = takes_drops(d, window)
    if found is not None:
        return (window,) + found
    try:
        children = window.query_tree().children
    except error.XError:
        return None
    for child in reversed(children):  # top of the stack first
        point = inside(child, x, y)
        if point is not None:
            found = search(d, child, *point)
            if found is not None:
                return found
    return None


def find_target(d, root, x, y):
    """The window that takes drops at root point (x, y), as a file manager finds it: in the
    topmost viewable window there (the manager's frame under a window manager), the window
    marked XdndAware, or naming a proxy that is, containing the point. Returns (target,
    receiver, version), receiver being where the messages go; None when it takes no drops."""
    for window in reversed(root.query_tree().children):  # top of the stack first
        point = inside(window, x, y)
        if point is not None:
            return search(d, window, *point)  # nothing under it is reached through it
    return None


def send(d, receiver, target, atom, data):
    # Sent to the receiver (the target's proxy, if any) and addressed to the target.
    event = protocol.event.ClientMessage(window=target, client_type=atom, data=(32, data))
    receiver.send_event(event, event_mask=0)
    d.flush()


def wait_for(d, predicate):
    end = time.time() + TIMEOUT
    while time.time() < end:
        while d.pending_events():
            event = d.next_event()
            result = predicate(event)
            if result is not None:
                return result
        time.sleep(0.01)
    return None


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    x, y, files = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    d = display.Display()
    root = d.screen().root
    atom = d.intern_atom
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    found = find_target(d, root, x, y)
    if not found:
        sys.exit("no window taking drops at %d,%d" % (x, y))
    target, receiver, version = found
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    source.set_selection_owner(selection, X.CurrentTime)
    body = "".join("file://" + urllib.parse.quote(f) + "\r\n" for f in files).encode()

    send(d, receiver, target, atom("XdndEnter"), [source.id, version << 24, uri_list, 0, 0])
    position = [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")]
    send(d, receiver, target, atom("XdndPosition"), position)
    status = wait_for(d, lambda e: e if e.type == X.ClientMessage and e.client_type == atom("XdndStatus") else None)
    if status is None or not status.data[1][1] & 1:
        send(d, receiver, target, atom("XdndLeave"), [source.id, 0, 0, 0, 0])
        sys.exit("the window refused the drop")
    send(d, receiver, target, atom("XdndDrop"), [source.id, 0, X.CurrentTime, 0, 0])

    def serve(event):
        if event.type == X.SelectionRequest and event.selection == selection:
            requestor = event.requestor
            prop = event.property or event.target
            if event.target == uri_list:
                requestor.change_property(prop, uri_list, 8, body)
            else:
                prop = X.NONE
            notify = protocol.event.SelectionNotify(time=event.time, requestor=requestor, selection=selection,
                                                    target=event.target, property=prop)
            requestor.send_event(notify)
            d.flush()
            return None
        if event.type == X.ClientMessage and event.client_type == atom("XdndFinished"):
            return event
        return None

    if wait_for(d, serve) is None:
        sys.exit("the window did not finish the drop")
    print("dropped %d file(s)" % len(files))


if __name__ == "__main__":
    main()
