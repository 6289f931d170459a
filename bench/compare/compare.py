#!/usr/bin/env python3
"""Whole processes against a peer on the same files, one file at a time.

usage: compare.py [--runs N] [--label TEXT] --ours CMD --peer CMD FILE...

CMD is a command line with {src} (the file) and {out} (a fresh output path
without extension; add your own). For each file the two commands run
alternately N times (ours first on odd rounds, the peer first on even ones),
each in its own process; the wall time and the peak resident size of each
run are kept. Prints per file the medians and the ratio (ours / peer), then
the sum of the medians over the set and the largest peak of each side.
A file that either command fails on is left out of the set (SKIP line);
exit status 1 when ours failed on one.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run(command, src, out):
    argv = [part.replace("{src}", src).replace("{out}", out) for part in shlex.split(command)]
    start = time.monotonic()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    error = child.stderr.read().decode("utf-8", "replace")
    child.stderr.close()
    if child.returncode != 0:
        first = error.strip().splitlines()[0] if error.strip() else ""
        print("SKIP %s: %s failed (%d) %s" % (os.path.basename(src), os.path.basename(argv[0]), child.returncode,
                                              first[:120]))
        return None
    return wall, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--label", default="set")
    parser.add_argument("--ours", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    totals = {"ours": 0.0, "peer": 0.0}
    peaks = {"ours": 0.0, "peer": 0.0}
    worst = (0.0, "")
    ours_failed = False
    counted = 0
    with tempfile.TemporaryDirectory() as scratch:
        for index, src in enumerate(args.files):
            times = {"ours": [], "peer": []}
            failed = False
            for round_ in range(args.runs):
                order = ["ours", "peer"] if round_ % 2 == 0 else ["peer", "ours"]
                for side in order:
                    out = os.path.join(scratch, "%s-%d-%d" % (side, index, round_))
                    result = run(args.ours if side == "ours" else args.peer, os.path.abspath(src), out)
                    subprocess.run(["rm", "-rf", "--"] + [os.path.join(scratch, n) for n in os.listdir(scratch)])
                    if result is None:
                        failed = True
                        ours_failed = ours_failed or side == "ours"
                        break
                    times[side].append(result[0])
                    peaks[side] = max(peaks[side], result[1])
                if failed:
                    break
            if failed:
                continue
            counted += 1
            ours, peer = statistics.median(times["ours"]), statistics.median(times["peer"])
            totals["ours"] += ours
            totals["peer"] += peer
            ratio = ours / peer if peer > 0 else float("inf")
            worst = max(worst, (ratio, os.path.basename(src)))
            print("FILE %-40s ours %8.3f s  peer %8.3f s  ratio %6.2f" % (os.path.basename(src)[:40], ours, peer, ratio))
    ratio = totals["ours"] / totals["peer"] if totals["peer"] > 0 else float("inf")
    print("SET %s: %d files, ours %.2f s (peak %.0f MB), peer %.2f s (peak %.0f MB), ratio %.2f, worst %.2f (%s)"
          % (args.label, counted, totals["ours"], peaks["ours"], totals["peer"], peaks["peer"], ratio,
             worst[0], worst[1]))
    return 1 if ours_failed else 0


if __name__ == "__main__":
    sys.exit(main())
