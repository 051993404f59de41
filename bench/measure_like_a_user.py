#!/usr/bin/env python3
"""Measures a game the way its player meets it: started under a fresh Xvfb, watched from outside through X.

Run by hand, never by CI. Works for any program with a window, given its command line per scenario, so two games
can be measured side by side in the same run conditions (run it once per game, or alternate with --repeat).

For every scenario (a command line that puts the game in one state: its menu, a level waiting paused at its start,
a level playing), each run starts the program on a new Xvfb screen and reports:

  first frame   ms from exec to the first picture shown in one of its windows that is not one colour
  windows       the top-level windows mapped (from X's map events) with their sizes and times, and how many
                top-level windows were created and destroyed in all
  VmRSS 10 s    resident memory of the process 10 s after exec
  CPU           utime + stime of the process (all its threads) over 10 s, starting 3 s after exec, in % of one core
  frames        pictures presented in that time (X damage events on its windows, re-armed after each one), and
                CPU per presented frame

Usage (Quillory, from the repository root, with its player files kept away from yours):

  bench/measure_like_a_user.py --repeat 5 --env QUILLORY_DATA_HOME=/tmp/q-measure \\
      --scenario "menu=build/default/src/app/quillory" \\
      --scenario "paused level=build/default/src/app/quillory --scene Level1" \\
      --scenario "playing level=build/default/src/app/quillory --replay data/solutions/Level1.replay"

Quillory's two renderers side by side: run once with --env QUILLORY_RENDERER=software and once with
--env QUILLORY_RENDERER=gpu (unset, the game chooses; docs/rendering.md says how).

Another game: give its own command lines. Where a state needs input, --input "NAME=SECONDS:xdotool arguments"
(repeatable) runs `xdotool ARGS` that many seconds after exec, e.g. --input "paused level=1.5:mousemove 640 400
click 1". Every program runs with SDL_AUDIODRIVER=dummy and LIBGL_ALWAYS_SOFTWARE=1 unless --env says otherwise.

Needs: Xvfb (package xvfb), libX11 and libXdamage (libx11-6, libxdamage1), and xdotool for --input. The script
names whatever is missing and stops.
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import time

SCREEN_W, SCREEN_H = 1280, 720
CPU_FROM, CPU_SECONDS, RSS_AT = 3.0, 10.0, 10.0

# ---- X through ctypes --------------------------------------------------------------------------------------------

MapNotify, CreateNotify, DestroyNotify, ConfigureNotify = 19, 16, 17, 22
SubstructureNotifyMask = 1 << 19
ZPixmap = 2
XDamageReportNonEmpty = 3


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong)]


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("override_redirect", ctypes.c_int)]


class XMapEvent(ctypes.Structure):  # also the layout of XDestroyWindowEvent's first fields
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XConfigureEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("any", XAnyEvent), ("create", XCreateWindowEvent), ("map", XMapEvent),
                ("configure", XConfigureEvent), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.c_void_p)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("pad", ctypes.c_char * 200)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
DESTROY_IMAGE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(XImage))


def load_x():
    missing = []
    libs = {}
    for name, soname in (("X11", "libX11.so.6"), ("Xdamage", "libXdamage.so.1")):
        try:
            libs[name] = ctypes.CDLL(ctypes.util.find_library(name) or soname)
        except OSError:
            missing.append(f"lib{name} (Debian: {'libx11-6' if name == 'X11' else 'libxdamage1'})")
    return libs, missing


class XWatch:
    """One connection to the test screen: map and destroy events of top-level windows, damage on them, and pictures
    of their content."""

    def __init__(self, libs, display_name):
        self.x, self.xd = libs["X11"], libs["Xdamage"]
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [ERROR_HANDLER]
        self.xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                  ctypes.POINTER(ctypes.c_int)]
        self.xd.XDamageCreate.restype = ctypes.c_ulong
        self.xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.xd.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        # Windows come and go under us: a request about one that just went must not end this script.
        self._handler = ERROR_HANDLER(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.dpy = x.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = x.XDefaultRootWindow(self.dpy)
        base, err = ctypes.c_int(), ctypes.c_int()
        if not self.xd.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_event = base.value  # XDamageNotify is event 0 of the extension
        x.XSelectInput(self.dpy, self.root, SubstructureNotifyMask)
        x.XSync(self.dpy, 0)
        self.mapped = []      # (seconds after exec, window, width, height)
        self.created = 0
        self.destroyed = 0
        self.sizes = {}       # window -> [width, height] of every top-level window, from its create and configure events
        self.live = {}        # the same for the mapped ones
        self.damages = 0
        self.counting = False

    def fileno(self):
        return self.x.XConnectionNumber(self.dpy)

    def size_of(self, window):
        a = XWindowAttributes()
        if self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(a)):
            return [a.width, a.height]
        return [0, 0]

    def drain(self, now):
        ev = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(ev))
            t = ev.type
            if t == CreateNotify and ev.create.parent == self.root:
                self.created += 1
                self.sizes[ev.create.window] = [ev.create.width, ev.create.height]
            elif t == MapNotify and ev.map.event == self.root:
                w = ev.map.window
                size = self.sizes.get(w) or self.size_of(w)
                self.mapped.append((now, w, size[0], size[1]))
                self.live[w] = size
                d = self.xd.XDamageCreate(self.dpy, w, XDamageReportNonEmpty)
                self.xd.XDamageSubtract(self.dpy, d, 0, 0)
            elif t == DestroyNotify and ev.map.event == self.root:
                self.destroyed += 1
                self.live.pop(ev.map.window, None)
            elif t == ConfigureNotify and ev.configure.event == self.root:
                size = [ev.configure.width, ev.configure.height]
                self.sizes[ev.configure.window] = size
                if ev.configure.window in self.live:
                    self.live[ev.configure.window] = size
            elif t == self.damage_event:
                if self.counting:
                    self.damages += 1
                self.xd.XDamageSubtract(self.dpy, ev.damage.damage, 0, 0)
        self.x.XFlush(self.dpy)

    def shows_a_picture(self):
        """Whether any mapped top-level window shows more than one colour now."""
        for w, (width, height) in list(self.live.items()):
            if width <= 0 or height <= 0:
                continue
            img = self.x.XGetImage(self.dpy, w, 0, 0, width, height, ~0 & 0xFFFFFFFFFFFFFFFF, ZPixmap)
            if not img:
                continue
            im = img.contents
            try:
                data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
                px = im.bits_per_pixel // 8
                row = (data[:px] * width)
                uniform = all(data[y * im.bytes_per_line:y * im.bytes_per_line + px * width] == row
                              for y in range(0, im.height))
            finally:
                DESTROY_IMAGE(im.destroy_image)(img)
            if not uniform:
                return True
        return False

    def close(self):
        self.x.XCloseDisplay(self.dpy)


# ---- one run ------------------------------------------------------------------------------------------------------

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number between :90 and :199")


def start_xvfb():
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(500):
        if os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return xvfb, f":{n}"
        if xvfb.poll() is not None:
            break
        time.sleep(0.01)
    xvfb.kill()
    raise RuntimeError("Xvfb did not start")


def run_once(libs, command, env, inputs):
    xvfb, display = start_xvfb()
    watch = None
    proc = None
    try:
        watch = XWatch(libs, display)
        env = dict(env, DISPLAY=display)
        start = time.monotonic()
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pending = sorted(inputs)
        first_frame = None
        cpu_start = rss = None
        result = {}
        end = CPU_FROM + CPU_SECONDS
        fd = watch.fileno()
        while True:
            now = time.monotonic() - start
            watch.drain(now)
            if first_frame is None and watch.live and watch.shows_a_picture():
                first_frame = time.monotonic() - start
            while pending and now >= pending[0][0]:
                _, args = pending.pop(0)
                subprocess.Popen(["xdotool"] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if proc.poll() is not None:
                result["exited"] = f"exited with status {proc.returncode} after {now:.1f} s"
                break
            if cpu_start is None and now >= CPU_FROM:
                cpu_start = (now, cpu_seconds(proc.pid))
                watch.counting = True
            if rss is None and now >= RSS_AT:
                rss = rss_mb(proc.pid)
            if now >= end and rss is not None:
                cpu_end = (now, cpu_seconds(proc.pid))
                watch.counting = False
                span = cpu_end[0] - cpu_start[0]
                result["cpu_percent"] = 100 * (cpu_end[1] - cpu_start[1]) / span
                result["frames"] = watch.damages
                result["fps"] = watch.damages / span
                result["cpu_ms_per_frame"] = (1000 * (cpu_end[1] - cpu_start[1]) / watch.damages
                                              if watch.damages else None)
                break
            # Short waits while the first picture is awaited; afterwards only X events and the clock matter.
            select.select([fd], [], [], 0.002 if first_frame is None else 0.02)
        result["first_frame_ms"] = None if first_frame is None else 1000 * first_frame
        result["rss_mb"] = rss
        result["windows"] = [(round(1000 * t), w, h) for t, _, w, h in watch.mapped]
        result["destroyed"] = watch.destroyed
        result["created"] = watch.created
        return result
    finally:
        if proc and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if watch:
            watch.close()
        xvfb.terminate()
        try:
            xvfb.wait(5)
        except subprocess.TimeoutExpired:
            xvfb.kill()


# ---- report -------------------------------------------------------------------------------------------------------

def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(v, digits=1):
    return "-" if v is None else f"{v:.{digits}f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--scenario", action="append", required=True, metavar="NAME=COMMAND",
                    help="a state of the game and the command line that starts the game in it (repeatable)")
    ap.add_argument("--input", action="append", default=[], metavar="NAME=SECONDS:XDOTOOL ARGS",
                    help="xdotool arguments to run that many seconds after exec in that scenario (repeatable)")
    ap.add_argument("--env", action="append", default=[], metavar="KEY=VALUE", help="environment for the program")
    ap.add_argument("--repeat", type=int, default=3, help="runs per scenario, alternated; medians are reported")
    args = ap.parse_args()

    missing = [] if shutil.which("Xvfb") else ["Xvfb (Debian: xvfb)"]
    libs, missing_libs = load_x()
    missing += missing_libs
    if args.input and not shutil.which("xdotool"):
        missing.append("xdotool (Debian: xdotool), for --input")
    if missing:
        sys.exit("measure_like_a_user: missing " + ", ".join(missing))

    env = dict(os.environ, SDL_AUDIODRIVER="dummy", LIBGL_ALWAYS_SOFTWARE="1")
    for kv in args.env:
        k, _, v = kv.partition("=")
        env[k] = v
    scenarios = []
    for s in args.scenario:
        name, _, command = s.partition("=")
        if not command:
            sys.exit(f"measure_like_a_user: --scenario {s!r} has no command")
        scenarios.append((name, shlex.split(command)))
    inputs = {}
    for s in args.input:
        name, _, rest = s.partition("=")
        at, _, xargs = rest.partition(":")
        inputs.setdefault(name, []).append((float(at), shlex.split(xargs)))

    with open("/proc/loadavg") as f:
        load_before = f.read().split()[:3]
    runs = {name: [] for name, _ in scenarios}
    for r in range(args.repeat):
        for name, command in scenarios:
            res = run_once(libs, command, env, inputs.get(name, []))
            runs[name].append(res)
            print(f"run {r + 1} {name}: first frame {fmt(res['first_frame_ms'], 0)} ms, "
                  f"windows mapped {res['windows']} (created {res['created']}, destroyed {res['destroyed']}), VmRSS {fmt(res['rss_mb'])} MB, "
                  f"CPU {fmt(res.get('cpu_percent'))} %, {res.get('frames', '-')} frames, "
                  f"{fmt(res.get('cpu_ms_per_frame'), 2)} ms CPU/frame {res.get('exited', '')}", flush=True)
    with open("/proc/loadavg") as f:
        load_after = f.read().split()[:3]

    print()
    print(f"Medians of {args.repeat} runs per scenario, alternated; Xvfb {SCREEN_W}x{SCREEN_H}x24, "
          f"load average {' '.join(load_before)} before, {' '.join(load_after)} after.")
    print()
    print("| scenario | exec to first picture (ms) | windows mapped | VmRSS at 10 s (MB) | CPU over 10 s after 3 s "
          "(% of a core) | frames presented (fps) | CPU per frame (ms) |")
    print("|---|---|---|---|---|---|---|")
    for name, _ in scenarios:
        rs = runs[name]
        windows = med([len(r["windows"]) for r in rs])
        sizes = ", ".join(f"{w}x{h} at {t} ms" for t, w, h in rs[-1]["windows"])
        print(f"| {name} | {fmt(med([r['first_frame_ms'] for r in rs]), 0)} | {fmt(windows, 0)} ({sizes}; "
              f"{rs[-1]['created']} created, {rs[-1]['destroyed']} destroyed) | {fmt(med([r['rss_mb'] for r in rs]))} | "
              f"{fmt(med([r.get('cpu_percent') for r in rs]))} | {fmt(med([r.get('frames') for r in rs]), 0)} "
              f"({fmt(med([r.get('fps') for r in rs]))}) | {fmt(med([r.get('cpu_ms_per_frame') for r in rs]), 2)} |")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    main()
