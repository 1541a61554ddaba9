#!/usr/bin/env python3
# Measures one program on the X display, as a user meets it: the time from starting it to its
# window ready to paint; the processor time it takes and the screen updates it makes while it
# sits idle on screen and while its window is unmapped; the time from a synthetic drag to the
# frame that shows it and from an undo to the frame that shows it; and its resident memory at
# rest and after 200 strokes. bench/peers.sh runs it for Pelorin, the bare GL window and the
# desktop painters that are installed; it is not part of the test suite.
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
# for a program that cannot paint).
# Prints one line of figures per call: "NAME start_s=..." or "NAME idle_cpu_s=... ...".
import ctypes
import ctypes.util
import os
import signal
import statistics
import subprocess
import sys
import time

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
        """The raw pixels of the rectangle, as bytes."""
        image = X11.XGetImage(self.display, self.root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        header = ctypes.cast(image, ctypes.POINTER(XImage)).contents
        data = ctypes.string_at(header.data, header.bytes_per_line * header.height)
        X11.XDestroyImage(image)
        return data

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
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(poll)
    return False


def start_to_line(command, marker, env):
    t0 = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    seconds = None
    for line in proc.stdout:
        if marker in line:
            seconds = time.monotonic() - t0
            break
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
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


def start_to_rest(screen, command, env):
    """Starts the program; seconds until its window is mapped and its pixels rest for 2 s (the
    time of the last change), with the window's frame and id."""
    t0 = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    if not wait_until(lambda: windows_of(proc.pid), 120, 0.05):
        proc.kill()
        sys.exit("peers.py: no window")
    x, y, w, h, wid = windows_of(proc.pid)[0]
    rested = wait_for_rest(screen, (x, y, w, h))
    return proc, rested - t0, (x, y, w, h), wid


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


def stroke_line(frame, row, length=120, step=10):
    x, y, w, h = frame
    yy = y + int(h * row)
    end_x = x + int(w * 0.45)
    return [(end_x - length + step * i, yy) for i in range(length // step + 1)]


def changed_within(screen, at, before, timeout):
    """Seconds until the square at `at` differs from `before`, or None."""
    t0 = time.monotonic()
    shown = wait_until(lambda: screen.pixels(at[0] - SAMPLE // 2, at[1] - SAMPLE // 2, SAMPLE, SAMPLE) != before,
                       timeout, 0)
    return time.monotonic() - t0 if shown else None


def input_to_screen(screen, frame, row):
    """Seconds from a drag's last motion (a jump of 40 pixels, beyond the reach of the ink
    before it) to the first read of the screen that shows the stroke there."""
    points = stroke_line(frame, row)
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


def undo_to_screen(screen, frame, row, wid):
    """Seconds from an undo (Ctrl+Z, the window focused) of a finished stroke to the first read
    of the screen that no longer shows it."""
    points = stroke_line(frame, row)
    middle = points[len(points) // 2]
    screen.drag(points, pause=0.01)
    time.sleep(1.0)
    painted = screen.pixels(middle[0] - SAMPLE // 2, middle[1] - SAMPLE // 2, SAMPLE, SAMPLE)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], capture_output=True)
    time.sleep(0.1)
    t0 = time.monotonic()
    screen.key_chord("Control_L", "z")
    shown = wait_until(
        lambda: screen.pixels(middle[0] - SAMPLE // 2, middle[1] - SAMPLE // 2, SAMPLE, SAMPLE) != painted, 5, 0)
    return time.monotonic() - t0 if shown else None


def figure(values):
    """Median and 95th percentile in milliseconds, and how many samples."""
    values = sorted(v for v in values if v is not None)
    if not values:
        return "none"
    p95 = values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]
    return f"{statistics.median(values) * 1000:.1f}/{p95 * 1000:.1f}ms(n={len(values)})"


def main():
    if "--" not in sys.argv or len(sys.argv) < 4:
        sys.exit(__doc__ if __doc__ else "usage: peers.py NAME READY_KIND -- COMMAND...")
    name, ready = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    runs = int(os.environ.get("PEERS_RUNS", "5"))
    samples = int(os.environ.get("PEERS_SAMPLES", "20"))
    strokes = int(os.environ.get("PEERS_STROKES", "200"))
    idle_seconds = float(os.environ.get("PEERS_IDLE_SECONDS", "20"))
    mode = os.environ.get("PEERS_MODE", "session")
    env = dict(os.environ)
    screen = Screen()

    if mode == "start":
        times = []
        for _ in range(runs):
            if ready.startswith("line:"):
                t = start_to_line(command, ready[5:], env)
            else:
                proc, t, _, _ = start_to_rest(screen, command, env)
                proc.send_signal(signal.SIGKILL)
                proc.wait()
            if t is not None:
                times.append(t)
        if not times:
            sys.exit(f"peers.py: {name} never became ready")
        print(f"{name} start_s={statistics.median(times):.3f} (median of {len(times)}: "
              + ", ".join(f"{t:.3f}" for t in times) + ")", flush=True)
        return

    proc, _, frame, wid = start_to_rest(screen, command, env)
    time.sleep(2)
    rest = rss_kb(proc.pid)
    on_screen, updates, unmapped = idle_figures(screen, proc, wid, idle_seconds)
    wait_for_rest(screen, frame, timeout=30, quiet=1.0)
    line = (f"{name} idle_{idle_seconds:g}s: cpu_on_screen_s={on_screen:.2f} screen_updates={updates} "
            f"cpu_unmapped_s={unmapped:.2f}")
    if mode == "idle":
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        print(line + f" rss_rest_mb={rest / 1024:.1f}", flush=True)
        return

    latencies = []
    undos = []
    for i in range(samples):
        row = 0.25 + 0.5 * (i % 10) / 10
        latencies.append(input_to_screen(screen, frame, row))
        time.sleep(0.3)
        undos.append(undo_to_screen(screen, frame, row + 0.025, wid))
        time.sleep(0.3)
    x, y, w, h = frame
    for i in range(strokes):
        yy = y + int(h * (0.25 + 0.5 * (i % 50) / 50))
        xx = x + int(w * (0.2 + 0.3 * (i // 50) / 4))
        screen.drag([(xx + 20 * k, yy + (k % 3) * 4) for k in range(10)], pause=0.004)
    time.sleep(3)
    painted = rss_kb(proc.pid)
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    print(line + f" input_to_screen={figure(latencies)} undo_to_screen={figure(undos)} "
          f"rss_rest_mb={rest / 1024:.1f} rss_after_{strokes}_strokes_mb={painted / 1024:.1f}", flush=True)


if __name__ == "__main__":
    main()
