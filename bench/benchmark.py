#!/usr/bin/env python3
"""Measures how well Quindle does its one job, a steady 60 frames a second at
the least cost, against two references: the unchanged game built against
stock raylib 5.0 (what any raylib 5.0 game costs) and an empty raylib window
(bench/baseline.cpp).

The three take turns in alternating rounds on an Xvfb of their own, each with
bench/frame_shim preloaded: it timestamps every frame sent to the X server and
counts heap allocations, without changing the program. Key-to-screen latency
is timed from XTest key presses to the first frame that shows the square
moved. The game's own instructions per frame are counted by callgrind on the
headless rig build.

The capture scenario (bench/captures.py) plays F12 and a two-minute recording
on the game and on the stock-built game.

The game's paths for older OpenGL take their turns in the same rounds: the
same executable where Mesa offers OpenGL 3.1 (its OpenGL 2.1 build takes over)
and 1.1 (its OpenGL 1.1 build), against the OpenGL 3.3 path.

Prints a table with PASS/FAIL lines for the budgets (exit status 1 on a FAIL)
and writes a frame-interval histogram (gnuplot).
Usage: bench/benchmark.py BUILD_DIR [--rounds N] [--seconds S] [--presses N] [--captures-only]
"""

import argparse
import ctypes
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

import captures

FRAME_MS = 1000 / 60
STEADY_FROM = 60  # frames before this are start-up, left out of the intervals
ALLOCS_FROM, ALLOCS_TO = 300, 900
PROBE_ROW = 325  # a row through the square at its start, clear of block and texts
PROGRAMS = [("game", "Quindle"), ("stock", "stock 5.0"), ("baseline", "empty"),
            ("gl21", "GL 2.1 path"), ("gl11", "GL 1.1 path")]
# What Mesa offers each program: less than OpenGL 3.3 core for the older paths.
OFFERED = {"gl21": {"MESA_GL_VERSION_OVERRIDE": "3.1"}, "gl11": {"MESA_GL_VERSION_OVERRIDE": "1.1"}}


def start_xvfb():
    # -noreset: without it the server resets whenever its last client goes, between two
    # programs' runs, and the next one's connection can come while it does and be refused.
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as ready:
        number = ready.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return server, ":" + number


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=30).stdout


class Keyboard:
    """XTest key events, each timed once the X server has taken it (XSync)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit(f"cannot open display {display}")

    def key(self, name, down):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)
        return time.monotonic_ns()

    def close(self):
        self.x11.XCloseDisplay(self.display)


def run_once(program, shim, display, seconds, workdir, presses=0, offered=None):
    """Runs program for about `seconds` (or through `presses` timed key presses),
    ends it with Escape, returns its figures; `offered`: more of its environment."""
    out = os.path.join(workdir, "shim.out")
    env = dict(os.environ, **(offered or {}), DISPLAY=display, LD_PRELOAD=shim, QUINDLE_SHIM_OUT=out,
               QUINDLE_SHIM_ALLOCS_FROM=str(ALLOCS_FROM), QUINDLE_SHIM_ALLOCS_TO=str(ALLOCS_TO),
               QUINDLE_SHIM_PROBE_ROW=str(PROBE_ROW))
    started = time.monotonic_ns()
    process = subprocess.Popen([program], env=env, cwd=workdir,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = xdotool(display, "search", "--sync", "--pid", str(process.pid)).split()[0]
    xdotool(display, "windowfocus", "--sync", window)
    press_times = []
    if presses:
        time.sleep(1.5)
        keyboard = Keyboard(display)
        chance = random.Random(1)
        for i in range(presses):
            key = "d" if i % 2 == 0 else "a"  # to and fro around the start
            press_times.append(keyboard.key(key, True))
            time.sleep(0.06)
            keyboard.key(key, False)
            time.sleep(chance.uniform(0.2, 0.35))  # so presses fall at every phase of a frame
        keyboard.close()
    else:
        time.sleep(seconds)
    xdotool(display, "windowfocus", "--sync", window, "keydown", "Escape", "sleep", "0.1",
            "keyup", "Escape")
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{program} ended with wait status {status}")

    frames, allocs, own_allocs = [], None, None
    with open(out) as lines:
        for line in lines:
            word, *values = line.split()
            if word == "frame_ns":
                frames.append((int(values[0]), int(values[1])))
            elif word == "allocs_window":
                allocs, own_allocs = int(values[0]), int(values[1])
    frame_ns = [t for t, _ in frames]
    if len(frames) < ALLOCS_TO:
        sys.exit(f"{program} showed only {len(frames)} frames")
    return {
        "frames": len(frames),
        "cpu_ms_per_frame": (usage.ru_utime + usage.ru_stime) * 1000 / len(frames),
        "peak_rss_mib": usage.ru_maxrss / 1024,
        "first_frame_ms": (frame_ns[0] - started) / 1e6,
        "intervals_ms": [(b - a) / 1e6 for a, b in zip(frame_ns[STEADY_FROM:], frame_ns[STEADY_FROM + 1:])],
        "allocs_per_frame": allocs / (ALLOCS_TO - ALLOCS_FROM),
        "own_allocs_per_frame": own_allocs / (ALLOCS_TO - ALLOCS_FROM),
        "latencies_ms": latencies(frames, press_times),
    }


def latencies(frames, press_times):
    """From each press to the first frame whose square stands elsewhere than in
    the last frame before the press."""
    found = []
    for pressed in press_times:
        before = [x for t, x in frames if t < pressed]
        moved = [t for t, x in frames if t > pressed and before and x != before[-1]]
        if before and before[-1] >= 0 and moved:
            found.append((moved[0] - pressed) / 1e6)
    if len(found) < len(press_times):
        sys.exit(f"only {len(found)} of {len(press_times)} presses were seen on the screen")
    return found


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def summarise(runs):
    intervals = [i for run in runs for i in run["intervals_ms"]]
    return {
        "cpu_ms_per_frame": statistics.median(r["cpu_ms_per_frame"] for r in runs),
        "peak_rss_mib": statistics.median(r["peak_rss_mib"] for r in runs),
        "first_frame_ms": statistics.median(r["first_frame_ms"] for r in runs),
        "mean_ms": statistics.mean(intervals),
        "p50_ms": percentile(intervals, 0.50),
        "p99_ms": percentile(intervals, 0.99),
        "max_ms": max(intervals),
        "late": sum(1 for i in intervals if i > 25),
        "allocs_per_frame": max(r["allocs_per_frame"] for r in runs),
        "own_allocs_per_frame": max(r["own_allocs_per_frame"] for r in runs),
        "intervals_ms": intervals,
    }


def instructions_per_frame(rig_program, workdir, frames=20000):
    """The game's own instructions per frame: main's inclusive count on the rig
    less what it spends inside the raylib stand-in (which records every call)."""
    out = os.path.join(workdir, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                    rig_program, str(frames)], check=True, capture_output=True)
    report = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                            check=True, capture_output=True, text=True).stdout
    inclusive = {}
    for line in report.splitlines():
        match = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?\S*?:?(\w+)\s*(?:\(|\[|$)", line)
        if match:
            inclusive.setdefault(match.group(2), int(match.group(1).replace(",", "")))
    library = ["InitWindow", "IsWindowReady", "SetTargetFPS", "WindowShouldClose",
               "BeginDrawing", "ClearBackground", "DrawRectangle", "IsKeyDown",
               "IsGamepadButtonDown", "GetGamepadAxisMovement", "DrawText", "EndDrawing",
               "CloseWindow"]
    if "quindle_main" not in inclusive:
        sys.exit("callgrind_annotate did not list quindle_main:\n" + report)
    own = inclusive["quindle_main"] - sum(inclusive.get(name, 0) for name in library)
    return own / frames, inclusive["quindle_main"] / frames


def histogram(figures, path, workdir):
    data = os.path.join(workdir, "intervals.dat")
    bins = {}
    width = 0.25
    shown = PROGRAMS[:3]
    for column, (name, _) in enumerate(shown):
        for interval in figures[name]["intervals_ms"]:
            key = round(min(interval, 30) / width) * width
            bins.setdefault(key, [0] * len(shown))[column] += 1
    with open(data, "w") as out:
        for key in sorted(bins):
            out.write(f"{key:.2f} " + " ".join(str(n) for n in bins[key]) + "\n")
    titles = ["Quindle", "the same game on stock raylib 5.0", "empty raylib window"]
    box = width * 0.3
    plots = ", \\\n     ".join(
        f'"{data}" using ($1{(i - 1) * box:+.3f}):{i + 2} with boxes title "{title}"'
        for i, title in enumerate(titles))
    script = f"""
set terminal pngcairo size 900,450 font ",10"
set output "{path}"
set title "Frame intervals as the X server receives them (steady state)"
set xlabel "interval between frames (ms); longer than 30 ms shown at 30"
set ylabel "frames"
set logscale y
set xrange [10:30]
set style fill solid 0.6
set boxwidth {box * 0.95}
set arrow from {FRAME_MS},graph 0 to {FRAME_MS},graph 1 nohead dashtype 2
plot {plots}
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def capture_run(program, shim, display, workdir):
    env = dict(os.environ, DISPLAY=display, LD_PRELOAD=shim,
               QUINDLE_SHIM_OUT=os.path.join(workdir, "shim.out"))
    keyboard = Keyboard(display)
    try:
        return captures.run(program, env, keyboard,
                            lambda *args: xdotool(display, *args), workdir)
    finally:
        keyboard.close()


def report_captures(figures):
    print()
    return 1 if captures.report(figures["game"], figures["stock"]) else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a build folder of the dev preset")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--presses", type=int, default=60)
    parser.add_argument("--histogram", default="docs/frame-intervals.png")
    parser.add_argument("--captures-only", action="store_true",
                        help="only the capture scenario (about 5 minutes)")
    args = parser.parse_args()
    if args.seconds < 16:
        parser.error(f"--seconds must be 16 or more: allocations are counted over frames "
                     f"{ALLOCS_FROM} to {ALLOCS_TO}")
    if args.presses < 50:
        parser.error("--presses must be 50 or more")

    executables = {
        "game": os.path.join(args.build, "quindle"),
        "stock": os.path.join(args.build, "bench", "quindle_stock"),
        "baseline": os.path.join(args.build, "bench", "baseline"),
        "gl21": os.path.join(args.build, "quindle"),
        "gl11": os.path.join(args.build, "quindle"),
    }
    shim = os.path.abspath(os.path.join(args.build, "bench", "libframe_shim.so"))
    rig = os.path.join(args.build, "bench", "rig_instructions")
    server, display = start_xvfb()
    runs = {name: [] for name, _ in PROGRAMS}
    latency = {}
    capture_figures = {}
    try:
        with tempfile.TemporaryDirectory() as workdir:
            for name in ("game", "stock"):
                print(f"captures: {name}, about {captures.REST_S + captures.RECORDING_S + 15} s",
                      flush=True)
                capture_figures[name] = capture_run(os.path.abspath(executables[name]), shim,
                                                    display, workdir)
            if args.captures_only:
                return report_captures(capture_figures)
            for round_number in range(1, args.rounds + 1):
                for name, _ in PROGRAMS:
                    print(f"round {round_number}/{args.rounds}: {name} for {args.seconds:g} s",
                          flush=True)
                    runs[name].append(run_once(os.path.abspath(executables[name]), shim, display,
                                               args.seconds, workdir, offered=OFFERED.get(name)))
            for name in ("game", "stock"):
                print(f"latency: {name}, {args.presses} key presses", flush=True)
                latency[name] = run_once(os.path.abspath(executables[name]), shim, display, 0,
                                         workdir, presses=args.presses)["latencies_ms"]
            own, with_double = instructions_per_frame(rig, workdir)
            figures = {name: summarise(runs[name]) for name, _ in PROGRAMS}
            histogram(figures, os.path.abspath(args.histogram), workdir)
    finally:
        server.terminate()
        server.wait()

    g, s, b = figures["game"], figures["stock"], figures["baseline"]
    older = [(name, title, figures[name]) for name, title in PROGRAMS if name in OFFERED]
    print()
    print(f"{'':34}" + "".join(f"{title:>12}" for _, title in PROGRAMS) + f"{'vs stock':>10}")
    rows = [("CPU per frame (ms, user+sys)", "cpu_ms_per_frame", "{:.3f}"),
            ("peak resident memory (MiB)", "peak_rss_mib", "{:.1f}"),
            ("exec to first frame (ms)", "first_frame_ms", "{:.0f}"),
            ("frame interval mean (ms)", "mean_ms", "{:.4f}"),
            ("frame interval p50 (ms)", "p50_ms", "{:.3f}"),
            ("frame interval p99 (ms)", "p99_ms", "{:.3f}"),
            ("frame interval max (ms)", "max_ms", "{:.3f}"),
            ("frames later than 25 ms", "late", "{}"),
            ("allocations per frame, all", "allocs_per_frame", "{:.2f}"),
            ("  of them by the executable", "own_allocs_per_frame", "{:.2f}")]
    for label, key, form in rows:
        ratio = f"{g[key] / s[key]:.2f}x" if s[key] else "-"
        print(f"{label:34}" + "".join(f"{form.format(figures[n][key]):>12}" for n, _ in PROGRAMS)
              + f"{ratio:>10}")
    for label, fraction in (("key to screen p50 (ms)", 0.5), ("key to screen p99 (ms)", 0.99)):
        print(f"{label:34}{percentile(latency['game'], fraction):>12.1f}"
              f"{percentile(latency['stock'], fraction):>12.1f}{'':>12}")
    print(f"{'game instructions per frame (rig)':34}{own:>12.0f}"
          f"  (with the recording stand-in: {with_double:.0f})")
    print(f"{len(g['intervals_ms'])} intervals of each program over {args.rounds} rounds of "
          f"{args.seconds:g} s; allocations counted over frames {ALLOCS_FROM}-{ALLOCS_TO}; "
          f"latency over {args.presses} presses each")
    print()

    budgets = [
        ("CPU per frame <= 0.85x the stock-built game's", g["cpu_ms_per_frame"] <= 0.85 * s["cpu_ms_per_frame"],
         f"{g['cpu_ms_per_frame'] / s['cpu_ms_per_frame']:.2f}x ({g['cpu_ms_per_frame']:.3f} against "
         f"{s['cpu_ms_per_frame']:.3f} ms)"),
        ("mean frame interval within 16.667 +- 0.01 ms", abs(g["mean_ms"] - FRAME_MS) <= 0.01,
         f"{g['mean_ms']:.4f} ms (stock: {s['mean_ms']:.4f} ms)"),
        ("no more frames later than 25 ms than the stock-built game", g["late"] <= s["late"],
         f"{g['late']} against {s['late']}"),
        ("p99 frame interval at most 0.2 ms above the stock-built game's",
         g["p99_ms"] <= s["p99_ms"] + 0.2, f"{g['p99_ms']:.3f} against {s['p99_ms']:.3f} ms"),
        ("0 heap allocations per frame by the game's executable", g["own_allocs_per_frame"] == 0,
         f"{g['own_allocs_per_frame']:.2f} (all, with Mesa's and Xlib's: {g['allocs_per_frame']:.2f})"),
        ("game's own code <= 5000 instructions per frame", own <= 5000, f"{own:.0f}"),
    ]
    for name, title, o in older:
        budgets += [
            (f"{title}: CPU per frame <= 1.5x the OpenGL 3.3 path's",
             o["cpu_ms_per_frame"] <= 1.5 * g["cpu_ms_per_frame"],
             f"{o['cpu_ms_per_frame'] / g['cpu_ms_per_frame']:.2f}x ({o['cpu_ms_per_frame']:.3f} "
             f"against {g['cpu_ms_per_frame']:.3f} ms)"),
            (f"{title}: mean frame interval within 16.667 +- 0.01 ms",
             abs(o["mean_ms"] - FRAME_MS) <= 0.01, f"{o['mean_ms']:.4f} ms"),
            (f"{title}: no more frames later than 25 ms than the OpenGL 3.3 path",
             o["late"] <= g["late"], f"{o['late']} against {g['late']}"),
            (f"{title}: first frame at most 300 ms later than the OpenGL 3.3 path's",
             o["first_frame_ms"] <= g["first_frame_ms"] + 300,
             f"{o['first_frame_ms'] - g['first_frame_ms']:+.0f} ms ({o['first_frame_ms']:.0f} against "
             f"{g['first_frame_ms']:.0f} ms)"),
        ]
    failed = 0
    for label, ok, figure in budgets:
        print(f"{'PASS' if ok else 'FAIL'}  {label}: {figure}")
        failed += not ok
    print()
    failed += report_captures(capture_figures)
    print(f"INFO  p99 frame interval {g['p99_ms']:.3f} ms against 16.667 +- 0.5 ms "
          f"(the empty window: {b['p99_ms']:.3f} ms; a figure, not a budget, on this renderer)")
    print(f"INFO  key to screen p50 {percentile(latency['game'], 0.5):.1f} ms, "
          f"p99 {percentile(latency['game'], 0.99):.1f} ms ({FRAME_MS:.2f} ms a frame)")
    print(f"histogram: {args.histogram}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
