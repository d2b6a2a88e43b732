#!/usr/bin/python3
"""The soak: the release-like program on an Xvfb display against the stand-in with many in-house
phones, two phone windows open, paging and typing on a schedule, the stand-in stopped (SIGSTOP),
killed and restarted on another, while the program's resources are sampled. Prints one row per
sample, then each outage's figures and the drift per hour. Started by bench/soak/soak.sh, which
builds the programs first; stdlib only, so /usr/bin/python3 runs it.

Connection attempts are the program's own connect() calls to the stand-in's ports, read with
strace (-f, only connect traced, through a seccomp filter so that no other call of the program
stops): each call is one attempt as the kernel sees it, one SYN on loopback, whether it is then
answered or refused, so the attempts refused while the stand-in is dead count as any other. No
root is needed (the program is strace's own child), and the soak's own connections are not
among them. A socket table polled from outside (ss) would miss the refused ones: they leave no
socket behind.
"""
import argparse
import http.client
import os
import re
import shlex
import shutil
import signal
import socket
import ssl
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

MOBILE = "13800138000"


def log(text):
    print(f"soak: {text}", file=sys.stderr, flush=True)


def free_ports(count):
    """Ports free on loopback now, kept for the whole run so that a restart binds them again."""
    socks, ports = [], []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
        ports.append(s.getsockname()[1])
    for s in socks:
        s.close()
    return ports


def make_pki(folder):
    """A throw-away authority and a server certificate for loopback, as scripts/run.sh makes."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Skylet soak CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", f"{folder}/ca.key", "-out", f"{folder}/ca.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
            "-keyout", f"{folder}/server.key", "-out", f"{folder}/server.csr")
    with open(f"{folder}/server.ext", "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:*.localhost\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", f"{folder}/server.csr", "-CA", f"{folder}/ca.pem", "-CAkey", f"{folder}/ca.key",
            "-CAcreateserial", "-days", "30", "-extfile", f"{folder}/server.ext", "-out", f"{folder}/server.pem")


class Service:
    """The stand-in as a process of its own on fixed ports."""

    def __init__(self, program, folder, port, phone_port, phones):
        self.program, self.folder = program, folder
        self.args = [program, "--port", str(port), "--phone-port", str(phone_port), "--inhouse-phones", str(phones),
                     "--cert", f"{folder}/server.pem", "--key", f"{folder}/server.key"]
        self.proc = None
        self.sms_code = None
        self.starts = 0

    def start(self):
        self.starts += 1
        out = open(f"{self.folder}/devservice-{self.starts}.txt", "w+")
        self.proc = subprocess.Popen(self.args, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise SystemExit(f"soak: the stand-in ended at start (see {out.name})")
            out.seek(0)
            text = out.read()
            m = re.search(r"every number gets the SMS code (\S+)", text)
            if "listening on" in text and m:
                self.sms_code = m.group(1)
                return
            time.sleep(0.1)
        raise SystemExit("soak: the stand-in did not start within 30 s")

    def signal(self, sig):
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, sig)

    def kill(self):
        self.signal(signal.SIGKILL)
        if self.proc:
            self.proc.wait()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.signal(signal.SIGCONT)
            self.signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.kill()


# A TCP connect() of the program in strace's record (-f -yy -ttt): the time, and the port it went
# to. A call another thread interrupted ends its line "<unfinished ...>", with the address given;
# its "resumed" line carries no address and is not counted again. strace pads the thread id to
# the width of the widest one so far, so once ids wrap around a shorter one is followed by more
# than one space.
CONNECT = re.compile(r"^\d+\s+(\d+)\.\d+ connect\(\d+<TCP(?:v6)?:\[.*?\]>, \{sa_family=AF_INET6?, sin6?_port=htons\((\d+)\)")


class Attempts(threading.Thread):
    """The program's connection attempts to the stand-in's ports, by the second of the connect() call
    and the port it went to, read from strace's record as it grows."""

    def __init__(self, ports, record):
        super().__init__(daemon=True)
        self.ports = set(ports)
        self.record = record
        self.events = []  # (second, service port)
        self.lock = threading.Lock()
        self.done = threading.Event()

    @staticmethod
    def command(record):
        """The strace command line the program is started under."""
        return ["strace", "-f", "--seccomp-bpf", "-yy", "-qq", "-ttt", "-e", "trace=connect", "-e", "signal=none",
                "-o", record, "--"]

    def run(self):
        while not os.path.exists(self.record) and not self.done.is_set():
            self.done.wait(0.1)
        with open(self.record, errors="replace") as f:
            partial = ""
            while True:
                chunk = f.read()
                if not chunk:
                    if self.done.is_set():
                        break
                    self.done.wait(0.25)
                    continue
                lines = (partial + chunk).split("\n")
                partial = lines.pop()
                found = []
                for line in lines:
                    m = CONNECT.match(line)
                    if m and int(m.group(2)) in self.ports:
                        found.append((int(m.group(1)), int(m.group(2))))
                with self.lock:
                    self.events.extend(found)

    def between(self, start, end, port=None):
        """(total, busiest second) of the attempts made in [start, end), to `port` or any."""
        per_second = {}
        with self.lock:
            for second, service in self.events:
                if start <= second < end and (port is None or service == port):
                    per_second[second] = per_second.get(second, 0) + 1
        return sum(per_second.values()), max(per_second.values(), default=0)


class Plays:
    """The stand-in's record of the phones it plays (GET /devservice/phone/plays): per instance
    the connections playing it now and when its newest play was answered (ms since the epoch)."""

    def __init__(self, port, ca_file):
        self.port = port
        self.context = ssl.create_default_context(cafile=ca_file)

    def read(self):
        conn = http.client.HTTPSConnection("localhost", self.port, context=self.context, timeout=3)
        try:
            conn.request("GET", "/devservice/phone/plays")
            reply = conn.getresponse()
            if reply.status != 200:
                return None
            found = {}
            for line in reply.read().decode().splitlines():
                parts = line.split()
                if len(parts) == 3:
                    found[parts[0]] = (int(parts[1]), int(parts[2]))
            return found
        except (OSError, http.client.HTTPException):
            return None
        finally:
            conn.close()


class Display:
    def __init__(self, number, folder):
        self.name = f":{number}"
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            raise SystemExit(f"soak: display {self.name} is taken; name another with --display")
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=open(f"{folder}/xvfb.txt", "w"))
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{number}") and time.monotonic() < deadline:
            time.sleep(0.1)
        self.wm = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": self.name},
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)

    def xdotool(self, *args):
        try:
            r = subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.name}, capture_output=True,
                               text=True, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout if r.returncode == 0 else None

    def windows(self):
        """(id, title, width, height) of the program's windows on the screen."""
        found = []
        for wid in (self.xdotool("search", "--onlyvisible", "--class", "^skylet$") or "").split():
            title = (self.xdotool("getwindowname", wid) or "").rstrip("\n")
            geo = re.search(r"Geometry: (\d+)x(\d+)", self.xdotool("getwindowgeometry", wid) or "")
            if geo:
                found.append((wid, title, int(geo.group(1)), int(geo.group(2))))
        return found

    def transient_for(self, wid):
        """The window `wid` is a box of (its WM_TRANSIENT_FOR), or None."""
        try:
            r = subprocess.run(["xprop", "-id", wid, "WM_TRANSIENT_FOR"], env={**os.environ, "DISPLAY": self.name},
                               capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        m = re.search(r"window id # (0x[0-9a-fA-F]+)", r.stdout)
        return int(m.group(1), 16) if m else None

    def wait_window(self, pred, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for w in self.windows():
                if pred(w):
                    return w
            time.sleep(0.2)
        return None

    def capture(self, wid):
        """The window's pixels as (width, height, rows of 0xRRGGBB)."""
        raw = subprocess.run(["xwd", "-id", wid, "-silent"], env={**os.environ, "DISPLAY": self.name},
                             capture_output=True, timeout=20).stdout
        if len(raw) < 100:
            return None
        h = struct.unpack(">25I", raw[:100])
        header, width, height, bpp, bpl, ncolors = h[0], h[4], h[5], h[11], h[12], h[19]
        step, off = bpp // 8, header + ncolors * 12
        rows = []
        for y in range(height):
            line = raw[off + y * bpl: off + (y + 1) * bpl]
            rows.append([line[x * step] | line[x * step + 1] << 8 | line[x * step + 2] << 16 for x in range(width)])
        return width, height, rows

    def click(self, wid, x, y):
        self.xdotool("mousemove", "--window", wid, str(x), str(y), "click", "1")

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()


# Places on the main window (1366 x 800) and its page of tiles, as its skin lays them out.
SEARCH = (927, 100)
NEXT_PAGE, PREVIOUS_PAGE = (866, 748), (730, 748)
TILES = [(544, 290), (948, 290)]  # the first two tiles' pictures: a click opens the phone window
PAGE_BACKGROUND = (1250, 600)  # right of the tiles, the page's own light colour when nothing lies over it
BOX_YES = (280, 147)  # an error box's (340 x 182) 确定, right-aligned 20 px from its edges


def sign_in(display, service):
    login = display.wait_window(lambda w: (w[2], w[3]) == (500, 416), 60)
    if not login:
        raise SystemExit("soak: no sign-in window")
    wid = login[0]
    display.click(wid, 260, 122)
    display.xdotool("type", "--delay", "20", MOBILE)
    display.click(wid, 420, 170)  # 获取验证码
    time.sleep(1.5)
    display.click(wid, 260, 170)
    display.xdotool("type", "--delay", "20", service.sms_code)
    display.xdotool("key", "Return")
    main = display.wait_window(lambda w: (w[2], w[3]) == (1366, 800), 60)
    if not main:
        raise SystemExit("soak: no main window after signing in")
    return main[0]


def close_notice(display, main):
    """The activity notice laid over the page after sign-in: its 关闭, a white 90 x 32 button left
    of the page's centre, found on the screen once the notice's picture is in."""
    time.sleep(5)
    for _ in range(10):
        shot = display.capture(main)
        if not shot:
            return
        width, height, rows = shot
        bx, by = PAGE_BACKGROUND
        if rows[by][bx] == 0xF5F5F5:
            return  # nothing over the page
        x = 627
        run, found = 0, None
        for y in range(150, height - 40):
            white = all(rows[y][x + dx] == 0xFFFFFF for dx in (-40, -35, 35, 40))  # beside its text
            run = run + 1 if white else 0
            if run >= 28:
                found = y
        if found:
            display.click(main, x, found - 14)
        time.sleep(1)


def open_windows(display, main, pads):
    """A click on each of the page's first two tiles opens its phone window: their ids into `pads`.
    A tile whose phone is just starting again may not open one: its click is tried again."""
    for attempt in range(3):
        for x, y in TILES:
            if len(pads) >= len(TILES):
                return
            # A phone window opened before may lie over the tile.
            display.xdotool("windowactivate", main)
            time.sleep(0.3)
            display.click(main, x, y)
            w = display.wait_window(lambda w: (w[2], w[3]) != (1366, 800) and "(" in w[1] and w[0] not in pads,
                                    30 if attempt == 0 else 10)
            if w:
                pads.append(w[0])
        time.sleep(3)


def reopen_windows(display, main, pads):
    """What a user does after the return: 确定 on each phone window's error box, which closes the
    window, then the two windows opened again, so that the next outage begins as the first did."""
    for wid, _, width, height in display.windows():
        owner = display.transient_for(wid)
        if wid not in pads and owner is not None and str(owner) in pads and (width, height) == (340, 182):
            # The boxes lie over one another: each is raised before the click, and gone before the next.
            display.xdotool("windowraise", wid)
            time.sleep(0.3)
            display.click(wid, *BOX_YES)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and any(w[0] == wid for w in display.windows()):
                time.sleep(0.2)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(w[0] in pads for w in display.windows()):
        time.sleep(0.2)
    left = [w[0] for w in display.windows() if w[0] in pads]
    pads[:] = left
    if not left:
        open_windows(display, main, pads)
    log(f"windows reopened: {len(pads)} open" + (f" ({len(left)} not closed)" if left else ""))


def interact(display, main, pads, forward):
    """What a user does every few minutes: the main window's next (or previous) page, then a word
    typed into each phone window."""
    display.click(main, *(NEXT_PAGE if forward else PREVIOUS_PAGE))
    for wid in pads:
        display.xdotool("windowactivate", wid)
        time.sleep(0.5)
        display.xdotool("type", "--delay", "30", "soak")


def instance_of(title):
    """The phone a window shows, from its title "name(instance)"."""
    m = re.search(r"\(([^()]+)\)$", title)
    return m.group(1) if m else None


def window_states(display, pads, found, outage_ms, survivors):
    """Each phone window's state: "playing" (its phone plays a connection made since the outage
    began, or one that lived through it), "box" (an error box over it), "frozen" (neither) or
    "gone" (closed)."""
    shown = display.windows()
    by_id = {w[0]: w for w in shown}
    # A box is a window of its own marked as its owner's (its title is drawn inside it).
    boxes = {display.transient_for(w[0]) for w in shown if w[0] not in pads}
    states = {}
    for wid in pads:
        if wid not in by_id:
            states[wid] = "gone"
            continue
        if int(wid) in boxes:
            states[wid] = "box"
            continue
        live, newest = found.get(instance_of(by_id[wid][1]), (0, 0)) if found else (0, 0)
        states[wid] = "playing" if live > 0 and (newest >= outage_ms or instance_of(by_id[wid][1]) in survivors) \
            else "frozen"
    return states


def watch_return(display, plays, pads, tiles, outage, seconds=60, reopen_on=None):
    """From the service's return until every tile plays again (or `seconds`): when each tile's
    phone played again, and the phone windows' states, into `outage`. With `reopen_on` (the main
    window) the boxes are then answered and the windows opened again."""
    outage_ms, back = outage["wall"] * 1000, outage["back"]
    back_after, survivors, window_log = {}, set(), []
    deadline = back + seconds
    while time.time() < deadline:
        now = time.time()
        found = plays.read()
        if found is not None:
            for inst in set(tiles) | set(outage["pad_instances"]):
                live, newest = found.get(inst, (0, 0))
                if live > 0 and newest < outage_ms and now - back >= 1.0:
                    # Still playing the connection of before the outage, a second after the
                    # return: it lived through it.
                    survivors.add(inst)
                if inst not in tiles or inst in back_after:
                    continue
                if live > 0 and newest >= outage_ms:
                    back_after[inst] = max(newest / 1000 - back, 0.0)
                elif inst in survivors:
                    back_after[inst] = 0.0
        states = window_states(display, pads, found, outage_ms, survivors)
        window_log.append((now - back, states))
        settled = all(v in ("playing", "box") for v in states.values())
        if len(back_after) == len(tiles) and settled and now - back >= 12:
            break
        time.sleep(0.5)
    log(f"return {outage['back'] - outage['wall']:.0f} s after the outage: {len(back_after)}/{len(tiles)} tiles back, "
        f"windows {window_log[-1][1] if window_log else {}} over {[(w[0], w[1], w[2], w[3]) for w in display.windows()]}")
    outage["tiles_back"] = back_after
    outage["tiles_total"] = len(tiles)
    outage["survivors"] = len(survivors)
    at10 = [st for t, st in window_log if t >= 10]
    outage["windows_at_10s"] = at10[0] if at10 else (window_log[-1][1] if window_log else {})
    # When the windows last left a state other than playing or box.
    unsettled = [t for t, st in window_log if any(v not in ("playing", "box") for v in st.values())]
    outage["windows_settled_s"] = (max(unsettled) + 0.5) if unsettled else 0.0
    if unsettled and unsettled[-1] == window_log[-1][0]:
        outage["windows_settled_s"] = None
    if reopen_on:
        reopen_windows(display, reopen_on, pads)


class Program:
    """The program started under a wrapper: its pid is the descendant running skylet, found once it
    is there; signals go to it and the wrapper's end is its end."""

    def __init__(self, wrapper):
        self.wrapper = wrapper
        self.pid = None
        for _ in range(300):
            self.pid = self._find(wrapper.pid)
            if self.pid or wrapper.poll() is not None:
                break
            time.sleep(0.1)
        if not self.pid:
            raise SystemExit("soak: the wrapped program did not start")

    @staticmethod
    def _find(pid):
        try:
            if open(f"/proc/{pid}/comm").read().strip() == "skylet":
                return pid
            children = open(f"/proc/{pid}/task/{pid}/children").read().split()
        except OSError:
            return None
        for child in children:
            found = Program._find(int(child))
            if found:
                return found
        return None

    def poll(self):
        return None if os.path.exists(f"/proc/{self.pid}") and self.wrapper.poll() is None else -1

    @property
    def returncode(self):
        return self.wrapper.returncode

    def send_signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except ProcessLookupError:
            pass

    def kill(self):
        self.send_signal(signal.SIGKILL)
        self.wrapper.kill()


def read_proc(pid):
    """rss MiB, threads, descriptors, cpu seconds."""
    status = open(f"/proc/{pid}/status").read()
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) / 1024
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    stat = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    cpu = (int(stat[11]) + int(stat[12])) / os.sysconf("SC_CLK_TCK")
    return rss, threads, fds, cpu


def close_wait(pid):
    out = subprocess.run(["ss", "-Htanp", "state", "close-wait"], capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if f"pid={pid}," in line)


def folder_bytes(folder):
    total = 0
    for root, _, files in os.walk(folder):
        for f in files:
            if f.endswith(".log") or ".log." in f:
                try:
                    total += os.path.getsize(os.path.join(root, f))
                except OSError:
                    pass
    return total


def slope_per_hour(points):
    """Least-squares slope of (seconds, value) points, per hour."""
    if len(points) < 2:
        return 0.0
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return 0.0 if den == 0 else sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den * 3600


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="the build tree holding app/skylet and tools/devservice")
    ap.add_argument("--phones", type=int, default=100, help="in-house phones listed on the demo account")
    ap.add_argument("--minutes", type=float, default=30, help="length of the run")
    ap.add_argument("--outages", type=int, default=3, help="outages, spread evenly after the warm-up")
    ap.add_argument("--kinds", default="stop,kill", help="outage kinds in turn: stop (SIGSTOP) or kill")
    ap.add_argument("--stop-seconds", type=float, default=20, help="how long a stopped stand-in stays stopped")
    ap.add_argument("--down-seconds", type=float, default=60, help="how long a killed stand-in stays dead")
    ap.add_argument("--warmup", type=float, default=120, help="seconds before the first outage")
    ap.add_argument("--interact", type=float, default=120, help="seconds between paging and typing")
    ap.add_argument("--sample", type=float, default=10, help="seconds between samples")
    ap.add_argument("--display", type=int, default=101, help="the Xvfb display number")
    ap.add_argument("--ports", default="", help="PORT,PHONE_PORT: the stand-in's service and phone ports "
                    "(two free loopback ports unless given)")
    ap.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program (repeatable)")
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder")
    ap.add_argument("--wrap", default="", help="a command line the program is started under, e.g. "
                    "'heaptrack -o /tmp/soak.heaptrack' (the figures are read from the program itself)")
    ap.add_argument("--reopen", action="store_true", help="after each return answer the phone windows' error "
                    "boxes (确定 closes the window) and open two windows again, so every outage starts alike")
    ap.add_argument("--end-kill", action="store_true", help="end the program with SIGKILL instead of SIGTERM, "
                    "so a heap profiler's record ends with what was live then")
    args = ap.parse_args()
    # SIGTERM ends the run as Ctrl+C does: the program, the stand-in and the display are ended.
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))

    skylet = os.path.join(args.build, "app", "skylet")
    devservice = os.path.join(args.build, "tools", "devservice", "devservice")
    for p in (skylet, devservice):
        if not os.access(p, os.X_OK):
            raise SystemExit(f"soak: {p} is not built")
    if os.path.exists(f"/tmp/.X11-unix/X{args.display}"):  # before the stand-in is started
        raise SystemExit(f"soak: display :{args.display} is taken; name another with --display")
    scratch = tempfile.mkdtemp(prefix="skylet-soak-")
    log(f"scratch folder {scratch}")
    make_pki(scratch)
    if args.ports:
        try:
            port, phone_port = (int(p) for p in args.ports.split(","))
        except ValueError:
            raise SystemExit("soak: --ports takes two numbers, PORT,PHONE_PORT")
    else:
        port, phone_port = free_ports(2)
    if not shutil.which("strace"):
        raise SystemExit("soak: strace is needed to count the program's connection attempts")
    service = Service(devservice, scratch, port, phone_port, args.phones)
    service.start()
    attempts = Attempts([port, phone_port], f"{scratch}/connects.txt")
    attempts.start()

    # The program in a folder of its own with config.ini beside it, and a fresh user's folders.
    bindir, home = f"{scratch}/bin", f"{scratch}/home"
    os.makedirs(bindir)
    os.makedirs(f"{home}/run", mode=0o700)
    shutil.copy(skylet, f"{bindir}/skylet")
    base = f"https://localhost:{port}"
    with open(f"{bindir}/config.ini", "w") as ini:
        ini.write(f"[CONFIG]\nSERVER_URL={base}\nWEB_URL={base}\nSTATIC_URL={base}\nCA_FILE={scratch}/ca.pem\n")
    display = Display(args.display, scratch)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display.name, "HOME": home,
           "XDG_DATA_HOME": f"{home}/data", "XDG_CONFIG_HOME": f"{home}/config", "XDG_CACHE_HOME": f"{home}/cache",
           "XDG_RUNTIME_DIR": f"{home}/run", "SDL_AUDIODRIVER": "dummy"}
    for item in args.env:
        name, _, value = item.partition("=")
        env[name] = value
    plays = Plays(port, f"{scratch}/ca.pem")
    wall_launch = time.time()
    launched = subprocess.Popen(Attempts.command(attempts.record) + shlex.split(args.wrap) + [f"{bindir}/skylet"],
                                cwd=home, env=env, stdout=open(f"{scratch}/stdout.txt", "w"),
                                stderr=open(f"{scratch}/stderr.txt", "w"))
    # Under strace (and any wrapper): the program is the descendant running skylet.
    program = Program(launched)
    kinds = [k.strip() for k in args.kinds.split(",") if k.strip()]
    rows, outages = [], []
    try:
        main_window = sign_in(display, service)
        close_notice(display, main_window)
        # 搜索 with an empty text shows every phone; the page's first tiles come up live.
        for _ in range(5):
            display.click(main_window, *SEARCH)
            time.sleep(3)
            if read_proc(program.pid)[1] > 40:
                break
        pads = []
        open_windows(display, main_window, pads)
        log(f"signed in; {len(pads)} phone windows open")

        start = time.monotonic()
        wall0 = time.time()
        end = start + args.minutes * 60
        spacing = (args.minutes * 60 - args.warmup) / max(args.outages, 1)
        plan = [start + args.warmup + i * spacing for i in range(args.outages)]
        next_sample, next_interact, page_forward = start, start + args.interact, True
        phase, phase_until, user = "up", None, None
        cpu_before = read_proc(program.pid)[3]
        t_before = time.monotonic()
        print(f"{'min':>6} {'phase':>7} {'rss_MiB':>8} {'threads':>7} {'fds':>5} {'cl_wait':>7} {'cpu_%':>6} "
              f"{'log_KB':>7} {'conn':>5} {'conn/s_max':>10}", flush=True)
        while time.monotonic() < end:
            now = time.monotonic()
            if program.poll() is not None:
                raise SystemExit(f"soak: the program ended ({program.returncode}); see {scratch}/stderr.txt")
            if phase == "up" and plan and now >= plan[0]:
                plan.pop(0)
                kind = kinds[len(outages) % len(kinds)]
                before = [r for r in rows if r["t"] >= (now - start) - 60 and r["phase"] == "up"]
                # The tiles watched: the phones playing now but those of the phone windows, whose
                # sessions the windows hold under their error boxes.
                found = plays.read() or {}
                pad_instances = [instance_of(w[1]) for w in display.windows() if w[0] in pads]
                tiles = sorted(i for i, (live, _) in found.items() if live > 0 and i not in pad_instances)
                outages.append({"kind": kind, "t": now - start, "wall": time.time(), "tiles": tiles,
                                "pad_instances": pad_instances,
                                "rss_before": statistics.median([r["rss"] for r in before]) if before else None,
                                "threads_before": before[-1]["threads"] if before else None,
                                "fds_before": before[-1]["fds"] if before else None})
                if kind == "stop":
                    service.signal(signal.SIGSTOP)
                    phase, phase_until = "stopped", now + args.stop_seconds
                else:
                    service.kill()
                    phase, phase_until = "down", now + args.down_seconds
                log(f"outage {len(outages)}: {kind} at {(now - start) / 60:.1f} min")
            if phase != "up" and now >= phase_until:
                if phase == "stopped":
                    service.signal(signal.SIGCONT)
                else:
                    service.start()
                outages[-1]["back"] = time.time()
                outages[-1]["back_t"] = now - start
                watcher = threading.Thread(target=watch_return, args=(display, plays, pads, outages[-1]["tiles"],
                                                                      outages[-1], 60,
                                                                      main_window if args.reopen else None),
                                           daemon=True)
                watcher.start()
                outages[-1]["watcher"] = watcher
                phase = "up"
                log(f"service back at {(now - start) / 60:.1f} min")
            if now >= next_interact and not (user and user.is_alive()):
                next_interact += args.interact
                # Beside the sampling: a window that does not take the focus at once must not
                # hold up the samples.
                user = threading.Thread(target=interact, args=(display, main_window, pads, page_forward), daemon=True)
                user.start()
                page_forward = not page_forward
            if now >= next_sample:
                next_sample = max(next_sample + args.sample, now + args.sample / 2)
                rss, threads, fds, cpu = read_proc(program.pid)
                t_now = time.monotonic()
                share = (cpu - cpu_before) / max(t_now - t_before, 1e-6) * 100
                cpu_before, t_before = cpu, t_now
                second = int(time.time())
                total, busiest = attempts.between(second - int(args.sample), second)
                row = {"t": now - start, "phase": phase, "rss": rss, "threads": threads, "fds": fds,
                       "close_wait": close_wait(program.pid), "cpu": share, "log": folder_bytes(home) / 1024,
                       "conn": total, "burst": busiest}
                rows.append(row)
                print(f"{row['t'] / 60:6.1f} {phase:>7} {rss:8.1f} {threads:7d} {fds:5d} {row['close_wait']:7d} "
                      f"{share:6.1f} {row['log']:7.1f} {total:5d} {busiest:10d}", flush=True)
            time.sleep(0.2)
        time.sleep(1)
        for o in outages:
            if "watcher" in o:
                o["watcher"].join(70)
    finally:
        program.send_signal(signal.SIGKILL if args.end_kill else signal.SIGTERM)
        try:
            launched.wait(30 if not args.wrap else 600)  # a profiler writes its record out after the end
        except subprocess.TimeoutExpired:
            program.kill()
            launched.wait()
        attempts.done.set()
        attempts.join(30)
        service.stop()
        display.close()

    # Each outage: the program's figures over its last minute before the outage against the minute
    # before the next one (or the end), so each step is read once the program has settled again.
    # The connections of the minute after the return, to the service (http) and to the phones
    # (phone), tell what one start costs: each start opens one phone connection. The busiest second
    # of the outage itself counts the attempts the stand-in refused (killed) or left unanswered
    # (stopped), its first second included.
    print()
    print(f"{'outage':>6} {'kind':>5} {'at_min':>6} {'rss_before':>10} {'rss_after':>9} {'step_MiB':>8} "
          f"{'threads':>9} {'fds':>9} {'conn/s_max_down':>15} {'conn/s_max_after':>16} {'http/phone_1min':>15} "
          f"{'log_KB':>7}")
    for i, o in enumerate(outages):
        if "back_t" not in o:
            continue
        until = outages[i + 1]["t"] if i + 1 < len(outages) else rows[-1]["t"] + 1
        after = [r for r in rows if until - 60 <= r["t"] < until and r["t"] > o["back_t"] and r["phase"] == "up"]
        rss_after = statistics.median([r["rss"] for r in after]) if after else float("nan")
        _, down = attempts.between(int(o["wall"]), int(o["back"]))
        _, burst = attempts.between(int(o["back"]), int(o["back"]) + int(until - o["back_t"]))
        http_n, _ = attempts.between(int(o["back"]), int(o["back"]) + 60, port)
        phone_n, _ = attempts.between(int(o["back"]), int(o["back"]) + 60, phone_port)
        log_during = [r["log"] for r in rows if o["t"] - args.sample <= r["t"] < until]
        print(f"{i + 1:6d} {o['kind']:>5} {o['t'] / 60:6.1f} {o['rss_before'] or float('nan'):10.1f} "
              f"{rss_after:9.1f} {rss_after - (o['rss_before'] or float('nan')):8.1f} "
              f"{o['threads_before']}->{after[-1]['threads'] if after else '?':<4} "
              f"{o['fds_before']}->{after[-1]['fds'] if after else '?':<4} {down:15d} {burst:16d} "
              f"{f'{http_n}/{phone_n}':>15} "
              f"{(log_during[-1] - log_during[0]) if len(log_during) > 1 else 0:7.1f}")
    # Each return: how long until every tile's phone played again, and the phone windows' state.
    print()
    print(f"{'outage':>6} {'tiles_back':>10} {'p50_s':>6} {'max_s':>6} {'lived':>5} {'windows_at_10s':>20} "
          f"{'windows_settled_s':>17}")
    for i, o in enumerate(outages):
        if "tiles_back" not in o:
            continue
        delays = sorted(o["tiles_back"].values())
        p50 = statistics.median(delays) if delays else float("nan")
        worst_tile = delays[-1] if delays else float("nan")
        states = ",".join(o["windows_at_10s"].get(w, "?") for w in sorted(o["windows_at_10s"]))
        settled_s = o["windows_settled_s"]
        back_of = f"{len(delays)}/{o['tiles_total']}"
        print(f"{i + 1:6d} {back_of:>10} "
              f"{p50:6.1f} {worst_tile:6.1f} {o['survivors']:5d} {states or '-':>20} "
              f"{'never' if settled_s is None else f'{settled_s:.1f}':>17}")
    up = [r for r in rows if r["phase"] == "up"]
    print()
    settled = [r for r in rows if r["t"] >= args.warmup - 60] or rows  # the start's climb left out
    print("drift per hour (least squares over the samples from a minute before the first outage): " + ", ".join(
        f"{name} {slope_per_hour([(r['t'], r[key]) for r in settled]):+.1f}"
        for name, key in (("rss MiB", "rss"), ("threads", "threads"), ("fds", "fds"), ("log KB", "log"))))
    _, worst = attempts.between(int(wall0), int(time.time()) + 1)
    first_outage = int(outages[0]["wall"]) if outages else int(time.time()) + 1
    _, at_sign_in = attempts.between(int(wall_launch), first_outage)
    print(f"busiest second: {worst} connection attempts after sign-in, {at_sign_in} from the launch to the first "
          f"outage; samples {len(rows)} ({len(up)} with the service up); "
          f"close-wait max {max((r['close_wait'] for r in rows), default=0)}")
    if not args.keep:
        shutil.rmtree(scratch, ignore_errors=True)
    else:
        log(f"kept {scratch}")


if __name__ == "__main__":
    main()
