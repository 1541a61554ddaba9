#!/usr/bin/env python3
# Measures one painting program on the X display, as a user meets it: the time from starting it
# to its window ready to paint, its resident memory at rest and after 200 strokes, and the time
# from a synthetic drag to the frame that shows it. bench/peers.sh runs it for Pelorin and for
# the desktop painters that are installed; it is not part of the test suite.
#
# X is reached through ctypes (libX11, libXtst): XTEST moves the pointer, XGetImage reads the
# window (is it at rest?) and a few pixels at the drag's end as fast as the server answers.
#
#   peers.py NAME READY_KIND -- COMMAND...
#     READY_KIND  "line:TEXT"   ready when the program prints a line holding TEXT (then it quits)
#                 "window"      ready when its largest window is mapped and its pixels rest for 2 s
#                               (the figure is the time of the last change)
# Environment: PEERS_RUNS (5), PEERS_STROKES (200), PEERS_MODE ("start" or "session").
# Prints one line of figures per call: "NAME start_s=..." or "NAME rss_rest_mb=... ...".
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
X11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
XTST.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

class XImage(ctypes.Structure):
    # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
SAMPLE = 7  # side of the square read at the drag's end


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

    def drag(self, points, pause=0.008):
        self.move(*points[0])
        time.sleep(pause)
        self.button(True)
        for p in points[1:]:
            time.sleep(pause)
            self.move(*p)
        time.sleep(pause)
        self.button(False)


def rss_kb(pid):
    """Resident memory of the process and its children, in KiB."""
    total = 0
    pids = [pid]
    try:
        children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
        pids += [int(c) for c in children]
    except OSError:
        pass
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def windows_of(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                         text=True).stdout.split()
    found = []
    for wid in out:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                               text=True).stdout
        g = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        found.append((int(g.get("WIDTH", 0)) * int(g.get("HEIGHT", 0)), int(g.get("X", 0)), int(g.get("Y", 0)),
                      int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0))))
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


def start_to_rest(screen, command, env):
    """Starts the program; seconds until its window is mapped and its pixels rest for 2 s."""
    t0 = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    if not wait_until(lambda: windows_of(proc.pid), 120, 0.05):
        proc.kill()
        sys.exit("peers.py: no window")
    x, y, w, h = windows_of(proc.pid)[0]
    sample = lambda: screen.pixels(x, y, w, h)
    last, last_change, end = sample(), time.monotonic(), time.monotonic() + 120
    while time.monotonic() < end:
        time.sleep(0.1)
        now = sample()
        if now != last:
            last, last_change = now, time.monotonic()
        elif time.monotonic() - last_change >= 2.0:
            break
    return proc, last_change - t0, (x, y, w, h)


def input_to_screen(screen, frame, row):
    """Seconds from the drag's last move to the first read of the screen that shows the stroke."""
    x, y, w, h = frame
    yy = y + int(h * row)
    end_x = x + int(w * 0.45)
    points = [(end_x - 120 + 10 * i, yy) for i in range(13)]
    before = screen.pixels(end_x - SAMPLE // 2, yy - SAMPLE // 2, SAMPLE, SAMPLE)
    screen.move(*points[0])
    time.sleep(0.05)
    screen.button(True)
    for p in points[1:-1]:
        time.sleep(0.01)
        screen.move(*p)
    time.sleep(0.05)
    t0 = time.monotonic()
    screen.move(*points[-1])
    shown = wait_until(
        lambda: screen.pixels(end_x - SAMPLE // 2, yy - SAMPLE // 2, SAMPLE, SAMPLE) != before, 5, 0)
    seconds = time.monotonic() - t0
    screen.button(False)
    return seconds if shown else None


def main():
    if "--" not in sys.argv or len(sys.argv) < 4:
        sys.exit(__doc__ if __doc__ else "usage: peers.py NAME READY_KIND -- COMMAND...")
    name, ready = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    runs = int(os.environ.get("PEERS_RUNS", "5"))
    strokes = int(os.environ.get("PEERS_STROKES", "200"))
    mode = os.environ.get("PEERS_MODE", "session")
    env = dict(os.environ)
    screen = Screen()

    if mode == "start":
        times = []
        for _ in range(runs):
            if ready.startswith("line:"):
                t = start_to_line(command, ready[5:], env)
            else:
                proc, t, _ = start_to_rest(screen, command, env)
                proc.send_signal(signal.SIGKILL)
                proc.wait()
            if t is not None:
                times.append(t)
        if not times:
            sys.exit(f"peers.py: {name} never became ready")
        print(f"{name} start_s={statistics.median(times):.3f} (median of {len(times)}: "
              + ", ".join(f"{t:.3f}" for t in times) + ")")
        return

    proc, _, frame = start_to_rest(screen, command, env)
    time.sleep(2)
    rest = rss_kb(proc.pid)
    latencies = []
    for i in range(runs):
        t = input_to_screen(screen, frame, 0.30 + 0.08 * i)
        if t is not None:
            latencies.append(t)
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
    latency = f"{statistics.median(latencies) * 1000:.1f}" if latencies else "none"
    print(f"{name} rss_rest_mb={rest / 1024:.1f} rss_after_{strokes}_strokes_mb={painted / 1024:.1f} "
          f"input_to_screen_ms={latency} (median of {len(latencies)}: "
          + ", ".join(f"{t * 1000:.1f}" for t in latencies) + ")")


if __name__ == "__main__":
    main()
