#!/usr/bin/env python3
"""Whole-program tests of the sample wiki behind HTTPS, served by servers
that keep connections or do not: nginx with gzip on, closing each kept
connection after a few requests; a server that closes every connection
after its one answer without saying so; a server that answers HTTP/1.0,
each body ended by the close. Each run must be the run on the plain sample
wiki byte for byte (its transcript, its report, sample-wiki/expected/),
ask for each page as often, and keep its connections: HTTP/1.1 requests
that ask for gzip, and over nginx at most 4 TLS handshakes besides one for
each connection that nginx closed.

    https_keepalive_test.py path/to/kelvara-docs [TEST...]

Each server runs in a private network namespace of its own
(tests/with-sample-wiki.sh); the runs go side by side. The Windows program's
test (tests/windows/https_keepalive_test.py) takes its servers and checks
from here.
"""
import collections
import concurrent.futures
import os
import shutil
import sys
import tempfile
import unittest

import served_run
import whole_program_test as whole
import wiki_log

BINARY = None

# Few enough that nginx closes each kept connection several times a run.
KEEPALIVE_REQUESTS = 7
# How the wiki is served: tests/with-sample-wiki.sh's options.
SERVERS = {
    # nginx: pages gzipped, and so sent in chunks (their length is not known
    # ahead); each connection closed after its 7th answer, which says
    # "Connection: close".
    "nginx_gzip": ["--https", "good", "--gzip", "--keepalive-requests", str(KEEPALIVE_REQUESTS)],
    # Every connection closed after its one answer, which offered to keep it
    # (HTTP/1.1 with Content-Length): half at once, half when the next
    # request comes, which finds it closed before a status line; pages
    # gzipped.
    "close_after_one": ["--https", "good", "--answers", "close-after-one", "--gzip"],
    # HTTP/1.0: each body ends at the close.
    "http10": ["--https", "good", "--answers", "http10"],
}
# The servers that are nginx (the others, tests/delay_server.py, answer in
# the form --answers gives), and those that gzip.
NGINX = {server for server, options in SERVERS.items() if "--answers" not in options}
GZIP = {server for server, options in SERVERS.items() if "--gzip" in options}


class KeptRun(served_run.ServedRun):
    """A run with the wiki served by SERVERS[server]; the options as
    served_run.ServedRun takes them."""

    def __init__(self, work, server, command, **options):
        self.server = server
        super().__init__(work, SERVERS[server], command, **options)

    def requests_on(self, port):
        """(method, target, version, whether gzip was asked for; None when
        the log does not say) of each request that reached the server on
        `port` as a new request (not one that came after the server's close)."""
        if self.server in NGINX:
            return [(r.method, r.target, r.version, None)
                    for r in self.access_log if r.port == port]
        return [(r.method, r.target, r.version, "gzip" in r.accept_encoding.split(", "))
                for r in self.requests_log if r.port == port and not r.after_close]


class KeptRunChecks:
    """The checks of a run over HTTPS, for a unittest.TestCase."""

    def checks(self):
        return [self.assertLikeThePlainRun, self.assertAskedAsOftenAsThePlainRun,
                self.assertAskedToKeepConnections, self.assertGzippedWhereServed,
                self.assertFewHandshakes, self.assertOneMoreRequestAtMostAfterAClose]

    def assertLikeThePlainRun(self, run):
        """The transcript and the outputs of the run on the plain sample
        wiki, and its report as a run over HTTPS words it."""
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual(run.stdout, whole.transcript(
            whole.BANNER + [b"Path OK!", b""] + whole.walk_lines() + whole.OUTPUT_PHASE +
            whole.CLOSING))
        self.assertEqual(run.problems(), whole.fetch_problems(over_https=True))
        self.assertEqual(run.files["reference page"], whole.EXPECTED_PAGE)
        self.assertEqual(run.files["keyword file"],
                         run.keywords_before + whole.EXPECTED_KEYWORD_LINES)
        logo = os.path.join(served_run.TOP, "html", "logo.png")
        self.assertEqual(run.files["logo"], whole.read(logo))

    def assertAskedAsOftenAsThePlainRun(self, run):
        """Port 80 moved the first page to HTTPS, asked for as the plain run
        asks: HTTP/1.0, no Accept-Encoding. Over HTTPS every page was asked
        for as often as in the plain run, except that nginx's hang-up (444)
        on a kept connection looks to the client like a kept connection's
        normal end, so each try of that page may be asked once more on a
        new connection."""
        first = whole.EXPECTED["targets"][0]
        self.assertIn(run.requests_on(80), ([("GET", first, "HTTP/1.0", None)],
                                            [("GET", first, "HTTP/1.0", False)]))
        asked = collections.Counter(target for _, target, _, _ in run.requests_on(443))
        expected = collections.Counter(whole.EXPECTED["targets"])
        hang_ups = set(whole.EXPECTED["not_fetched"])
        self.assertEqual({t: n for t, n in asked.items() if t not in hang_ups},
                         {t: n for t, n in expected.items() if t not in hang_ups})
        for target in hang_ups:
            if run.server in NGINX:
                self.assertGreaterEqual(asked[target], expected[target], target)
                self.assertLessEqual(asked[target], 2 * expected[target], target)
            else:
                self.assertEqual(asked[target], expected[target], target)

    def assertAskedToKeepConnections(self, run):
        """Every request over HTTPS is HTTP/1.1, asking for gzip where the
        server's log shows the request's head."""
        requests = run.requests_on(443)
        self.assertEqual({version for _, _, version, _ in requests}, {"HTTP/1.1"})
        if run.server not in NGINX:
            self.assertEqual({gzip for _, _, _, gzip in requests}, {True})

    def assertGzippedWhereServed(self, run):
        """Over nginx with gzip on, every answer with a body came gzipped:
        the run above read them all decoded."""
        if run.server in NGINX & GZIP:
            self.assertEqual([r.target for r in run.access_log
                              if r.port == 443 and r.status != 444 and not r.gzipped], [])

    def assertFewHandshakes(self, run):
        """Over nginx: a TLS handshake (a connection on 443) for each of the
        4 connections held at once and one for each that nginx closed, after
        its KEEPALIVE_REQUESTS-th request or by hanging up. Connections did
        turn over."""
        if run.server not in NGINX:
            return
        on_443 = wiki_log.connections(run.access_log, 443)
        turned_over = [serial for serial, requests in on_443.items()
                       if requests[-1].number == KEEPALIVE_REQUESTS]
        self.assertGreater(len(turned_over), 0, "no connection reached keepalive_requests")
        self.assertLessEqual(len(on_443), wiki_log.handshakes_allowed(on_443, KEEPALIVE_REQUESTS),
                             {serial: len(requests) for serial, requests in on_443.items()})

    def assertOneMoreRequestAtMostAfterAClose(self, run):
        """Over the server that closes each connection after its one answer,
        half of them only when the next request has come: each such request
        was sent again on a new connection, once (no page is asked for on
        closed connections more often than on new ones, and the new ones
        were asked as often as in the plain run). No more than 4 connections
        at once."""
        if run.server in NGINX:
            return
        fresh = collections.Counter(r.target for r in run.requests_log
                                    if r.port == 443 and not r.after_close)
        after_close = collections.Counter(r.target for r in run.requests_log if r.after_close)
        if run.server == "close_after_one":
            self.assertGreater(sum(after_close.values()), 0, "no request came after a close")
        self.assertEqual({t: n for t, n in after_close.items() if n > fresh[t]}, {})
        self.assertLessEqual(run.most_connections, wiki_log.MOST_CONNECTIONS)


class KeptConnectionsTest(KeptRunChecks, unittest.TestCase):
    runs = {}

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        with concurrent.futures.ThreadPoolExecutor(len(SERVERS)) as pool:
            runs = {server: pool.submit(KeptRun, cls.work, server, [BINARY])
                    for server in SERVERS}
            cls.runs = {server: run.result() for server, run in runs.items()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_each_run_on_each_server(self):
        for server, run in self.runs.items():
            for check in self.checks():
                with self.subTest(server=server, check=check.__name__):
                    check(run)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
