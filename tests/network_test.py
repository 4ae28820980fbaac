#!/usr/bin/env python3
"""Whole-program tests of the real network: a wiki behind HTTPS, refused
certificates, failures that pass on a second try, and wikis that give
nothing. Each run serves a wiki with tests/with-sample-wiki.sh in a private
network namespace and compares the run with an undisturbed one.

    network_test.py path/to/kelvara-docs CLEAN_WIKI_FOLDER [TEST...]

CLEAN_WIKI_FOLDER holds (or gets, made by bench/make_large_wiki.py) a wiki
laid out like sample-wiki/ whose every page answers well.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import wiki_log

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVE = os.path.join(TOP, "tests", "with-sample-wiki.sh")
BINARY = None
CLEAN_WIKI = None

# What runs inside the namespace: the tool with its folder answered, its
# streams and status kept, and the server's logs copied out.
INSIDE = r'''
out=$1; binary=$2; blitzmax=$3
status=0
echo "$blitzmax" | "$binary" > "$out/stdout" 2> "$out/stderr" || status=$?
echo "$status" > "$out/status"
cp "$WIKI_RUN_DIR"/*.log "$out"/ 2>/dev/null || true
'''


class Run:
    def __init__(self, folder, blitzmax):
        def read(name):
            path = os.path.join(folder, name)
            return open(path, "rb").read() if os.path.exists(path) else b""
        self.status = int(read("status"))
        self.stdout = read("stdout")
        self.stderr = read("stderr")
        self.access_log = read("access.log").decode("latin-1").splitlines()
        self.targets = read("targets.log").decode("latin-1").splitlines()
        self.files = {}
        for path in ["docs/html/Modules/commands.txt",
                     "mod/kelvara.mod/engine.mod/doc/commands.html",
                     "mod/kelvara.mod/engine.mod/doc/logo.png"]:
            full = os.path.join(blitzmax, path)
            self.files[path] = open(full, "rb").read() if os.path.exists(full) else None
        self.files["doc folder"] = os.path.isdir(
            os.path.join(blitzmax, "mod/kelvara.mod/engine.mod/doc"))

    def problems(self):
        """Standard error without the chooser's prompt."""
        return [line for line in self.stderr.split(b"\n")
                if line and not line.startswith(b"Select your BlitzMax directory: ")]


def run_tool(work, *server_options):
    """One run of the tool on a fresh BlitzMax folder, the wiki served as
    the options say."""
    folder = tempfile.mkdtemp(dir=work)
    blitzmax = os.path.join(folder, "BlitzMax")
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), blitzmax], check=True)
    subprocess.run([SERVE, *server_options, "bash", "-c", INSIDE, "inside", folder, BINARY,
                    blitzmax], check=True, timeout=600)
    return Run(folder, blitzmax)


def most_at_once(access_log, port):
    """The most requests on `port` that nginx served at the same time, from
    when each ended and how long it took."""
    events = []
    for line in access_log:
        fields = line.split(" ")
        if fields[0] != str(port):
            continue
        end, took = float(fields[1]), float(fields[2])
        events += [(end - took, 1), (end, -1)]
    most = now = 0
    for _, change in sorted(events, key=lambda e: (e[0], e[1])):
        now += change
        most = max(most, now)
    return most


class NetworkTest(unittest.TestCase):
    plain = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.plain = run_tool(cls.work, "--wiki", CLEAN_WIKI)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def assertLikeThePlainRun(self, run):
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.problems(), [])
        self.assertEqual(run.stdout, self.plain.stdout)
        self.assertEqual(run.files, self.plain.files)

    def assertNothingChanged(self, run, line):
        """Banner, the first categories, no completion; one problem line; the
        BlitzMax folder as make-blitzmax.sh made it."""
        self.assertEqual(run.status, 1)
        self.assertEqual(run.problems(), [b"kelvara-docs: " + line])
        self.assertNotIn(b"PROCESS COMPLETE!", run.stdout)
        self.assertTrue(run.stdout.endswith(b"\r\n#######################################\r\n"
                                            b"Exiting in 5 seconds..\r\n"), run.stdout[-200:])
        self.assertFalse(run.files["doc folder"])
        self.assertEqual(run.files["docs/html/Modules/commands.txt"],
                         b"Print|/docs/html/Modules/brl.standardio.html#Print\r\n"
                         b"Input|/docs/html/Modules/brl.standardio.html#Input\r\n")

    def test_the_plain_run_does_the_whole_job(self):
        self.assertEqual(self.plain.status, 0, self.plain.stderr)
        self.assertIn(b"PROCESS COMPLETE!", self.plain.stdout)
        self.assertGreater(self.plain.stdout.count(b"' done."), 30)

    def test_a_wiki_that_moved_to_https(self):
        run = run_tool(self.work, "--wiki", CLEAN_WIKI, "--https", "good")
        self.assertLikeThePlainRun(run)
        ports = [line.split(" ")[0] for line in run.access_log]
        # One answer on port 80 moves the wiki; every page is read on 443.
        self.assertEqual(ports.count("80"), 1)
        self.assertEqual(ports.count("443"), len(self.plain.access_log))
        self.assertLessEqual(most_at_once(run.access_log, 443), 4)
        # The pages share kept connections: one handshake for each of the
        # fetcher's four, as nginx keeps every connection open; the first
        # is the only full one, the others resume its session.
        on_443 = wiki_log.connections(wiki_log.access_log(run.access_log), 443)
        self.assertLessEqual(len(on_443), wiki_log.MOST_CONNECTIONS)
        self.assertEqual([serial for serial, requests in on_443.items()
                          if not requests[0].resumed], [min(on_443)])

    def test_refused_certificates_change_nothing(self):
        cases = [("self-signed", b"the certificate is not trusted (self-signed)"),
                 ("wrong-name", b"the certificate is for another name"),
                 ("expired", b"the certificate has expired or is not valid yet"),
                 ("untrusted", b"the certificate is not trusted (unknown issuer)")]
        # The runs, each in a namespace of its own, go side by side.
        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            runs = list(pool.map(
                lambda cert: run_tool(self.work, "--wiki", CLEAN_WIKI, "--https", cert),
                [cert for cert, _ in cases]))
        for (cert, reason), run in zip(cases, runs):
            with self.subTest(cert=cert):
                self.assertNothingChanged(run, b"www.kelvara.com: " + reason +
                                          b"; nothing was changed")

    def test_first_tries_that_fail_in_four_ways(self):
        run = run_tool(self.work, "--wiki", CLEAN_WIKI, "--fail", "first")
        self.assertLikeThePlainRun(run)
        # Every page asked for twice: the failed try and the good one.
        self.assertEqual(len(run.targets), 2 * len(set(run.targets)))

    def test_a_wiki_that_answers_every_request_with_503(self):
        run = run_tool(self.work, "--wiki", CLEAN_WIKI, "--fail", "always")
        self.assertNothingChanged(run, b"www.kelvara.com answered but gave no command "
                                       b"(33 category pages answered 503); nothing was changed")
        # The first page had its three tries; the wiki having answered no page
        # then, every other page had one.
        self.assertEqual(len(run.targets), 33 + 2)

    def test_a_wiki_that_moved_to_an_https_server_that_does_not_answer(self):
        run = run_tool(self.work, "--wiki", CLEAN_WIKI, "--https", "none")
        self.assertNothingChanged(run, b"cannot reach www.kelvara.com (the connection was "
                                       b"refused over HTTPS); nothing was changed")


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    CLEAN_WIKI = os.path.abspath(sys.argv.pop(1))
    if not os.path.isdir(os.path.join(CLEAN_WIKI, "pages")):
        subprocess.run([sys.executable, os.path.join(TOP, "bench", "make_large_wiki.py"),
                        CLEAN_WIKI, "--pages", "60", "--seed", "3"], check=True)
    unittest.main()
