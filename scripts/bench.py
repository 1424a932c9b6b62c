#!/usr/bin/env python3
"""The benchmark run behind scripts/bench.sh: the micro-benchmarks, the whole program's
throughput for every bundled model, mode and view, the comparison renderer, and the targets
as ratios measured in this one run, written to bench/RESULTS.md.

    scripts/bench.py ROOT BUILD      (after scripts/bench.sh has built BUILD's targets)
"""
import json, os, platform, subprocess, sys, time, datetime

root, build = sys.argv[1], sys.argv[2]
build_dir = build if os.path.isabs(build) else os.path.join(root, build)
build = os.path.relpath(build_dir, root)   # RESULTS.md names no machine paths
data = os.path.join(build_dir, "share", "glintorb")   # env.map and the models, as the build put them
headless = os.path.join(build_dir, "bin", "glintorb-headless")
micro = os.path.join(build_dir, "bin", "glintorb-bench")
osmesa = os.path.join(build_dir, "bin", "glintorb-osmesa")
quick = os.environ.get("BENCH_QUICK") == "1"

MODELS = ["cube", "torus", "knot", "knot8000", "knot15000"]
MODES = [("1", "320x200"), ("2", "640x400"), ("3", "640x480"), ("4", "800x600"), ("5", "1024x768")]
MIN_FRAMES = 500 if quick else 2000
RUN_SECONDS = 0.1 if quick else 0.5
REPEATS = 1 if quick else 5
# Thread counts: the default (DEFAULT: no --threads and no LP_NUM_THREADS, as people run both),
# one, and every core's (at most 16, as --threads takes), for glintorb and the comparison
# renderer alike; BENCH_THREADS=N sets the last. SCALING: the counts knot15000's frames/s
# are measured over.
DEFAULT = 0
ALL_THREADS = int(os.environ.get("BENCH_THREADS", min(os.cpu_count() or 1, 16)))
THREADS = [DEFAULT] + sorted({1, ALL_THREADS})
SCALING = [DEFAULT] + sorted({1, 2, 4, 8, 16, ALL_THREADS})
SCALING_MODES = [("1", "320x200"), ("5", "1024x768")]

def threads_label(threads):
    return "default" if threads == DEFAULT else str(threads)

def log(text):
    print(text, file=sys.stderr, flush=True)

def build_type():
    for line in open(os.path.join(build_dir, "CMakeCache.txt")):
        if line.startswith("CMAKE_BUILD_TYPE:"):
            return line.split("=", 1)[1].strip()
    return "?"

def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"

# ---- The whole program -----------------------------------------------------------------------

def keys_for(frames, wire):
    # Right held from the first frame; W pressed at start-up and released 30 ms later, so the
    # first pass waits for it and draws every frame as wireframe; Escape after `frames`.
    script = "0:+right"
    if wire:
        script += ",0:+w,0+30ms:-w"
    return script + ",%d:+esc" % frames

def run_once(model, mode_key, frames, wire, threads):
    """Wall time of one whole run and its peak resident memory (KB)."""
    args = [headless] + (["--threads", str(threads)] if threads != DEFAULT else []) + [
            "--ticks-per-frame", "1", "--keys", keys_for(frames, wire), "--", model]
    start = time.perf_counter()
    proc = subprocess.Popen(args, cwd=data, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    proc.stdin.write((mode_key + " ").encode())
    proc.stdin.close()
    out = proc.stdout.read()
    proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = status
    if status != 0 or b"Rendering speed" not in out:
        raise SystemExit("glintorb-headless failed: %s (status %d)" % (" ".join(args), status))
    triangles = 0
    for line in out.decode(errors="replace").splitlines():
        if line.startswith("Scene has "):
            triangles = int(line.split()[5])
    return seconds, usage.ru_maxrss, triangles

def throughput(model, mode_key, wire, threads):
    """Frames/s with start-up removed: runs of N and 2N frames, taken in turn REPEATS times,
    the shortest of each differenced (other work on the machine only ever adds time). N is
    at least MIN_FRAMES and large enough for about RUN_SECONDS."""
    probe, _, triangles = run_once(model, mode_key, MIN_FRAMES, wire, threads)
    n = max(MIN_FRAMES, min(200000, int(MIN_FRAMES * RUN_SECONDS / max(probe, 1e-3)) + 1))
    runs_n, runs_2n = [], []
    for _ in range(REPEATS):
        runs_n.append(run_once(model, mode_key, n, wire, threads)[0])
        runs_2n.append(run_once(model, mode_key, 2 * n, wire, threads))
    best_n = min(runs_n)
    best_2n = min(r[0] for r in runs_2n)
    memory = max(r[1] for r in runs_2n)
    per_frame = max(best_2n - best_n, 1e-9) / n
    startup = best_n - n * per_frame
    return {"frames": n, "fps": 1.0 / per_frame, "tps": triangles / per_frame,
            "frame_us": per_frame * 1e6, "startup_ms": startup * 1e3, "peak_mb": memory / 1024.0,
            "triangles": triangles}

# ---- Run everything --------------------------------------------------------------------------

started = datetime.datetime.now(datetime.timezone.utc)
log("micro-benchmarks ...")
micro_json = os.path.join(build_dir, "bench", "micro.json")
os.makedirs(os.path.dirname(micro_json), exist_ok=True)
min_time = "0.05" if quick else "0.3"
repetitions = "1" if quick else "3"
subprocess.run([micro, "--data=" + data, "--benchmark_out=" + micro_json,
                "--benchmark_out_format=json", "--benchmark_min_time=" + min_time,
                "--benchmark_repetitions=" + repetitions, "--benchmark_report_aggregates_only=true"],
               check=True, stdout=subprocess.DEVNULL)
# The median of the repetitions (with one repetition, the run itself).
bench = {}
for b in json.load(open(micro_json))["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    bench[b.get("run_name", b["name"])] = b

def ns(name):
    b = bench[name]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    return b["real_time"] * scale

gl = {}
gl_renderer = None
gl_env = dict(os.environ)
gl_env.setdefault("GALLIUM_DRIVER", "llvmpipe")

def comparison(model, key, threads):
    """The comparison renderer on one model and mode with `threads` threads, right after
    glintorb's own runs of the same, so that both see the machine in the same state."""
    global gl_renderer
    env = dict(gl_env)
    env.pop("LP_NUM_THREADS", None)
    if threads != DEFAULT:
        env["LP_NUM_THREADS"] = str(threads)
    out = subprocess.run([osmesa, "--data=" + data, "--frames=%d" % (500 if quick else 2000),
                          "--models=" + model, "--modes=" + key],
                         check=True, capture_output=True, text=True, env=env).stdout
    for line in out.splitlines():
        words = line.split()
        if words[0] == "renderer":
            gl_renderer = line[len("renderer "):]
        elif words[0] == "osmesa":
            gl[(words[1], words[2], threads)] = {"fps": float(words[4]), "covered": float(words[6])}

results = {}
for model in MODELS:
    for key, size in MODES:
        for threads in THREADS:
            for wire in (False, True):
                log("throughput %s %s %s, %s threads ..." % (model, size, "wire" if wire else "solid",
                                                             threads_label(threads)))
                results[(model, size, wire, threads)] = throughput(model, key, wire, threads)
            if os.path.exists(osmesa):
                log("comparison renderer %s %s, %s threads ..." % (model, size, threads_label(threads)))
                comparison(model, key, threads)
scaling = {}
for key, size in SCALING_MODES:
    for threads in SCALING:
        if ("knot15000", size, False, threads) in results:
            scaling[(size, threads)] = results[("knot15000", size, False, threads)]["fps"]
            continue
        log("scaling knot15000 %s, %d threads ..." % (size, threads))
        scaling[(size, threads)] = throughput("knot15000", key, False, threads)["fps"]

# ---- The report ------------------------------------------------------------------------------

def fmt(v, digits=0):
    return ("{:,.%df}" % digits).format(v)

out = []
out.append("# Benchmark results")
out.append("")
out.append("Written by `scripts/bench.sh` (`make bench`). The machines are noisy: compare the "
           "ratios measured side by side in one run, not absolute times across runs.")
out.append("")
out.append("- Machine: %s, %d logical cores, %s %s" % (cpu_model(), os.cpu_count(),
           platform.system(), platform.machine()))
out.append("- Date: %s" % started.strftime("%Y-%m-%d %H:%M UTC"))
out.append("- Build: CMake build type %s%s" % (build_type(), " (BENCH_QUICK: rough figures)" if quick else ""))
out.append("- Threads: %s (glintorb's --threads, the comparison renderer's LP_NUM_THREADS; "
           "default: neither given)" % ", ".join(threads_label(t) for t in THREADS))
if gl_renderer:
    out.append("- Comparison renderer: OSMesa, %s" % gl_renderer.split(" threads ")[0])
out.append("")
out.append("Commands, from the repository root:")
out.append("")
out.append("```")
out.append("%s/bin/glintorb-bench --data=%s/share/glintorb --benchmark_min_time=%s --benchmark_repetitions=%s  # medians"
           % (build, build, min_time, repetitions))
out.append("cd %s/share/glintorb && printf '<mode> ' | ../../bin/glintorb-headless [--threads <T>] --ticks-per-frame 1 \\" % build)
out.append("    --keys 0:+right[,0:+w,0+30ms:-w],<N>:+esc -- <model>      # N and 2N frames in turn, best of %d each" % REPEATS)
out.append("[LP_NUM_THREADS=<T>] %s/bin/glintorb-osmesa --data=%s/share/glintorb --frames=%d --models=<model> --modes=<mode>  # after each pair"
           % (build, build, 500 if quick else 2000))
out.append("```")
out.append("")
out.append("## Whole program (glintorb-headless, camera turning under a held Right key)")
out.append("")
out.append("Frames/s and triangles/s from the difference of runs of N and 2N frames (start-up "
           "removed); peak resident memory of the 2N run.")
out.append("")
out.append("| Model | Mode | Threads | Solid frames/s | OSMesa frames/s | Solid / OSMesa | Solid triangles/s | Wire frames/s | Wire triangles/s | N | Peak MB |")
out.append("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for model in MODELS:
    for _, size in MODES:
        for threads in THREADS:
            s, w = results[(model, size, False, threads)], results[(model, size, True, threads)]
            g = gl.get((model, size, threads))
            out.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %d | %.1f |" % (
                model, size, threads_label(threads), fmt(s["fps"]), fmt(g["fps"]) if g else "n/a",
                "%.2f" % (s["fps"] / g["fps"]) if g else "n/a", fmt(s["tps"]), fmt(w["fps"]),
                fmt(w["tps"]), s["frames"], max(s["peak_mb"], w["peak_mb"])))
out.append("")
out.append("## Scaling (glintorb-headless, knot15000, solid)")
out.append("")
out.append("| Mode | " + " | ".join("%s threads" % threads_label(t) for t in SCALING) + " |")
out.append("|---|" + "---:|" * len(SCALING))
for _, size in SCALING_MODES:
    out.append("| %s | %s |" % (size, " | ".join(fmt(scaling[(size, t)]) for t in SCALING)))
out.append("")

out.append("## Micro-benchmarks (glintorb-bench)")
out.append("")
out.append("| Benchmark | Time per call | Rate |")
out.append("|---|---:|---:|")
for name, b in bench.items():
    t = ns(name)
    if t >= 1e6:
        shown = "%.2f ms" % (t / 1e6)
    elif t >= 1e3:
        shown = "%.1f us" % (t / 1e3)
    else:
        shown = "%.0f ns" % t
    rate = ""
    if "items_per_second" in b:
        rate = "%s items/s" % fmt(b["items_per_second"])
    elif "bytes_per_second" in b:
        rate = "%.2f GB/s" % (b["bytes_per_second"] / 1e9)
    if "coverage" in b:
        rate = "coverage %.3f" % b["coverage"]
    out.append("| %s | %s | %s |" % (name, shown, rate))
out.append("")

out.append("## Targets, as ratios of this run")
out.append("")
checks = []
out.append("| Model | Mode | Threads | Solid / OSMesa frames/s | Solid frame / floor | Wire / solid |")
out.append("|---|---|---:|---:|---:|---:|")
for model in MODELS:
    for _, size in MODES:
        for threads in THREADS:
            s, w = results[(model, size, False, threads)], results[(model, size, True, threads)]
            g = gl.get((model, size, threads))
            ratio_gl = s["fps"] / g["fps"] if g else None
            floor_ns = ns("floor/%s/%s" % (model, size))
            ratio_floor = s["frame_us"] * 1e3 / floor_ns
            ratio_wire = w["fps"] / s["fps"]
            out.append("| %s | %s | %s | %s | %.2f | %.2f |" % (model, size, threads_label(threads),
                       "%.2f (OSMesa %s)" % (ratio_gl, fmt(g["fps"])) if g else "n/a", ratio_floor, ratio_wire))
            at = "%s %s, %s threads" % (model, size, threads_label(threads))
            if g:
                checks.append(("solid >= 3x OSMesa: " + at, ratio_gl >= 3.0, "%.2fx" % ratio_gl))
            if g and threads == DEFAULT:
                checks.append(("solid >= 5x OSMesa at the default: " + at, ratio_gl >= 5.0, "%.2fx" % ratio_gl))
            if model == "cube" and threads == 1:
                checks.append(("cube frame <= 2x floor: %s" % size, ratio_floor <= 2.0, "%.2fx" % ratio_floor))
            if model == "knot15000" and threads == 1:
                checks.append(("knot15000 >= 1000 frames/s: " + at, s["fps"] >= 1000, fmt(s["fps"])))
            if model == "knot15000" and threads in (DEFAULT, ALL_THREADS):
                checks.append(("knot15000 >= 3000 frames/s: " + at, s["fps"] >= 3000, fmt(s["fps"])))
            checks.append(("wire >= solid: " + at, ratio_wire >= 1.0, "%.2fx" % ratio_wire))
load_ms = ns("load_prepare/knot15000") / 1e6
checks.append(("knot15000 load and prepare < 30 ms", load_ms < 30.0, "%.2f ms" % load_ms))
out.append("")
met = sum(1 for c in checks if c[1])
out.append("%d of %d targets met." % (met, len(checks)))
out.append("")
out.append("| Target | Met | Measured |")
out.append("|---|---|---:|")
for name, ok, value in checks:
    out.append("| %s | %s | %s |" % (name, "yes" if ok else "**no**", value))
out.append("")
out.append("The floor of a frame is clearing the whole frame, copying it into video memory through "
           "the emulated window bank by bank, and one texel per pixel over the share of the frame the "
           "model covers, averaged over one turn of the camera (glintorb-bench's floor/MODEL/MODE).")
out.append("")

with open(os.path.join(root, "bench", "RESULTS.md"), "w") as f:
    f.write("\n".join(out))
log("wrote bench/RESULTS.md: %d of %d targets met" % (met, len(checks)))
