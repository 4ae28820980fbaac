#!/usr/bin/env python3
"""Wall time of a whole run on the sample wiki, from start to
"PROCESS COMPLETE!", beside the time that `curl --http1.0` in a shell loop
takes to fetch the same pages in the same order from the same server.

    scripts/with-sample-wiki.sh python3 bench/whole_run.py build/release/kelvara-docs
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 5


def tool_run(binary, blitzmax):
    access_log = os.path.join(os.environ["WIKI_RUN_DIR"], "access.log")
    open(access_log, "w").close()
    started = time.monotonic()
    tool = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    tool.stdin.write(f"{blitzmax}\n".encode())
    tool.stdin.close()
    for line in tool.stdout:
        if line == b"PROCESS COMPLETE!\r\n":
            elapsed = time.monotonic() - started
            break
    tool.send_signal(signal.SIGTERM)  # skip the closing pause
    tool.wait()
    with open(access_log) as log:
        targets = [line.split('"')[1].split(" ")[1] for line in log if '"GET ' in line]
    return elapsed, targets


def curl_loop(targets):
    script = "".join(f"curl -s --http1.0 -o /dev/null 'http://www.kelvara.com{t}'\n"
                     for t in targets)
    started = time.monotonic()
    subprocess.run(["bash", "-c", script], check=True)
    return time.monotonic() - started


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as root:
        blitzmax = os.path.join(root, "BlitzMax")
        make_blitzmax = os.path.join(os.path.dirname(__file__), "..", "scripts", "make-blitzmax.sh")
        tool_times, curl_times = [], []
        for _ in range(ROUNDS):
            subprocess.run([make_blitzmax, blitzmax], check=True)
            elapsed, targets = tool_run(binary, blitzmax)
            tool_times.append(elapsed)
            curl_times.append(curl_loop(targets))
    print(f"pages fetched per run: {len(targets)}")
    print(f"tool, start to PROCESS COMPLETE!: median {statistics.median(tool_times) * 1000:.0f} ms "
          f"(of {ROUNDS}: {', '.join(f'{t * 1000:.0f}' for t in tool_times)})")
    print(f"curl --http1.0 loop, same pages:  median {statistics.median(curl_times) * 1000:.0f} ms "
          f"(of {ROUNDS}: {', '.join(f'{t * 1000:.0f}' for t in curl_times)})")


if __name__ == "__main__":
    main()
