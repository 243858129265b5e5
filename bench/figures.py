#!/usr/bin/env python3
"""Prints the figures table beside the targets: start-up (to the main scene and to the registration form),
frame CPU (the board with the quiz up among them), engine costs, drawing, memory, the realtime relay at load,
the content download against curl and voice mouth-to-ear. One run of each benchmark (medians where a figure
is timed from a process start). Windowed rows need a display: $DISPLAY, else an Xvfb this script starts on
ZORVIK_FIGURES_DISPLAY (default :99; empty for none) when Xvfb is installed; without either they are left out.
Usage: bench/figures.py [BUILD_DIR]"""
import atexit
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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


def start_display():
    """$DISPLAY, else an Xvfb of our own (stopped at exit), else None."""
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"]
    if not shutil.which("Xvfb"):
        return None
    display = os.environ.get("ZORVIK_FIGURES_DISPLAY", ":99")
    if not display:  # set empty: no display of our own
        return None
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    atexit.register(lambda: (xvfb.terminate(), xvfb.wait()))
    time.sleep(1)
    if xvfb.poll() is not None:
        return None
    return display


def to_registration(runs=5):
    """Exec to the registration form shown, headless, no services to talk to: (median ms, splash ms). The e2e
    driver plays the start on the wall clock and says when the form's name field shows; the form comes when
    the 4 s splash ends."""
    times, splash = [], 4000
    for _ in range(runs):
        data = tempfile.mkdtemp(prefix="zorvik-figures-")
        script = os.path.join(data, "script.txt")
        with open(script, "w") as f:
            f.write("wait-object RegistrationCanvas/RegInputFieldHolder/NameInput 20\n")
        try:
            t0 = time.time()
            p = subprocess.Popen([os.path.join(BUILD, "tests", "e2e", "zorvik-e2e-driver"), "--script", script,
                                  "--clock", "wall", "--data-dir", os.path.join(data, "d"), "--content-host",
                                  "http://127.0.0.1:9", "--realtime-port", "9"], env=dict(ENV, SDL_VIDEODRIVER="dummy"),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            for line in p.stdout:
                if '"verb":"wait-object"' in line and '"event":"action"' in line:
                    times.append((time.time() - t0) * 1000)
                    break
            p.wait()
        finally:
            shutil.rmtree(data, ignore_errors=True)
    return (statistics.median(times) if times else float("nan")), splash


class Services:
    """zorvik-services on free ports with the sample content, for the rows that need one."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zorvik-figures-services-")
        ports = os.path.join(self.dir, "ports.json")
        self.proc = subprocess.Popen([os.path.join(BUILD, "app", "zorvik-services"), "--content",
                                      os.path.join(ROOT, "sample-content"), "--ports-file", ports,
                                      "--realtime-port", "0", "--chat-port", "0", "--voice-port", "0",
                                      "--content-port", "0", "--reports", ":memory:", "--log-file", ""],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(ports) and os.path.getsize(ports):
                break
            time.sleep(0.1)
        self.ports = json.load(open(ports))

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def board_quiz_frame(services, frames=600):
    """CPU per frame of the whole game, headless, with the board on and a question up: the e2e driver plays
    the first start (download, restart), starts a game of one and times `frames` frames of the quiz."""
    data = tempfile.mkdtemp(prefix="zorvik-figures-")
    script = os.path.join(data, "script.txt")
    with open(script, "w") as f:
        f.write("wait-object ContentCanvas/RestartScreen/RestartPanel/RestartBtn 40\n"
                "tap ContentCanvas/RestartScreen/RestartPanel/RestartBtn\n"
                "wait-reload 10\n"
                "wait-gone ContentCanvas/AutoUpdateCanvas 20\n"
                "start-local-game Ann 20\n"
                "wait-object MyKestoCanvas/RulesPanel/Panel/CloseBtn 10\n"
                "tap MyKestoCanvas/RulesPanel/Panel/CloseBtn\n"
                "play-until QuizCanvas 60\n"
                "frames 90\ncpu\nframes %d\ncpu\nwait-object QuizCanvas 0\n" % frames)
    try:
        out = subprocess.run([os.path.join(BUILD, "tests", "e2e", "zorvik-e2e-driver"), "--script", script,
                              "--data-dir", os.path.join(data, "d"), "--realtime-port",
                              str(services.ports["realtime"]), "--chat-port", str(services.ports["chat"]),
                              "--voice-port", str(services.ports["voice"]), "--content-host",
                              "http://127.0.0.1:%d" % services.ports["content"]],
                             env=dict(ENV, SDL_VIDEODRIVER="dummy"), capture_output=True, text=True).stdout
        events = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
        cpu = [e["seconds"] for e in events if e["event"] == "cpu"]
        ok = any(e["event"] == "end" and e["ok"] for e in events)
        return (cpu[1] - cpu[0]) * 1000 / frames if ok and len(cpu) == 2 else float("nan")
    finally:
        shutil.rmtree(data, ignore_errors=True)


def realtime_clients_per_core():
    """The most clients (rooms of 4, 10 calls/s each) the relay, pinned to one core, serves at p99 <= 5 ms."""
    best, at_best = 0, ""
    for clients in (500, 1000, 2000, 3000, 4000, 5000):
        out = subprocess.run([os.path.join(BUILD, "bench", "realtime", "realtime_load_driver"), "--clients",
                              str(clients), "--seconds", "3"], capture_output=True, text=True).stdout
        p99 = float("inf")
        for line in out.splitlines():
            if line.startswith("relay latency ms"):
                p99 = float(line.split("p99")[1].split()[0])
        if p99 > 5:
            if not best:
                at_best = "p99 %.2f ms at %d" % (p99, clients)
            break
        best, at_best = clients, "p99 %.2f ms" % p99
    return best, at_best


def content_against_curl():
    out = subprocess.run([os.path.join(BUILD, "bench", "content", "content_download_run")], capture_output=True,
                         text=True).stdout
    ratios = {}
    for line in out.splitlines():
        if line.startswith("ratio game / curl"):
            ratios["eight" if "eight" in line else "one"] = float(line.rsplit(":", 1)[1])
        if line.startswith("game run"):
            ratios["game"] = float(line.split(":", 1)[1].split()[0])
    return ratios


def voice_mouth_to_ear(seconds=10):
    out = subprocess.run([os.path.join(BUILD, "bench", "voice", "voice_latency"), str(seconds)], capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if "p95" in line:
            return float(line.split("p50")[1].split()[0]), float(line.split("p95")[1].split()[0])
    return float("nan"), float("nan")


if not os.environ.get("DISPLAY"):
    display = start_display()
    if display:
        ENV["DISPLAY"] = display
        os.environ["DISPLAY"] = display

headless = startup(["--headless"], ENV)
row("start-up to the main scene, headless", "<= 100 ms", "%.0f ms" % headless, headless <= 100)
form, splash = to_registration()
row("start-up to the registration form, headless", "<= %d ms splash + 100 ms" % splash, "%.0f ms" % form,
    form <= splash + 100)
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

services = Services()
try:
    board = board_quiz_frame(services)
finally:
    services.close()
row("frame CPU, the whole game headless, board on, quiz up", "<= 0.15 ms", "%.3f ms" % board, board <= 0.15)

clients, p99 = realtime_clients_per_core()
row("realtime relay: clients per core at p99 <= 5 ms", ">= 5000", "%d (%s)" % (clients, p99), clients >= 5000)
cc = content_against_curl()
if cc:
    row("content download run vs curl one by one", "<= 1.0 x", "%.2f x (%.2f s)" % (cc.get("one", 0), cc.get("game", 0)),
        cc.get("one", 99) <= 1.0)
    row("content download run vs curl eight at a time", "-", "%.2f x" % cc.get("eight", 0), None)
p50, p95 = voice_mouth_to_ear()
row("voice mouth-to-ear on loopback, p95", "<= 100 ms", "%.1f ms (p50 %.1f)" % (p95, p50), p95 <= 100)

w = [max(len(r[i]) for r in rows + [("figure", "target", "now", "met")]) for i in range(4)]
for r in [("figure", "target", "now", "met")] + rows:
    print("  ".join(r[i].ljust(w[i]) for i in range(4)).rstrip())
