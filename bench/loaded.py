#!/usr/bin/env python3
"""glintorb-headless's default thread count beside explicit ones on a machine busy with other
work: for each load (4 and 8 processes that spin on a core each, started here and stopped
again however the run ends), every bundled model's solid frames/s at the default count (no
--threads), at one thread and at a few explicit counts, the runs of each taken in turn.

    bench/loaded.py BUILD [MODES] [REPEATS]      (default modes 3, 5 repeats: the median)

Frames/s come from the difference of runs of N and 2N frames (start-up removed), N about half
a second of frames. Prints a Markdown table: per load, model and mode, each count's frames/s,
the default's ratio to one thread and to the best explicit count.
"""
import os
import signal
import statistics
import subprocess
import sys
import time

MODELS = ['cube', 'torus', 'knot', 'knot8000', 'knot15000']
LOADS = [4, 8]
DEFAULT = None   # no --threads


def counts():
    cores = min(os.cpu_count() or 1, 16)
    return [DEFAULT] + sorted({1, 2, 4, 8, cores} - {c for c in (2, 4, 8) if c > cores})


def label(threads):
    return 'default' if threads is DEFAULT else str(threads)


def run(headless, data, model, mode, frames, threads):
    """Seconds of one whole run of `frames` frames, the camera turning."""
    command = [headless] + ([] if threads is DEFAULT else ['--threads', str(threads)]) + [
        '--ticks-per-frame', '1', '--keys', f'0:+right,{frames}:+esc', '--', model]
    start = time.perf_counter()
    subprocess.run(command, input=f'{mode} '.encode(), cwd=data, stdout=subprocess.DEVNULL, check=True,
                   timeout=600)
    return time.perf_counter() - start


def frame_rates(headless, data, model, mode, repeats):
    """Each count's frames/s, the median of `repeats` rounds in which every count runs N and
    2N frames in turn."""
    per_frame = (run(headless, data, model, mode, 2500, 1) - run(headless, data, model, mode, 500, 1)) / 2000
    n = max(500, min(200000, int(0.5 / max(per_frame, 1e-7))))
    rates = {threads: [] for threads in counts()}
    for _ in range(repeats):
        for threads in counts():
            short = run(headless, data, model, mode, n, threads)
            long = run(headless, data, model, mode, 2 * n, threads)
            rates[threads].append(n / max(long - short, 1e-9))
    return {threads: statistics.median(r) for threads, r in rates.items()}


def start_load(processes):
    # Each spins on a core of its own until stopped; a group of their own, so that all go
    # together.
    return [subprocess.Popen(['sh', '-c', 'while :; do :; done'], start_new_session=True)
            for _ in range(processes)]


def stop_load(load):
    # A second Ctrl+C or termination must not cut this short.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    for p in load:
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGKILL)
        p.wait()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build')
    modes = sys.argv[2].split(',') if len(sys.argv) > 2 else ['3']
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    headless = os.path.join(build, 'bin', 'glintorb-headless')
    data = os.path.join(build, 'share', 'glintorb')
    # Stopped on Ctrl+C and on termination too: the load must not outlive the run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    header = ' | '.join(f'{label(t)} frames/s' for t in counts())
    print(f'| load | model | mode | {header} | default / 1 | default / best explicit |', flush=True)
    print('|---|---|---|' + '---:|' * (len(counts()) + 2), flush=True)
    for processes in LOADS:
        load = start_load(processes)
        try:
            time.sleep(0.5)
            for model in MODELS:
                for mode in modes:
                    rates = frame_rates(headless, data, model, mode, repeats)
                    best = max(rate for threads, rate in rates.items() if threads is not DEFAULT)
                    cells = ' | '.join(f'{rates[t]:,.0f}' for t in counts())
                    print(f'| {processes} busy | {model} | {mode} | {cells} | {rates[DEFAULT] / rates[1]:.2f} | '
                          f'{rates[DEFAULT] / best:.2f} |', flush=True)
        finally:
            stop_load(load)
            signal.signal(signal.SIGINT, signal.default_int_handler)
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))


if __name__ == '__main__':
    main()
