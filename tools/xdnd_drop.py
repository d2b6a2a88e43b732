#!/usr/bin/python3
"""Drops files on the X window under a point, as a file manager's drag and drop would.

For trying the client's drop targets by hand on a display without a desktop (Xvfb):
    DISPLAY=:95 /usr/bin/python3 tools/xdnd_drop.py X Y FILE...
X and Y are root-window coordinates. Speaks the source side of the XDND protocol (version 5)
with the type text/uri-list; needs Debian's python3-xlib.
"""
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, protocol

TIMEOUT = 5.0


def find_target(d, root, x, y):
    """The topmost window at (x, y) with its XDND version, or None when it takes no drops."""
    aware = d.intern_atom("XdndAware")
    for window in reversed(root.query_tree().children):  # top of the stack first
        g = window.get_geometry()
        if window.get_attributes().map_state != X.IsViewable:
            continue
        if g.x <= x < g.x + g.width and g.y <= y < g.y + g.height:
            prop = window.get_full_property(aware, Xatom.ATOM)
            return (window, min(5, prop.value[0])) if prop is not None else None
    return None


def send(d, target, atom, data):
    event = protocol.event.ClientMessage(window=target, client_type=atom, data=(32, data))
    target.send_event(event, event_mask=0)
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
    target, version = found
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    source.set_selection_owner(selection, X.CurrentTime)
    body = "".join("file://" + urllib.parse.quote(f) + "\r\n" for f in files).encode()

    send(d, target, atom("XdndEnter"), [source.id, version << 24, uri_list, 0, 0])
    send(d, target, atom("XdndPosition"), [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    status = wait_for(d, lambda e: e if e.type == X.ClientMessage and e.client_type == atom("XdndStatus") else None)
    if status is None or not status.data[1][1] & 1:
        send(d, target, atom("XdndLeave"), [source.id, 0, 0, 0, 0])
        sys.exit("the window refused the drop")
    send(d, target, atom("XdndDrop"), [source.id, 0, X.CurrentTime, 0, 0])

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
