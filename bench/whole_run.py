#!/usr/bin/env python3
"""A whole run of the tool timed against the fetch floor: the tool's wall
time from start to "PROCESS COMPLETE!", its CPU time and peak memory, beside
a plain C client (bench/fetch_loop.c) that fetches the same targets, one
after the other, from the same server (best of the rounds for both).

Run inside tests/with-sample-wiki.sh, which serves a wiki; bench/whole_run.sh
makes a large wiki and runs every timing:
    tests/with-sample-wiki.sh --wiki WIKI python3 bench/whole_run.py TOOL
    tests/with-sample-wiki.sh --wiki WIKI --delay 40 python3 bench/whole_run.py TOOL --delay 40
With --delay the server answers each request after that many milliseconds;
the floor is then the sequential client, and the script also reports the
most connections the server had open at once. With --tool-only (for a wiki
behind HTTPS, which the C client does not speak) only the tool is timed;
--summary FILE keeps the tool's figures there (JSON), and
    whole_run.py --compare PLAIN HTTPS [--goal RATIO]
prints the ratios of two such summaries.

What nginx sent, from its access log (sample-wiki/nginx.conf.in): the bytes
of the answers as they went (head and body, gzipped or not, without TLS's
own bytes), and the TLS handshakes, one for each connection on port 443,
beside the connections nginx closed itself (after keepalive_requests
requests, or by hanging up), each of which a client that keeps its
connections must replace; and the CPU time nginx used, which on loopback
comes out of the same cores as the tool's.

With --relay MS the tool reaches the wiki through bench/delay_relay.py,
which the script starts on 127.0.0.2 ports 80 and 443, relaying to the
servers on 127.0.0.1 and holding back each direction's bytes MS
milliseconds (the wiki's name must resolve to 127.0.0.2:
with-sample-wiki.sh --resolves-to 127.0.0.2). The relay cannot delay the TCP
handshake, so a new connection costs no round trip there where on a real
link it costs one: it understates what keeping connections saves. It
counts the connections and the bytes each way, TLS's own bytes included.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests"))
import wiki_log  # noqa: E402
from wiki_log import requested_targets  # noqa: E402
HOST = "www.kelvara.com"
RELAY_ADDRESS = "127.0.0.2"
MB = 1e6


def clear_server_log():
    for name in ("targets.log", "access.log"):
        path = os.path.join(os.environ["WIKI_RUN_DIR"], name)
        if os.path.exists(path):
            open(path, "w").close()


def keepalive_requests():
    """The requests nginx serves on a connection before closing it, as its
    configuration in $WIKI_RUN_DIR sets it (nginx's default: 1000)."""
    with open(os.path.join(os.environ["WIKI_RUN_DIR"], "nginx.conf")) as f:
        found = re.search(r"keepalive_requests (\d+);", f.read())
    return int(found.group(1)) if found else 1000


def nginx_cpu_seconds():
    """The CPU time nginx's processes have used so far; None when the
    server is not nginx. On loopback it shares the machine's cores with the
    tool: its TLS and gzip are paid in the run's wall time."""
    pid_file = os.path.join(os.environ["WIKI_RUN_DIR"], "nginx.pid")
    if not os.path.exists(pid_file):
        return None
    with open(pid_file) as f:
        master = int(f.read())
    ticks = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the name: state, ppid, ..., utime and stime (the 14th and
        # 15th fields of the whole line).
        if int(entry) == master or int(fields[1]) == master:
            ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def what_nginx_sent():
    """The figures of nginx's access log for the last run: none when the
    server is not nginx."""
    path = os.path.join(os.environ["WIKI_RUN_DIR"], "access.log")
    if not os.path.exists(path):
        return {}
    requests = wiki_log.read_access_log(path)
    on_443 = wiki_log.connections(requests, 443)
    per_connection = keepalive_requests()
    return {"requests": len(requests),
            "bytes": sum(r.bytes_sent for r in requests),
            "gzipped": sum(r.gzipped for r in requests),
            "handshakes": len(on_443),
            "full_handshakes": sum(not c[0].resumed for c in on_443.values()),
            "closed_by_server": wiki_log.closed_by_server(on_443, per_connection),
            "handshakes_allowed": wiki_log.handshakes_allowed(on_443, per_connection)}


class Relay:
    """bench/delay_relay.py, running while the object lives."""

    def __init__(self, delay_ms, folder):
        self.stats = os.path.join(folder, "relay.json")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(TOP, "bench", "delay_relay.py"), RELAY_ADDRESS,
             "127.0.0.1", str(delay_ms), self.stats, "80", "443"])
        for _ in range(100):
            if os.path.exists(self.stats):
                return
            time.sleep(0.05)
        sys.exit("the relay did not start")

    def read(self):
        with open(self.stats) as f:
            return json.load(f)

    def settled(self):
        """The relay's counts once every connection has ended (the tool's
        end closes its kept ones)."""
        for _ in range(100):
            stats = self.read()
            if stats["open"] == 0:
                return stats
            time.sleep(0.05)
        return stats

    def stop(self):
        self.process.terminate()
        self.process.wait()


def relay_figures(before, after):
    figures = {}
    for port, counts in after["ports"].items():
        for name, value in counts.items():
            figures[f"{name}_{port}"] = value - before["ports"][port][name]
    return figures


def tool_run(binary, blitzmax, relay=None):
    """Wall seconds to "PROCESS COMPLETE!", CPU seconds, peak RSS in MiB,
    and what the server and the relay saw."""
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), blitzmax], check=True)
    clear_server_log()
    relay_before = relay.settled() if relay else None
    nginx_before = nginx_cpu_seconds()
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
    run = {"time": elapsed, "cpu": usage.ru_utime + usage.ru_stime,
           "user": usage.ru_utime, "system": usage.ru_stime,
           "switches": usage.ru_nvcsw + usage.ru_nivcsw, "voluntary": usage.ru_nvcsw,
           "rss": usage.ru_maxrss / 1024, **what_nginx_sent()}
    if nginx_before is not None:
        run["nginx_cpu"] = nginx_cpu_seconds() - nginx_before
    if relay:
        run.update(relay_figures(relay_before, relay.settled()))
    return run


def requests_made(run):
    """The answers the server sent in the run (nginx's access log), or the
    pages the server saw asked for; none when neither is known."""
    if run.get("requests"):
        return run["requests"]
    try:
        return len(requested_targets())
    except OSError:
        return None


def print_what_was_sent(run):
    """The server's and the relay's figures of a run."""
    if "bytes" in run:
        print(f"nginx sent {run['bytes'] / MB:.1f} MB in {run['requests']} answers"
              f" ({run['gzipped']} gzipped), using {run['nginx_cpu']:.2f} s of CPU")
        if run["handshakes"]:
            print(f"TLS handshakes (connections on 443): {run['handshakes']}"
                  f" ({run['full_handshakes']} full, the others resumed); nginx closed"
                  f" {run['closed_by_server']}; goal at most {run['handshakes_allowed']}")
    if "connections_80" in run:
        print(f"relay: connections on 80: {run['connections_80']}, on 443:"
              f" {run['connections_443']}; to the tool"
              f" {(run['to_client_80'] + run['to_client_443']) / MB:.1f} MB, to the wiki"
              f" {(run['to_server_80'] + run['to_server_443']) / MB:.2f} MB")


def compare(plain_path, https_path, goal):
    with open(plain_path) as f:
        plain = json.load(f)
    with open(https_path) as f:
        https = json.load(f)
    ratio = https["time"] / plain["time"]
    print(f"ratio HTTPS / plain HTTP, wall time: {ratio:.2f}" +
          (f" (goal at most {goal})" if goal else ""))
    if plain.get("bytes") and https.get("bytes"):
        print(f"bytes nginx sent, HTTPS / plain HTTP: {https['bytes'] / plain['bytes']:.0%}" +
              (" (goal at most 30% with gzip)" if https.get("gzipped") else ""))
    if "to_client_80" in plain and "to_client_443" in https:
        received = https["to_client_80"] + https["to_client_443"]
        print(f"bytes the tool received at the relay (TLS's included), HTTPS / plain HTTP: "
              f"{received / (plain['to_client_80'] + plain['to_client_443']):.0%}")


def loop_run(fetch_loop, targets):
    started = time.monotonic()
    subprocess.run([fetch_loop, HOST], input="".join(t + "\n" for t in targets).encode(),
                   check=True)
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool", nargs="?")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--delay", type=int, default=0, help="the server's delay, in ms")
    parser.add_argument("--tool-only", action="store_true")
    parser.add_argument("--summary")
    parser.add_argument("--relay", type=int, metavar="MS",
                        help="reach the wiki through a relay that delays each direction by MS ms")
    parser.add_argument("--compare", nargs=2, metavar=("PLAIN", "HTTPS"))
    parser.add_argument("--goal", type=float, help="the goal of the compared wall times' ratio")
    args = parser.parse_args()
    if args.compare:
        compare(*args.compare, args.goal)
        return
    binary = os.path.abspath(args.tool)
    with tempfile.TemporaryDirectory() as root:
        relay = Relay(args.relay, root) if args.relay else None
        try:
            runs = [tool_run(binary, os.path.join(root, "BlitzMax"), relay)
                    for _ in range(args.rounds)]
        finally:
            if relay:
                relay.stop()
        targets = requested_targets()
        most = os.path.join(os.environ["WIKI_RUN_DIR"], "most-connections")
        most_connections = open(most).read().strip() if os.path.exists(most) else None
        loops = []
        if not args.tool_only:
            fetch_loop = os.path.join(root, "fetch_loop")
            subprocess.run(["cc", "-O2", "-o", fetch_loop,
                            os.path.join(TOP, "bench", "fetch_loop.c")], check=True)
            loops = [loop_run(fetch_loop, targets) for _ in range(args.rounds)]
    best = min(runs, key=lambda r: r["time"])
    if args.summary:
        with open(args.summary, "w") as f:
            json.dump(best, f)
    if not args.tool_only:
        print(f"pages fetched per run: {len(targets)}" +
              (f", server delay {args.delay} ms" if args.delay else ""))
    times = ", ".join(f"{r['time']:.2f}" for r in runs)
    print(f"tool, start to PROCESS COMPLETE!: best {best['time']:.2f} s (of {len(runs)}: {times})")
    least = min(runs, key=lambda r: r["cpu"])
    pages = requests_made(best)
    print(f"tool CPU time: {least['cpu']:.2f} s (user {least['user']:.2f} + system "
          f"{least['system']:.2f}); context switches: {least['switches']}"
          f" ({least['voluntary']} voluntary)" +
          (f", {least['switches'] / pages:.2f} per page ({least['voluntary'] / pages:.2f}"
           f" voluntary)" if pages else "") +
          f"; peak RSS: {max(r['rss'] for r in runs):.1f} MiB")
    print_what_was_sent(best)
    if args.tool_only:
        return
    loop_best = min(loops)
    print(f"C fetch loop, same targets one after the other: best {loop_best:.2f} s "
          f"(of {len(loops)}: {', '.join(f'{t:.2f}' for t in loops)})")
    print(f"ratio tool / C loop: {best['time'] / loop_best:.2f}")
    if args.delay:
        floor = len(targets) * args.delay / 1000
        print(f"sequential floor, {len(targets)} x {args.delay} ms: {floor:.2f} s; "
              f"tool / floor: {best['time'] / floor:.2f}")
    if most_connections:
        print(f"most connections open at once at the server: {most_connections}")


if __name__ == "__main__":
    main()
