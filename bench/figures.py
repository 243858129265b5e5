#!/usr/bin/env python3
"""Prints the client's speed figures beside their targets: start-up, frame CPU, engine costs, drawing and
memory. One run of each benchmark (medians where a figure is timed from a process start). Windowed rows
need a display ($DISPLAY, e.g. an Xvfb); without one they are left out. Usage: bench/figures.py [BUILD_DIR]"""
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("ZORVIK_BUILD_DIR", "build")
GAME = os.path.join(BUILD, "app", "zorvik")
ENV = dict(os.environ, SDL_AUDIODRIVER="dummy")
rows = []


def row(name, target, value, ok):
    rows.append((name, target, value, "yes" if ok else "NO" if ok is not None else "-"))


def bench(binary, filt):
    out = subprocess.run([os.path.join(BUILD, "bench", binary), "--benchmark_filter=" + filt,
                          "--benchmark_format=json"], env=dict(ENV, SDL_VIDEODRIVER="dummy"),
                         capture_output=True, text=True, check=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def ms(b):  # CPU time of one iteration in ms
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale


def startup(extra, env, runs=7):
    """Exec to the main scene loaded, from the log file's timestamp of that line (ms)."""
    times = []
    for _ in range(runs):
        data = tempfile.mkdtemp(prefix="zorvik-figures-")
        try:
            t0 = time.time()
            subprocess.run([GAME, "--data-dir", data, "--quit-after", "1.0"] + extra, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            with open(os.path.join(data, "zorvik.log"), errors="replace") as log:
                for line in log:
                    if "zorvik: scene Torvane_MainGame loaded" in line:
                        at = datetime.datetime.strptime(line[:23], "%Y-%m-%dT%H:%M:%S.%f")
                        at = at.replace(tzinfo=datetime.timezone.utc).timestamp()
                        times.append((at - t0) * 1000)
                        break
        finally:
            shutil.rmtree(data, ignore_errors=True)
    return statistics.median(times) if times else float("nan")


def floor(env, args, runs=7):
    """A hidden SDL window opened and closed: (median ms, peak RSS kB)."""
    times, rss = [], []
    for _ in range(runs):
        t0 = time.time()
        out = subprocess.run([os.path.join(BUILD, "bench", "ui", "window_floor")] + args, env=env,
                             capture_output=True, text=True)
        times.append((time.time() - t0) * 1000)
        if out.returncode == 0:
            rss.append(int(out.stdout.strip() or 0))
    return statistics.median(times), max(rss) if rss else 0


def windowed_rss(env, seconds=3.0):
    data = tempfile.mkdtemp(prefix="zorvik-figures-")
    try:
        p = subprocess.Popen([GAME, "--data-dir", data, "--quit-after", str(seconds)], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peak = 0
        while p.poll() is None:
            try:
                with open("/proc/%d/status" % p.pid) as st:
                    for line in st:
                        if line.startswith("VmHWM:"):
                            peak = max(peak, int(line.split()[1]))
            except OSError:
                pass
            time.sleep(0.1)
        return peak
    finally:
        shutil.rmtree(data, ignore_errors=True)


headless = startup(["--headless"], ENV)
row("start-up to the main scene, headless", "<= 100 ms", "%.0f ms" % headless, headless <= 100)
if os.environ.get("DISPLAY"):
    # Each renderer against its own floor: SDL's software renderer (no GL anywhere) and the default (GL).
    for label, extra_env, floor_args in (("software renderer", {"SDL_RENDER_DRIVER": "software",
                                                                "SDL_FRAMEBUFFER_ACCELERATION": "0"}, ["--software"]),
                                         ("GL renderer", {}, [])):
        wenv = dict(ENV, **extra_env)
        floor_ms, floor_kb = floor(wenv, floor_args)
        windowed = startup([], wenv)
        limit = 2 * floor_ms + 100
        row("start-up to the main scene, windowed, " + label, "<= 2 x %.0f + 100 ms" % floor_ms,
            "%.0f ms" % windowed, windowed <= limit)
        rss = windowed_rss(wenv)
        row("RSS windowed, " + label, "<= %d + 40 MB" % (floor_kb // 1024), "%d MB" % (rss // 1024),
            rss <= floor_kb + 40 * 1024)

scene = bench("scene/scene_bench", ".")
quiz = ms(scene["BM_MainSceneFrameHeadless/quiz:1"])
row("frame CPU, nothing drawn, quiz up", "<= 0.15 ms", "%.3f ms" % quiz, quiz <= 0.15)
row("frame CPU, nothing drawn, as loaded", "-", "%.3f ms" % ms(scene["BM_MainSceneFrameHeadless/quiz:0"]), None)
typing = ms(scene["BM_MainSceneQuizDraw1080"])
row("quiz typing at 1080p, software renderer", "<= 8 ms a frame", "%.1f ms" % typing, typing <= 8)

eng = bench("engine/engine_bench", "BM_FrameWithComponents/10000|BM_RoutineResumes/10000")
upd = 1e9 / eng["BM_FrameWithComponents/10000"]["callbacks"]
res = 1e9 / eng["BM_RoutineResumes/10000"]["resumes"]
row("engine: per component update", "<= 15 ns", "%.1f ns" % upd, upd <= 15)
row("engine: per routine resume", "<= 40 ns", "%.1f ns" % res, res <= 40)

ui = bench("ui/ui_bench", ".")
bare = ms(ui["BM_Draw1080/0"])
static = ms(ui["BM_Draw1080/25"])
row("unchanged screen (25 rows) vs bare clear, 1080p", "<= 1.2 x", "%.2f x (%.2f / %.2f ms)" %
    (static / bare, static, bare), static / bare <= 1.2)
row("layout: frame over an unchanged 100-row tree", "-", "%.0f us" % (ms(ui["BM_FrameLayoutUnchanged/100"]) * 1000),
    None)
row("layout: pass after one text change, 100 rows", "-",
    "%.0f us" % (ms(ui["BM_LayoutAfterATextChange/100"]) * 1000), None)

w = [max(len(r[i]) for r in rows + [("figure", "target", "now", "met")]) for i in range(4)]
for r in [("figure", "target", "now", "met")] + rows:
    print("  ".join(r[i].ljust(w[i]) for i in range(4)).rstrip())
