#!/usr/bin/env python3
# Measures one program on the X display, as a user meets it: the time from starting it to its
# window ready to paint; the processor time it takes and the screen updates it makes while it
# sits idle on screen and while its window is unmapped; the time from a synthetic drag to the
# frame that shows it and from an undo to the frame that shows it; and its resident memory at
# rest and after 200 strokes. bench/peers.sh runs it for Pelorin, the bare GL window and the
# desktop painters that are installed; it is not part of the test suite.
#
# It paints as a painter would: the program's drawing tool is chosen through its own interface
# (PEERS_TOOL), the strokes go onto its canvas (the largest white area of its window, a new image
# being white), and a first stroke must change the canvas and an undo take it back before any
# figure of painting is taken. A figure that cannot be taken is printed "not measured" with the
# reason. Every program it starts runs in a process group of its own, which is killed on every
# way out (a figure taken, a failure, an interrupt).
#
# X is reached through ctypes (libX11, libXtst, libXdamage): XTEST moves the pointer and presses
# keys, XGetImage reads the window (is it at rest?) and a few pixels as fast as the server
# answers, and the DAMAGE extension counts the updates of the program's windows (a buffer swap
# of a GL window is one).
#
#   peers.py NAME READY_KIND -- COMMAND...
#     READY_KIND  "line:TEXT"   ready when the program prints a line holding TEXT (then it quits)
#                 "window"      ready when its largest window is mapped and its pixels rest for 2 s
#                               (the figure is the time of the last change)
# Environment: PEERS_RUNS (5 starts), PEERS_SAMPLES (20 drags and undos), PEERS_STROKES (200),
# PEERS_IDLE_SECONDS (20), PEERS_MODE ("start", "session" or "idle": a session without painting,
# for a program that cannot paint), PEERS_WINDOW ("screen": the window is made as large as the
# screen once it is ready, as a painter would make it; unset: as the program opens it),
# PEERS_TOOL (how the drawing tool is chosen, once the window is ready: "key:NAME" presses the
# key with the window focused, "click:X,Y" clicks that point of the window; unset: the tool the
# program starts with), PEERS_SHOTS (a folder: the canvas after the strokes is kept there as
# NAME-painted.png).
# Prints one line of figures per call: "NAME start_s=..." or "NAME idle_cpu_s=... ...".
import ctypes
import ctypes.util
import os
import re
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time
import zlib

X11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
XTST = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
XDAMAGE = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XDefaultRootWindow.restype = ctypes.c_ulong
X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X11.XGetImage.restype = ctypes.c_void_p
X11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
X11.XDestroyImage.argtypes = [ctypes.c_void_p]
X11.XFlush.argtypes = [ctypes.c_void_p]
X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XPending.argtypes = [ctypes.c_void_p]
X11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XKeysymToKeycode.restype = ctypes.c_ubyte
X11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X11.XStringToKeysym.restype = ctypes.c_ulong
X11.XStringToKeysym.argtypes = [ctypes.c_char_p]
X11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
X11.XFree.argtypes = [ctypes.c_void_p]
XTST.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
XDAMAGE.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
XDAMAGE.XDamageCreate.restype = ctypes.c_ulong
XDAMAGE.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
XDAMAGE.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
XDAMAGE.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]


class XImage(ctypes.Structure):
    # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
SAMPLE = 7  # side of the square read at the drag's end
DAMAGE_REPORT_NON_EMPTY = 3
XEVENT_BYTES = 192


class Screen:
    def __init__(self):
        self.display = X11.XOpenDisplay(None)
        if not self.display:
            sys.exit("peers.py: no X display")
        self.root = X11.XDefaultRootWindow(self.display)
        self.width = X11.XDisplayWidth(self.display, 0)
        self.height = X11.XDisplayHeight(self.display, 0)

    def pixels(self, x, y, w, h):
        """The raw pixels of the rectangle (its part on the screen), as bytes."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            return b""
        image = X11.XGetImage(self.display, self.root, x0, y0, x1 - x0, y1 - y0, ALL_PLANES, Z_PIXMAP)
        if not image:
            return b""
        header = ctypes.cast(image, ctypes.POINTER(XImage)).contents
        data = ctypes.string_at(header.data, header.bytes_per_line * header.height)
        X11.XDestroyImage(image)
        return data

    def save_png(self, path, frame):
        """Writes the frame's pixels (32-bit BGRX, as Xvfb keeps them) to a PNG file."""
        x, y, w, h = frame
        data = self.pixels(x, y, w, h)
        stride = len(data) // h
        rows = []
        for r in range(h):
            line = data[r * stride:r * stride + w * 4]
            rgb = bytearray(w * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(b"\x00" + bytes(rgb))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))

    def move(self, x, y):
        XTST.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        X11.XFlush(self.display)

    def button(self, down):
        XTST.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        X11.XFlush(self.display)

    def key_chord(self, *names):
        """Presses the keys in order and releases them in reverse."""
        codes = [X11.XKeysymToKeycode(self.display, X11.XStringToKeysym(n.encode())) for n in names]
        for c in codes:
            XTST.XTestFakeKeyEvent(self.display, c, 1, 0)
        for c in reversed(codes):
            XTST.XTestFakeKeyEvent(self.display, c, 0, 0)
        X11.XFlush(self.display)

    def drag(self, points, pause=0.008):
        self.move(*points[0])
        time.sleep(pause)
        self.button(True)
        for p in points[1:]:
            time.sleep(pause)
            self.move(*p)
        time.sleep(pause)
        self.button(False)

    def window_tree(self, window):
        """The window and every window below it."""
        found = [window]
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if X11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
            kids = [children[i] for i in range(count.value)]
            if children:
                X11.XFree(children)
            for kid in kids:
                found += self.window_tree(kid)
        return found

    def count_updates(self, windows, seconds):
        """Screen updates of the windows (and their children) during the seconds: one for each
        burst of damage that the server reports after the previous one was taken in."""
        base, error = ctypes.c_int(), ctypes.c_int()
        if not XDAMAGE.XDamageQueryExtension(self.display, ctypes.byref(base), ctypes.byref(error)):
            return None
        damages = []
        for top in windows:
            for w in self.window_tree(top):
                damages.append(XDAMAGE.XDamageCreate(self.display, w, DAMAGE_REPORT_NON_EMPTY))
        X11.XSync(self.display, 0)
        event = ctypes.create_string_buffer(XEVENT_BYTES)

        def drain():
            n = 0
            while X11.XPending(self.display):
                X11.XNextEvent(self.display, event)
                if ctypes.c_int.from_buffer(event).value == base.value:  # XDamageNotify
                    n += 1
            return n

        # what was pending before the window of time does not count
        for d in damages:
            XDAMAGE.XDamageSubtract(self.display, d, 0, 0)
        X11.XSync(self.display, 0)
        drain()
        updates = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.002)
            n = drain()
            if n:
                updates += 1
                for d in damages:
                    XDAMAGE.XDamageSubtract(self.display, d, 0, 0)
                X11.XFlush(self.display)
        for d in damages:
            XDAMAGE.XDamageDestroy(self.display, d)
        X11.XSync(self.display, 0)
        drain()
        return updates


class NotMeasured(Exception):
    """A figure that cannot be taken, with the reason."""


class Programs:
    """The programs this run started, each in a process group of its own, so that it and
    whatever it started can be killed together; end() kills every one still there."""

    def __init__(self):
        self.started = []

    def start(self, command, env, stdout=subprocess.DEVNULL):
        try:
            proc = subprocess.Popen(command, stdout=stdout, stderr=subprocess.DEVNULL, env=env,
                                    start_new_session=True, text=stdout is not subprocess.DEVNULL)
        except OSError as error:
            raise NotMeasured(f"{command[0]} cannot be started: {error.strerror}")
        self.started.append(proc)
        return proc

    @staticmethod
    def kill_group(proc):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    @staticmethod
    def kill(proc):
        Programs.kill_group(proc)
        proc.wait()
        if proc.stdout is not None:
            proc.stdout.close()

    def stop(self, proc):
        self.kill(proc)
        self.started.remove(proc)

    def end(self):
        while self.started:
            self.kill(self.started.pop())


def process_tree(pid):
    pids = [pid]
    try:
        children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
        for c in children:
            pids += process_tree(int(c))
    except OSError:
        pass
    return pids


def rss_kb(pid):
    """Resident memory of the process and its children, in KiB."""
    total = 0
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def cpu_seconds(pid):
    """User and system time of the process and its children so far, in seconds."""
    ticks = 0
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def windows_of(pid, only_visible=True):
    args = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else []) + ["--pid", str(pid)]
    out = subprocess.run(args, capture_output=True, text=True).stdout.split()
    found = []
    for wid in out:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                               text=True).stdout
        g = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        found.append((int(g.get("WIDTH", 0)) * int(g.get("HEIGHT", 0)), int(g.get("X", 0)), int(g.get("Y", 0)),
                      int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0)), int(wid)))
    found.sort(reverse=True)
    return [f[1:] for f in found if f[3] > 100 and f[4] > 100]


def wait_until(condition, timeout, poll=0.02):
    """The condition's first true value, or None when it stays false for timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(poll)


def start_to_line(programs, command, marker, env, timeout=120):
    t0 = time.monotonic()
    proc = programs.start(command, env, stdout=subprocess.PIPE)
    # a program that hangs without the line is killed, which ends its output
    watchdog = threading.Timer(timeout, Programs.kill_group, (proc,))
    watchdog.start()
    seconds = None
    for line in proc.stdout:
        if marker in line:
            seconds = time.monotonic() - t0
            break
    watchdog.cancel()
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        pass
    programs.stop(proc)
    return seconds


def wait_for_rest(screen, frame, timeout=120, quiet=2.0):
    """The time (monotonic) of the frame's last change before its pixels stayed the same for
    `quiet` seconds."""
    x, y, w, h = frame
    last, last_change, end = screen.pixels(x, y, w, h), time.monotonic(), time.monotonic() + timeout
    while time.monotonic() < end:
        time.sleep(0.1)
        now = screen.pixels(x, y, w, h)
        if now != last:
            last, last_change = now, time.monotonic()
        elif time.monotonic() - last_change >= quiet:
            break
    return last_change


def start_to_rest(screen, programs, command, env):
    """Starts the program; seconds until its window is mapped and its pixels rest for 2 s (the
    time of the last change), with the window's frame and id. The window is the program's
    largest: a smaller one (a tool window) that comes first gives way to it."""
    t0 = time.monotonic()
    proc = programs.start(command, env)
    found = wait_until(lambda: windows_of(proc.pid) or proc.poll() is not None, 120, 0.05)
    if not found or found is True:
        raise NotMeasured("no window" if proc.poll() is None else f"it ended with status {proc.returncode}")
    window = found[0]
    rested = wait_for_rest(screen, window[:4])
    for _ in range(5):
        now = windows_of(proc.pid)
        if not now or now[0] == window:
            break
        window = now[0]
        rested = wait_for_rest(screen, window[:4])
    return proc, rested - t0, window[:4], window[4]


def fill_screen(screen, wid):
    """Makes the window as large as the screen, at its top left; its new frame once it rests."""
    subprocess.run(["xdotool", "windowmove", "--sync", str(wid), "0", "0"], capture_output=True)
    subprocess.run(["xdotool", "windowsize", "--sync", str(wid), str(screen.width), str(screen.height)],
                   capture_output=True)
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(wid)], capture_output=True,
                           text=True).stdout
    g = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    frame = (int(g.get("X", 0)), int(g.get("Y", 0)), int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0)))
    wait_for_rest(screen, frame, timeout=30, quiet=1.0)
    return frame


CANVAS_CELL = 8  # side of the cells the canvas is looked for in
MIN_CANVAS = (320, 240)  # the smallest canvas the strokes below fit on


def find_canvas(screen, frame):
    """The bounding box of the largest area of white cells in the window: the new image, which
    is white (the colour swatches and text fields that are white too are far smaller). Raises
    NotMeasured when there is none big enough to paint on."""
    x, y = max(0, frame[0]), max(0, frame[1])
    w, h = min(screen.width, frame[0] + frame[2]) - x, min(screen.height, frame[1] + frame[3]) - y
    data = screen.pixels(x, y, w, h)
    if w <= 0 or h <= 0 or not data:
        raise NotMeasured("its window is not on the screen")
    stride = len(data) // h
    cols, rows = w // CANVAS_CELL, h // CANVAS_CELL

    def white(cx, cy):
        for dy in (0, CANVAS_CELL - 1):
            row = (cy * CANVAS_CELL + dy) * stride
            for dx in (0, CANVAS_CELL - 1):
                i = row + (cx * CANVAS_CELL + dx) * 4
                if data[i:i + 3] != b"\xff\xff\xff":
                    return False
        return True

    cells = [[white(cx, cy) for cx in range(cols)] for cy in range(rows)]
    seen = [[False] * cols for _ in range(rows)]
    best, best_size = None, 0
    for cy in range(rows):
        for cx in range(cols):
            if not cells[cy][cx] or seen[cy][cx]:
                continue
            seen[cy][cx] = True
            todo, size = [(cx, cy)], 0
            x0, y0, x1, y1 = cx, cy, cx, cy
            while todo:
                ax, ay = todo.pop()
                size += 1
                x0, y0, x1, y1 = min(x0, ax), min(y0, ay), max(x1, ax), max(y1, ay)
                for nx, ny in ((ax + 1, ay), (ax - 1, ay), (ax, ay + 1), (ax, ay - 1)):
                    if 0 <= nx < cols and 0 <= ny < rows and cells[ny][nx] and not seen[ny][nx]:
                        seen[ny][nx] = True
                        todo.append((nx, ny))
            if size > best_size:
                best, best_size = (x0, y0, x1, y1), size
    if best is None:
        raise NotMeasured("no white canvas in its window")
    x0, y0, x1, y1 = best
    canvas = (x + x0 * CANVAS_CELL, y + y0 * CANVAS_CELL, (x1 - x0 + 1) * CANVAS_CELL, (y1 - y0 + 1) * CANVAS_CELL)
    if canvas[2] < MIN_CANVAS[0] or canvas[3] < MIN_CANVAS[1]:
        raise NotMeasured(f"its canvas ({canvas[2]} x {canvas[3]}) is too small to paint on")
    return canvas


def focus(wid):
    subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], capture_output=True)
    time.sleep(0.1)


def choose_tool(screen, frame, wid, how):
    """Chooses the drawing tool as PEERS_TOOL says: "key:NAME" or "click:X,Y" (a point of the
    window)."""
    kind, _, what = how.partition(":")
    if kind == "key":
        focus(wid)
        screen.key_chord(what)
    else:
        px, py = (int(v) for v in what.split(","))
        screen.move(frame[0] + px, frame[1] + py)
        time.sleep(0.05)
        screen.button(True)
        time.sleep(0.05)
        screen.button(False)
    time.sleep(0.5)


def check_painting(screen, canvas, wid):
    """A stroke across the canvas must change it and an undo (Ctrl+Z) take it back; raises
    NotMeasured when either does not happen."""
    x, y, w, h = canvas
    area = (x + w // 4, y + h // 4, w // 2, h // 2)
    before = screen.pixels(*area)
    points = [(area[0] + area[2] * k // 10, area[1] + area[3] // 2 + (k % 2) * 6) for k in range(1, 10)]
    screen.drag(points, pause=0.01)
    if not wait_until(lambda: screen.pixels(*area) != before, 5):
        raise NotMeasured("a stroke left its canvas unchanged (the drawing tool was not chosen)")
    focus(wid)
    screen.key_chord("Control_L", "z")
    if not wait_until(lambda: screen.pixels(*area) == before, 5):
        raise NotMeasured("an undo (Ctrl+Z) left the first stroke on its canvas (is the drawing tool chosen?)")


def idle_figures(screen, proc, wid, seconds):
    """Processor seconds and screen updates over `seconds` of rest on screen, then the processor
    seconds over the same time with the window unmapped (it is mapped again after)."""
    c0 = cpu_seconds(proc.pid)
    updates = screen.count_updates([wid], seconds)
    on_screen = cpu_seconds(proc.pid) - c0
    subprocess.run(["xdotool", "windowunmap", "--sync", str(wid)], capture_output=True)
    time.sleep(1.0)  # the program takes in that it is hidden
    c0 = cpu_seconds(proc.pid)
    time.sleep(seconds)
    unmapped = cpu_seconds(proc.pid) - c0
    subprocess.run(["xdotool", "windowmap", "--sync", str(wid)], capture_output=True)
    return on_screen, updates, unmapped


def stroke_line(canvas, row, column, length=120, step=10):
    """A horizontal stroke ending at the fractions (column, row) of the canvas."""
    x, y, w, h = canvas
    yy = y + int(h * row)
    end_x = x + int(w * column)
    return [(end_x - length + step * i, yy) for i in range(length // step + 1)]


def changed_within(screen, at, before, timeout):
    """Seconds until the square at `at` differs from `before`, or None."""
    t0 = time.monotonic()
    shown = wait_until(lambda: screen.pixels(at[0] - SAMPLE // 2, at[1] - SAMPLE // 2, SAMPLE, SAMPLE) != before,
                       timeout, 0)
    return time.monotonic() - t0 if shown else None


def input_to_screen(screen, canvas, row, column):
    """Seconds from a drag's last motion (a jump of 40 pixels, beyond the reach of the ink
    before it) to the first read of the screen that shows the stroke there."""
    points = stroke_line(canvas, row, column)
    end = (points[-1][0] + 40, points[-1][1])
    screen.move(*points[0])
    time.sleep(0.05)
    screen.button(True)
    for p in points[1:]:
        time.sleep(0.01)
        screen.move(*p)
    time.sleep(0.1)
    before = screen.pixels(end[0] - SAMPLE // 2, end[1] - SAMPLE // 2, SAMPLE, SAMPLE)
    screen.move(*end)
    seconds = changed_within(screen, end, before, 5)
    screen.button(False)
    return seconds


def undo_to_screen(screen, canvas, row, column, wid):
    """Seconds from an undo (Ctrl+Z, the window focused) of a finished stroke to the first read
    of the screen that no longer shows it."""
    points = stroke_line(canvas, row, column)
    middle = points[len(points) // 2]
    screen.drag(points, pause=0.01)
    time.sleep(1.0)
    painted = screen.pixels(middle[0] - SAMPLE // 2, middle[1] - SAMPLE // 2, SAMPLE, SAMPLE)
    focus(wid)
    t0 = time.monotonic()
    screen.key_chord("Control_L", "z")
    shown = wait_until(
        lambda: screen.pixels(middle[0] - SAMPLE // 2, middle[1] - SAMPLE // 2, SAMPLE, SAMPLE) != painted, 5, 0)
    return time.monotonic() - t0 if shown else None


def figure(values):
    """Median and 95th percentile in milliseconds, and how many samples; not measured when no
    sample showed."""
    taken = sorted(v for v in values if v is not None)
    if not taken:
        return f"not-measured(none of {len(values)} samples reached the screen)"
    p95 = taken[min(len(taken) - 1, int(round(0.95 * (len(taken) - 1))))]
    return f"{statistics.median(taken) * 1000:.1f}/{p95 * 1000:.1f}ms(n={len(taken)})"


def not_measured(reason):
    return "not-measured(" + reason.replace(" ", "_") + ")"


def measure_start(screen, programs, name, ready, command, env, runs):
    times = []
    failures = []
    for _ in range(runs):
        try:
            if ready.startswith("line:"):
                t = start_to_line(programs, command, ready[5:], env)
            else:
                proc, t, _, _ = start_to_rest(screen, programs, command, env)
                programs.stop(proc)
        except NotMeasured as reason:
            failures.append(str(reason))
            programs.end()
            continue
        if t is not None:
            times.append(t)
    if not times:
        reason = failures[0] if failures else "it never became ready"
        print(f"{name} start_s={not_measured(reason)}", flush=True)
        return
    print(f"{name} start_s={statistics.median(times):.3f} (median of {len(times)}: "
          + ", ".join(f"{t:.3f}" for t in times) + ")", flush=True)


def measure_session(screen, programs, name, command, env, mode):
    samples = int(os.environ.get("PEERS_SAMPLES", "20"))
    strokes = int(os.environ.get("PEERS_STROKES", "200"))
    idle_seconds = float(os.environ.get("PEERS_IDLE_SECONDS", "20"))
    try:
        proc, _, frame, wid = start_to_rest(screen, programs, command, env)
    except NotMeasured as reason:
        print(f"{name} session: {not_measured(str(reason))}", flush=True)
        return
    # the tool is chosen in the window as it opens, where its buttons are where they were found
    tool = os.environ.get("PEERS_TOOL", "")
    if tool:
        choose_tool(screen, frame, wid, tool)
        wait_for_rest(screen, frame, timeout=30, quiet=1.0)
    if os.environ.get("PEERS_WINDOW") == "screen":
        frame = fill_screen(screen, wid)
    time.sleep(2)
    rest = rss_kb(proc.pid)
    on_screen, updates, unmapped = idle_figures(screen, proc, wid, idle_seconds)
    wait_for_rest(screen, frame, timeout=30, quiet=1.0)
    line = (f"{name} idle_{idle_seconds:g}s: cpu_on_screen_s={on_screen:.2f} screen_updates={updates} "
            f"cpu_unmapped_s={unmapped:.2f} rss_rest_mb={rest / 1024:.1f}")
    if mode == "idle":
        print(line, flush=True)
        return
    try:
        canvas = find_canvas(screen, frame)
        check_painting(screen, canvas, wid)
    except NotMeasured as reason:
        painting = not_measured(str(reason))
        print(line + f" input_to_screen={painting} undo_to_screen={painting} rss_after_{strokes}_strokes_mb={painting}",
              flush=True)
        return
    latencies = []
    undos = []
    for i in range(samples):
        # ten rows, and each round of ten in a column of its own: a stroke of one colour over
        # another shows nothing new
        row = 0.25 + 0.5 * (i % 10) / 10
        column = 0.45 + 0.2 * (i // 10 % 2)
        latencies.append(input_to_screen(screen, canvas, row, column))
        time.sleep(0.3)
        undos.append(undo_to_screen(screen, canvas, row + 0.025, column, wid))
        time.sleep(0.3)
    x, y, w, h = canvas
    for i in range(strokes):
        yy = y + int(h * (0.25 + 0.5 * (i % 50) / 50))
        xx = x + int(w * (0.2 + 0.3 * (i // 50) / 4))
        screen.drag([(xx + 20 * k, yy + (k % 3) * 4) for k in range(10)], pause=0.004)
    time.sleep(3)
    painted = rss_kb(proc.pid)
    if os.environ.get("PEERS_SHOTS"):
        screen.save_png(os.path.join(os.environ["PEERS_SHOTS"], f"{name}-painted.png"), canvas)
    print(line + f" input_to_screen={figure(latencies)} undo_to_screen={figure(undos)} "
          f"rss_after_{strokes}_strokes_mb={painted / 1024:.1f}", flush=True)


def end_on_signal(number, _frame):
    raise SystemExit(128 + number)


def main():
    if "--" not in sys.argv or len(sys.argv) < 4:
        sys.exit("usage: peers.py NAME READY_KIND -- COMMAND...")
    name, ready = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    mode = os.environ.get("PEERS_MODE", "session")
    tool = os.environ.get("PEERS_TOOL", "")
    if tool and not re.fullmatch(r"key:\w+|click:\d+,\d+", tool):
        sys.exit(f"peers.py: PEERS_TOOL {tool!r} is neither key:NAME nor click:X,Y")
    env = dict(os.environ)
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, end_on_signal)
    screen = Screen()
    programs = Programs()
    try:
        if mode == "start":
            measure_start(screen, programs, name, ready, command, env, int(os.environ.get("PEERS_RUNS", "5")))
        else:
            measure_session(screen, programs, name, command, env, mode)
    finally:
        programs.end()


if __name__ == "__main__":
    main()
