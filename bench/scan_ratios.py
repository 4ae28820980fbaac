#!/usr/bin/env python3
"""The page scanner's two ratios, from the median of repeated runs.

    bench/scan_ratios.py build/bench/kelvara-bench [repetitions]

Runs the scanner and memchr benchmarks (BM_Scan, BM_Memchr) and prints, per
page: the scan's time per byte, memchr's, the scan against memchr, and the
scan per byte against the scan of the realistic page. The goals: at most 2
against memchr on the realistic page; at most 3 against the realistic page
for the pages built against the scanner, the same at every size.
"""

import json
import subprocess
import sys


def medians(program, repetitions):
    out = subprocess.run(
        [program, "--benchmark_filter=^BM_(Scan|Memchr)/",
         f"--benchmark_repetitions={repetitions}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    found = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            found[run["run_name"]] = run["ns_per_byte"] * 1e9  # given in seconds
    return found


def main():
    program = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    found = medians(program, repetitions)
    realistic = found["BM_Scan/realistic"]
    print(f"{'page':<16}{'scan ns/B':>10}{'memchr ns/B':>12}{'/memchr':>9}{'/realistic':>11}")
    for name, scan in found.items():
        if not name.startswith("BM_Scan/"):
            continue
        page = name.split("/", 1)[1]
        memchr = found.get("BM_Memchr/" + page)
        against = f"{scan / memchr:9.2f}" if memchr else f"{'':>9}"
        print(f"{page:<16}{scan:10.3f}{memchr or 0:12.3f}{against}{scan / realistic:11.2f}")


if __name__ == "__main__":
    main()
