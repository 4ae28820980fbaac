#!/usr/bin/env python3
"""A whole run of the tool timed against the fetch floor: the tool's wall
time from start to "PROCESS COMPLETE!", its CPU time and peak memory, beside
a plain C client (bench/fetch_loop.c) that fetches the same targets, one
after the other, from the same server (best of the rounds for both).

Run inside tests/with-sample-wiki.sh, which serves a wiki; bench/whole_run.sh
makes a large wiki and runs both timings:
    tests/with-sample-wiki.sh --wiki WIKI python3 bench/whole_run.py TOOL
    tests/with-sample-wiki.sh --wiki WIKI --delay 40 python3 bench/whole_run.py TOOL --delay 40
With --delay the server answers each request after that many milliseconds;
the floor is then the sequential client, and the script also reports the
most connections the server had open at once. With --tool-only (for a wiki
behind HTTPS, which the C client does not speak) only the tool is timed;
--summary FILE keeps the tool's best time there, for comparisons.
"""
import argparse
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests"))
from wiki_log import requested_targets  # noqa: E402
HOST = "www.kelvara.com"


def clear_server_log():
    for name in ("targets.log", "access.log"):
        path = os.path.join(os.environ["WIKI_RUN_DIR"], name)
        if os.path.exists(path):
            open(path, "w").close()


def tool_run(binary, blitzmax):
    """Wall seconds to "PROCESS COMPLETE!", CPU seconds, peak RSS in MiB."""
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), blitzmax], check=True)
    clear_server_log()
    started = time.monotonic()
    tool = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    tool.stdin.write(f"{blitzmax}\n".encode())
    tool.stdin.close()
    elapsed = None
    for line in tool.stdout:
        if line == b"PROCESS COMPLETE!\r\n":
            elapsed = time.monotonic() - started
            break
    tool.send_signal(signal.SIGTERM)  # skip the closing pause
    _, _, usage = os.wait4(tool.pid, 0)
    if elapsed is None:
        sys.exit("the tool did not complete its run")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def loop_run(fetch_loop, targets):
    started = time.monotonic()
    subprocess.run([fetch_loop, HOST], input="".join(t + "\n" for t in targets).encode(),
                   check=True)
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("tool")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--delay", type=int, default=0, help="the server's delay, in ms")
    parser.add_argument("--tool-only", action="store_true")
    parser.add_argument("--summary")
    args = parser.parse_args()
    binary = os.path.abspath(args.tool)
    with tempfile.TemporaryDirectory() as root:
        fetch_loop = os.path.join(root, "fetch_loop")
        subprocess.run(["cc", "-O2", "-o", fetch_loop, os.path.join(TOP, "bench", "fetch_loop.c")],
                       check=True)
        runs = [tool_run(binary, os.path.join(root, "BlitzMax")) for _ in range(args.rounds)]
        targets = requested_targets()
        most = os.path.join(os.environ["WIKI_RUN_DIR"], "most-connections")
        most_connections = open(most).read().strip() if os.path.exists(most) else None
        loops = [] if args.tool_only else [loop_run(fetch_loop, targets)
                                           for _ in range(args.rounds)]
    tool_best = min(r[0] for r in runs)
    if args.summary:
        with open(args.summary, "w") as f:
            f.write(f"{tool_best}\n")
    if args.tool_only:
        print(f"tool, start to PROCESS COMPLETE!: best {tool_best:.2f} s "
              f"(of {len(runs)}: {', '.join(f'{r[0]:.2f}' for r in runs)})")
        print(f"tool CPU time: {min(r[1] for r in runs):.2f} s; "
              f"peak RSS: {max(r[2] for r in runs):.1f} MiB")
        return
    loop_best = min(loops)
    print(f"pages fetched per run: {len(targets)}" + (f", server delay {args.delay} ms" if args.delay else ""))
    print(f"tool, start to PROCESS COMPLETE!: best {tool_best:.2f} s "
          f"(of {len(runs)}: {', '.join(f'{r[0]:.2f}' for r in runs)})")
    print(f"tool CPU time: {min(r[1] for r in runs):.2f} s; peak RSS: {max(r[2] for r in runs):.1f} MiB")
    print(f"C fetch loop, same targets one after the other: best {loop_best:.2f} s "
          f"(of {len(loops)}: {', '.join(f'{t:.2f}' for t in loops)})")
    print(f"ratio tool / C loop: {tool_best / loop_best:.2f}")
    if args.delay:
        floor = len(targets) * args.delay / 1000
        print(f"sequential floor, {len(targets)} x {args.delay} ms: {floor:.2f} s; "
              f"tool / floor: {tool_best / floor:.2f}")
    if most_connections:
        print(f"most connections open at once at the server: {most_connections}")


if __name__ == "__main__":
    main()
