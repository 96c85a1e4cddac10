#!/usr/bin/env python3
"""Measures how well Quindle does its one job, a steady 60 frames a second at
the least cost, side by side with an empty raylib window (bench/baseline.cpp).

Game and baseline run in alternating rounds on an Xvfb of their own, each with
bench/frame_shim preloaded: it timestamps every frame sent to the X server and
counts heap allocations, without changing the program. The game's own
instructions per frame are counted by callgrind on the headless rig build.

Prints a table with PASS/FAIL lines for the budgets and writes a frame-interval
histogram (gnuplot). Usage: bench/benchmark.py BUILD_DIR [--rounds N] [--seconds S]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_MS = 1000 / 60
STEADY_FROM = 60  # frames before this are start-up, left out of the intervals
ALLOCS_FROM, ALLOCS_TO = 300, 900


def start_xvfb():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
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


def run_once(program, shim, display, seconds, workdir):
    """Runs program for about `seconds`, ends it with Escape, returns its figures."""
    out = os.path.join(workdir, "shim.out")
    env = dict(os.environ, DISPLAY=display, LD_PRELOAD=shim, QUINDLE_SHIM_OUT=out,
               QUINDLE_SHIM_ALLOCS_FROM=str(ALLOCS_FROM), QUINDLE_SHIM_ALLOCS_TO=str(ALLOCS_TO))
    started = time.monotonic_ns()
    process = subprocess.Popen([program], env=env, cwd=workdir,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = xdotool(display, "search", "--sync", "--pid", str(process.pid)).split()[0]
    time.sleep(seconds)
    xdotool(display, "windowfocus", "--sync", window, "keydown", "Escape", "sleep", "0.1",
            "keyup", "Escape")
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{program} ended with wait status {status}")

    frame_ns, allocs, own_allocs = [], None, None
    with open(out) as lines:
        for line in lines:
            word, *values = line.split()
            if word == "frame_ns":
                frame_ns.append(int(values[0]))
            elif word == "allocs_window":
                allocs, own_allocs = int(values[0]), int(values[1])
    frames = len(frame_ns)
    if frames < ALLOCS_TO:
        sys.exit(f"{program} showed only {frames} frames")
    return {
        "frames": frames,
        "cpu_ms_per_frame": (usage.ru_utime + usage.ru_stime) * 1000 / frames,
        "peak_rss_mib": usage.ru_maxrss / 1024,
        "first_frame_ms": (frame_ns[0] - started) / 1e6,
        "intervals_ms": [(b - a) / 1e6 for a, b in zip(frame_ns[STEADY_FROM:], frame_ns[STEADY_FROM + 1:])],
        "allocs_per_frame": allocs / (ALLOCS_TO - ALLOCS_FROM),
        "own_allocs_per_frame": own_allocs / (ALLOCS_TO - ALLOCS_FROM),
    }


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def lag1_correlation(series):
    """Near -0.5 when each frame's own lateness varies around a steady pace
    (a late frame makes the next interval short); near 0 when the pace wanders."""
    pairs = [(a, b) for intervals in series for a, b in zip(intervals, intervals[1:])]
    mean = statistics.mean(i for intervals in series for i in intervals)
    num = sum((a - mean) * (b - mean) for a, b in pairs)
    den = sum((i - mean) ** 2 for intervals in series for i in intervals)
    return num / den if den else 0.0


def summarise(runs):
    intervals = [i for run in runs for i in run["intervals_ms"]]
    return {
        "cpu_ms_per_frame": statistics.median(r["cpu_ms_per_frame"] for r in runs),
        "peak_rss_mib": statistics.median(r["peak_rss_mib"] for r in runs),
        "first_frame_ms": statistics.median(r["first_frame_ms"] for r in runs),
        "p50_ms": percentile(intervals, 0.50),
        "p99_ms": percentile(intervals, 0.99),
        "max_ms": max(intervals),
        "late": sum(1 for i in intervals if i > 25),
        "lag1": lag1_correlation([run["intervals_ms"] for run in runs]),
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
               "BeginDrawing", "ClearBackground", "DrawRectangle", "IsKeyDown", "DrawText",
               "EndDrawing", "CloseWindow"]
    if "quindle_main" not in inclusive:
        sys.exit("callgrind_annotate did not list quindle_main:\n" + report)
    own = inclusive["quindle_main"] - sum(inclusive.get(name, 0) for name in library)
    return own / frames, inclusive["quindle_main"] / frames


def histogram(game, baseline, path, workdir):
    data = os.path.join(workdir, "intervals.dat")
    bins = {}
    width = 0.25
    for column, figures in enumerate((game, baseline)):
        for interval in figures["intervals_ms"]:
            key = round(min(interval, 30) / width) * width
            bins.setdefault(key, [0, 0])[column] += 1
    with open(data, "w") as out:
        for key in sorted(bins):
            out.write(f"{key:.2f} {bins[key][0]} {bins[key][1]}\n")
    script = f"""
set terminal pngcairo size 900,450 font ",10"
set output "{path}"
set title "Frame intervals as the X server receives them (steady state)"
set xlabel "interval between frames (ms); longer than 30 ms shown at 30"
set ylabel "frames"
set logscale y
set xrange [10:30]
set style fill solid 0.6
set boxwidth {width * 0.45}
set arrow from {FRAME_MS},graph 0 to {FRAME_MS},graph 1 nohead dashtype 2
plot "{data}" using ($1-{width * 0.22}):2 with boxes title "Quindle", \\
     "{data}" using ($1+{width * 0.22}):3 with boxes title "empty raylib window"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a build folder of the dev preset")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--histogram", default="docs/frame-intervals.png")
    args = parser.parse_args()
    if args.seconds < 16:
        parser.error(f"--seconds must be 16 or more: allocations are counted over frames "
                     f"{ALLOCS_FROM} to {ALLOCS_TO}")

    game = os.path.join(args.build, "quindle")
    baseline = os.path.join(args.build, "bench", "baseline")
    shim = os.path.abspath(os.path.join(args.build, "bench", "libframe_shim.so"))
    rig = os.path.join(args.build, "bench", "rig_instructions")
    server, display = start_xvfb()
    runs = {"game": [], "baseline": []}
    try:
        with tempfile.TemporaryDirectory() as workdir:
            for round_number in range(1, args.rounds + 1):
                for name, program in (("game", game), ("baseline", baseline)):
                    print(f"round {round_number}/{args.rounds}: {name} for {args.seconds:g} s",
                          flush=True)
                    runs[name].append(run_once(os.path.abspath(program), shim, display,
                                               args.seconds, workdir))
            own, with_double = instructions_per_frame(rig, workdir)
            g, b = summarise(runs["game"]), summarise(runs["baseline"])
            histogram(g, b, os.path.abspath(args.histogram), workdir)
    finally:
        server.terminate()
        server.wait()

    print()
    print(f"{'':34}{'Quindle':>12}{'baseline':>12}{'ratio':>9}")
    rows = [("CPU per frame (ms, user+sys)", "cpu_ms_per_frame", "{:.3f}"),
            ("peak resident memory (MiB)", "peak_rss_mib", "{:.1f}"),
            ("exec to first frame (ms)", "first_frame_ms", "{:.0f}"),
            ("frame interval p50 (ms)", "p50_ms", "{:.3f}"),
            ("frame interval p99 (ms)", "p99_ms", "{:.3f}"),
            ("frame interval max (ms)", "max_ms", "{:.3f}"),
            ("frames later than 25 ms", "late", "{}"),
            ("interval lag-1 correlation", "lag1", "{:.2f}"),
            (f"allocations per frame, all", "allocs_per_frame", "{:.2f}"),
            (f"  of them by the executable", "own_allocs_per_frame", "{:.2f}")]
    for label, key, form in rows:
        ratio = f"{g[key] / b[key]:.2f}x" if b[key] and key != "lag1" else "-"
        print(f"{label:34}{form.format(g[key]):>12}{form.format(b[key]):>12}{ratio:>9}")
    print(f"{'game instructions per frame (rig)':34}{own:>12.0f}"
          f"{'':>12}{'':>9}  (with the recording stand-in: {with_double:.0f})")
    print(f"{len(g['intervals_ms'])} game and {len(b['intervals_ms'])} baseline intervals "
          f"over {args.rounds} rounds of {args.seconds:g} s; allocations counted over frames "
          f"{ALLOCS_FROM}-{ALLOCS_TO}")
    print()

    budgets = [
        ("p99 frame interval within 16.667 +- 0.5 ms", abs(g["p99_ms"] - FRAME_MS) <= 0.5,
         f"{g['p99_ms']:.3f} ms (the empty window: {b['p99_ms']:.3f} ms)"),
        ("no frame later than 25 ms", g["late"] == 0, f"{g['late']} late, max {g['max_ms']:.3f} ms"),
        ("0 heap allocations per steady-state frame", g["allocs_per_frame"] == 0,
         f"{g['allocs_per_frame']:.2f}, of them {g['own_allocs_per_frame']:.2f} by the game's "
         f"executable (game, raylib, GLFW); the empty window makes {b['allocs_per_frame']:.2f}"),
        ("game's own code <= 5000 instructions per frame", own <= 5000, f"{own:.0f}"),
    ]
    failed = 0
    for label, ok, figure in budgets:
        print(f"{'PASS' if ok else 'FAIL'}  {label}: {figure}")
        failed += not ok
    print(f"INFO  CPU per frame {g['cpu_ms_per_frame'] / b['cpu_ms_per_frame']:.2f}x and peak memory "
          f"{g['peak_rss_mib'] / b['peak_rss_mib']:.2f}x the empty window's (figures, not budgets)")
    print(f"histogram: {args.histogram}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
