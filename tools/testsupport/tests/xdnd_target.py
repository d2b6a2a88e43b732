#!/usr/bin/python3
"""Drop targets for the test of tools/xdnd_drop.py: top-level windows that take XDND drops of
text/uri-list, each marked the way one kind of program marks its windows.

    DISPLAY=... /usr/bin/python3 xdnd_target.py NAME:KIND...
KIND says which window carries XdndAware: "self" the top-level window itself, "inner" only a
child window that fills it, "proxy" only a hidden window that the top-level one names in
XdndProxy. Once a window manager has framed every window it prints "NAME X Y" for each (the
root coordinates of the window's centre), then "ready"; then, for every drop, "NAME URI..." once
the dropped list has arrived. Runs until it is ended. Needs Debian's python3-xlib.
"""
import sys
import time

from Xlib import X, Xatom, Xutil, display, protocol

WIDTH, HEIGHT = 360, 240

d = display.Display()
screen = d.screen()
root = screen.root
aware, proxy_atom = d.intern_atom("XdndAware"), d.intern_atom("XdndProxy")
uri_list, selection = d.intern_atom("text/uri-list"), d.intern_atom("XdndSelection")
copy, data_prop = d.intern_atom("XdndActionCopy"), d.intern_atom("XDND_TARGET_DATA")


def wait_until(condition, what, again=None):
    """Waits for `condition`, calling `again` each second it is still false."""
    start = time.time()
    retried = start
    while not condition():
        if time.time() > start + 20:
            sys.exit("xdnd_target: no %s after 20 s" % what)
        if again is not None and time.time() > retried + 1:
            again()
            retried = time.time()
        time.sleep(0.02)


def plain_window(parent, x, y):
    return parent.create_window(x, y, WIDTH, HEIGHT, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                background_pixel=screen.white_pixel)


def mark_aware(window):
    window.change_property(aware, Xatom.ATOM, 32, [5])


# A window manager frames only the windows mapped after it is running.
wait_until(lambda: root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW) is not None,
           "window manager")

names = {}  # window id -> name, for every window a drop may be addressed to
tops = []
for index, spec in enumerate(sys.argv[1:]):
    name, kind = spec.split(":")
    x, y = 60 + index * 420, 120
    top = plain_window(root, x, y)
    top.set_wm_name(name)
    top.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=x, y=y, width=WIDTH, height=HEIGHT)
    names[top.id] = name
    if kind == "self":
        mark_aware(top)
    elif kind == "inner":
        inner = plain_window(top, 0, 0)
        mark_aware(inner)
        inner.map()
        names[inner.id] = name
    elif kind == "proxy":
        hidden = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent,
                                    override_redirect=True)
        mark_aware(hidden)
        hidden.change_property(proxy_atom, Xatom.WINDOW, 32, [hidden.id])
        top.change_property(proxy_atom, Xatom.WINDOW, 32, [hidden.id])
        names[hidden.id] = name
    else:
        sys.exit("xdnd_target: unknown kind " + kind)
    top.map()
    tops.append((name, top))
d.flush()


def framed(window):
    return window.query_tree().parent != root and window.get_attributes().map_state == X.IsViewable


def map_again():
    for _, top in tops:
        if not framed(top):
            top.map()
    d.flush()


# A manager that has only just started may pass over the first requests to map a window.
wait_until(lambda: all(framed(top) for _, top in tops), "frames", map_again)
for name, top in tops:
    centre = root.translate_coords(top, WIDTH // 2, HEIGHT // 2)
    print(name, centre.x, centre.y)
print("ready", flush=True)


def send(window_id, message, data):
    window = d.create_resource_object("window", window_id)
    event = protocol.event.ClientMessage(window=window, client_type=d.intern_atom(message), data=(32, data))
    window.send_event(event, event_mask=0)
    d.flush()


sources = {}  # the window a drop was addressed to -> the dragging window
while True:
    event = d.next_event()
    if event.type == X.ClientMessage:
        message = d.get_atom_name(event.client_type)
        source = event.data[1][0]
        if message == "XdndPosition":
            send(source, "XdndStatus", [event.window.id, 1, 0, 0, copy])
        elif message == "XdndDrop":
            sources[event.window.id] = source
            event.window.convert_selection(selection, uri_list, data_prop, event.data[1][2])
            d.flush()
    elif event.type == X.SelectionNotify and event.requestor.id in sources:
        source = sources.pop(event.requestor.id)
        uris = []
        if event.property != X.NONE:
            value = event.requestor.get_full_property(event.property, X.AnyPropertyType)
            text = value.value if value is not None else b""
            uris = (text.decode() if isinstance(text, bytes) else text).split("\r\n")
        print(names.get(event.requestor.id, "?"), *[u for u in uris if u], flush=True)
        send(source, "XdndFinished", [event.requestor.id, 1, copy, 0, 0])
