"""The capture scenario of the benchmark: what the capture keys cost the game.

One run of a program, watched by bench/frame_shim: 20 s at rest, six F12 presses
1 s apart, then a recording (left Ctrl + F12) of RECORDING_S seconds. It gives
the frames later than 25 ms after each F12 press and over the recording's first
20 s, each against the same length at rest; the recording's playback time (the
sum of its GIF delays) against the time recorded; its pictures a second; its
size per minute; and how the resident memory grows from 20 s into the recording
to its end.
"""

import os
import subprocess
import time

LATE_MS = 25
REST_S = 20
PRESSES = 6
PRESS_WINDOW_S = 0.5
RECORDING_S = 120
MEMORY_FROM_S = 20


def gif_timing(path):
    """(pictures, sum of delays in seconds) of a whole GIF, walked block by block."""
    data = open(path, "rb").read()
    if data[:6] != b"GIF89a":
        raise ValueError(f"{path} is not a GIF89a")
    at = 13
    if data[10] & 0x80:
        at += 3 << ((data[10] & 7) + 1)
    pictures, centiseconds = 0, 0

    def skip_sub_blocks(at):
        while data[at] != 0:
            at += data[at] + 1
        return at + 1

    while data[at] != 0x3B:
        if data[at] == 0x21:
            if data[at + 1] == 0xF9:
                centiseconds += data[at + 4] | data[at + 5] << 8
            at = skip_sub_blocks(at + 2)
        elif data[at] == 0x2C:
            flags = data[at + 9]
            at += 10
            if flags & 0x80:
                at += 3 << ((flags & 7) + 1)
            at = skip_sub_blocks(at + 1)
            pictures += 1
        else:
            raise ValueError(f"{path}: unknown block {data[at]:#x} at {at}")
    return pictures, centiseconds / 100


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_s(pid):
    """The CPU time (user + system, all threads) the process has used, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def late_in(frames_ns, windows_ns):
    """Frame intervals over LATE_MS that end inside one of the windows."""
    late = 0
    for before, after in zip(frames_ns, frames_ns[1:]):
        if (after - before) / 1e6 > LATE_MS and any(start <= after < end for start, end in windows_ns):
            late += 1
    return late


def ctrl_f12(keyboard):
    """Left Ctrl + F12; returns when F12 went down, as the X server has it."""
    keyboard.key("Control_L", True)
    down = keyboard.key("F12", True)
    time.sleep(0.06)
    keyboard.key("F12", False)
    keyboard.key("Control_L", False)
    return down


def run(program, env, keyboard, xdotool, workdir):
    """Plays the scenario on `program`; returns its figures."""
    for name in os.listdir(workdir):
        if name.endswith((".png", ".gif")):
            os.remove(os.path.join(workdir, name))
    out = env["QUINDLE_SHIM_OUT"]
    process = subprocess.Popen([program], env=env, cwd=workdir,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = xdotool("search", "--sync", "--pid", str(process.pid)).split()[0]
    xdotool("windowfocus", "--sync", window)
    time.sleep(1.5)

    second = 1_000_000_000
    rest_from = time.monotonic_ns()
    cpu_rest_from = cpu_s(process.pid)
    time.sleep(REST_S)
    cpu_rest = (cpu_s(process.pid) - cpu_rest_from) / REST_S
    rest_windows = [(rest_from + i * second, rest_from + i * second + int(PRESS_WINDOW_S * second))
                    for i in range(PRESSES)]

    press_windows = []
    for _ in range(PRESSES):
        pressed = keyboard.key("F12", True)
        time.sleep(0.06)
        keyboard.key("F12", False)
        press_windows.append((pressed, pressed + int(PRESS_WINDOW_S * second)))
        time.sleep(1 - 0.06)
    time.sleep(1)

    started = ctrl_f12(keyboard)
    time.sleep(MEMORY_FROM_S - 0.06)
    memory_from = resident_kib(process.pid)
    cpu_from = cpu_s(process.pid)
    time.sleep(RECORDING_S - MEMORY_FROM_S)
    memory_to = resident_kib(process.pid)
    cpu_recording = (cpu_s(process.pid) - cpu_from) / (RECORDING_S - MEMORY_FROM_S)
    stopped = ctrl_f12(keyboard)
    time.sleep(3)

    xdotool("windowfocus", "--sync", window, "keydown", "Escape", "sleep", "0.1", "keyup", "Escape")
    if process.wait(timeout=60) != 0:
        raise RuntimeError(f"{program} ended with status {process.returncode}")

    frames_ns = []
    with open(out) as lines:
        for line in lines:
            word, *values = line.split()
            if word == "frame_ns":
                frames_ns.append(int(values[0]))
    gifs = [name for name in os.listdir(workdir) if name.endswith(".gif")]
    if len(gifs) != 1:
        raise RuntimeError(f"{program} left {gifs} instead of one recording")
    pictures, played = gif_timing(os.path.join(workdir, gifs[0]))
    recorded = (stopped - started) / second
    return {
        "late_rest_presses": late_in(frames_ns, rest_windows),
        "late_presses": late_in(frames_ns, press_windows),
        "late_rest": late_in(frames_ns, [(rest_from, rest_from + REST_S * second)]),
        "late_recording": late_in(frames_ns, [(started, started + REST_S * second)]),
        "recorded_s": recorded,
        "played_s": played,
        "pictures_per_s": pictures / recorded,
        "mib_per_minute": os.path.getsize(os.path.join(workdir, gifs[0])) / 2**20 / recorded * 60,
        "memory_growth_kib": memory_to - memory_from,
        "cpu_rest_ms": cpu_rest * 1000,
        "cpu_recording_ms": cpu_recording * 1000,
    }


def report(game, stock):
    """Prints the table and the budgets; returns the number of budgets failed."""
    rows = [
        (f"frames later than {LATE_MS} ms, at rest ({PRESSES} x {PRESS_WINDOW_S:g} s)",
         "late_rest_presses", "{}"),
        (f"  in the {PRESS_WINDOW_S:g} s after each of {PRESSES} F12 presses", "late_presses", "{}"),
        (f"frames later than {LATE_MS} ms, at rest ({REST_S} s)", "late_rest", "{}"),
        (f"  in the first {REST_S} s of a recording", "late_recording", "{}"),
        ("recording: time recorded (s)", "recorded_s", "{:.2f}"),
        ("  its playback time (s)", "played_s", "{:.2f}"),
        ("  pictures a second of play", "pictures_per_s", "{:.1f}"),
        ("  size per minute of play (MiB)", "mib_per_minute", "{:.2f}"),
        (f"  resident memory growth, {MEMORY_FROM_S} to {RECORDING_S} s (KiB)",
         "memory_growth_kib", "{}"),
        (f"CPU a second (ms, user+sys), at rest ({REST_S} s)", "cpu_rest_ms", "{:.0f}"),
        (f"  recording, from {MEMORY_FROM_S} to {RECORDING_S} s", "cpu_recording_ms", "{:.0f}"),
    ]
    print(f"{'captures':58}{'Quindle':>12}{'stock 5.0':>12}")
    for label, key, form in rows:
        print(f"{label:58}{form.format(game[key]):>12}{form.format(stock[key]):>12}")
    print()
    speed = game["played_s"] / game["recorded_s"]
    budgets = [
        ("F12: frames later than 25 ms no more than at rest plus one",
         game["late_presses"] <= game["late_rest_presses"] + 1,
         f"{game['late_presses']} against {game['late_rest_presses']} at rest "
         f"(stock: {stock['late_presses']})"),
        ("recording: frames later than 25 ms no more than at rest plus two over 20 s",
         game["late_recording"] <= game["late_rest"] + 2,
         f"{game['late_recording']} against {game['late_rest']} at rest "
         f"(stock: {stock['late_recording']})"),
        ("recording plays back within 2 % of the time recorded", abs(speed - 1) <= 0.02,
         f"{game['played_s']:.2f} s for {game['recorded_s']:.2f} s ({speed:.3f}; "
         f"stock: {stock['played_s'] / stock['recorded_s']:.3f})"),
        ("recording holds at least 10 pictures a second", game["pictures_per_s"] >= 10,
         f"{game['pictures_per_s']:.1f} (stock: {stock['pictures_per_s']:.1f})"),
        (f"resident memory grows at most 256 KiB from {MEMORY_FROM_S} to {RECORDING_S} s of a "
         "recording", game["memory_growth_kib"] <= 256,
         f"{game['memory_growth_kib']} KiB (stock: {stock['memory_growth_kib']} KiB)"),
    ]
    failed = 0
    for label, ok, figure in budgets:
        print(f"{'PASS' if ok else 'FAIL'}  {label}: {figure}")
        failed += not ok
    return failed
