#!/usr/bin/env python3
"""Whole-program tests of the real network: a wiki behind HTTPS, refused
certificates, failures that pass on a second try, and wikis that give
nothing; a wiki on IPv6 only, and a name whose first address refuses or
drops its connects; the wiki reached only through a proxy (Debian's
tinyproxy) over plain HTTP and HTTPS, with and without credentials, and
proxies that refuse or cannot be used. Each run serves a wiki with
tests/with-sample-wiki.sh in a private network namespace and compares the
run with an undisturbed one.

    network_test.py path/to/kelvara-docs CLEAN_WIKI_FOLDER [--prepare | TEST...]

CLEAN_WIKI_FOLDER holds (or gets, made by bench/make_large_wiki.py) a wiki
laid out like sample-wiki/ whose every page answers well, and the plain run
on it that every run here is compared with: --prepare makes both, once, so
that the tests can run side by side, each on its own.
"""
import concurrent.futures
import os
import pickle
import shutil
import subprocess
import sys
import tempfile
import unittest

from served_run import ServedRun, TOP
import wiki_log

BINARY = None
CLEAN_WIKI = None
# Where tests/with-sample-wiki.sh --proxy serves tinyproxy.
PROXY = "http://127.0.0.1:3128"


def run_tool(work, *server_options, environment=()):
    """One run of the tool on a fresh BlitzMax folder, the wiki served as
    the options say, with the environment variables ("NAME=VALUE") given."""
    return ServedRun(work, server_options, ["env", *environment, BINARY])


def side_by_side(work, runs):
    """The runs, each given as (server options, environment variables), at
    the same time, each in a namespace of its own."""
    with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
        return list(pool.map(lambda run: run_tool(work, *run[0], environment=run[1]), runs))


def most_at_once(access_log, port):
    """The most requests on `port` that nginx served at the same time, from
    when each ended and how long it took."""
    events = []
    for request in access_log:
        if request.port == port:
            events += [(request.ended - request.took, 1), (request.ended, -1)]
    most = now = 0
    for _, change in sorted(events, key=lambda e: (e[0], e[1])):
        now += change
        most = max(most, now)
    return most


def plain_run_file():
    return os.path.join(CLEAN_WIKI, "plain-run.pickle")


def prepare():
    """The plain run on the clean wiki, kept beside it."""
    work = os.path.join(CLEAN_WIKI, "plain-run")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    plain = run_tool(work, "--wiki", CLEAN_WIKI)
    with open(plain_run_file(), "wb") as f:
        pickle.dump(plain, f)


class CleanWikiRuns(unittest.TestCase):
    """Runs compared with the plain one: the clean wiki, over IPv4, direct."""
    plain = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        with open(plain_run_file(), "rb") as f:
            cls.plain = pickle.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def assertLikeThePlainRun(self, run):
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.problems(), [])
        self.assertEqual(run.stdout, self.plain.stdout)
        self.assertEqual((run.files, run.doc_folder), (self.plain.files, self.plain.doc_folder))

    def assertNothingChanged(self, run, line):
        """Banner, the first categories, no completion; one problem line; the
        BlitzMax folder as make-blitzmax.sh made it."""
        self.assertEqual(run.status, 1)
        self.assertEqual(run.problems(), [b"kelvara-docs: " + line])
        self.assertNotIn(b"PROCESS COMPLETE!", run.stdout)
        self.assertTrue(run.stdout.endswith(b"\r\n#######################################\r\n"
                                            b"Exiting in 5 seconds..\r\n"), run.stdout[-200:])
        self.assertFalse(run.doc_folder)
        self.assertEqual(run.files["keyword file"],
                         b"Print|/docs/html/Modules/brl.standardio.html#Print\r\n"
                         b"Input|/docs/html/Modules/brl.standardio.html#Input\r\n")


class NetworkTest(CleanWikiRuns):
    def test_the_plain_run_does_the_whole_job(self):
        self.assertEqual(self.plain.status, 0, self.plain.stderr)
        self.assertIn(b"PROCESS COMPLETE!", self.plain.stdout)
        self.assertGreater(self.plain.stdout.count(b"' done."), 30)

    def test_a_wiki_that_moved_to_https(self):
        run = run_tool(self.work, "--wiki", CLEAN_WIKI, "--https", "good")
        self.assertLikeThePlainRun(run)
        ports = [request.port for request in run.access_log]
        # One answer on port 80 moves the wiki; every page is read on 443.
        self.assertEqual(ports.count(80), 1)
        self.assertEqual(ports.count(443), len(self.plain.access_log))
        self.assertLessEqual(most_at_once(run.access_log, 443), 4)
        # The pages share kept connections: one handshake for each of the
        # fetcher's four, as nginx keeps every connection open; the first
        # is the only full one, the others resume its session.
        on_443 = wiki_log.connections(run.access_log, 443)
        self.assertLessEqual(len(on_443), wiki_log.MOST_CONNECTIONS)
        self.assertEqual([serial for serial, requests in on_443.items()
                          if not requests[0].resumed], [min(on_443)])

    def test_refused_certificates_change_nothing(self):
        cases = [("self-signed", b"the certificate is not trusted (self-signed)"),
                 ("wrong-name", b"the certificate is for another name"),
                 ("expired", b"the certificate has expired or is not valid yet"),
                 ("untrusted", b"the certificate is not trusted (unknown issuer)")]
        runs = side_by_side(self.work, [(["--wiki", CLEAN_WIKI, "--https", cert], [])
                                        for cert, _ in cases])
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


class AddressTest(CleanWikiRuns):
    """The wiki on IPv6 only, and a name with two addresses whose first
    (IPv6, which the resolver puts first) refuses or drops every connect."""

    def test_the_wiki_on_ipv6_only(self):
        run = run_tool(self.work, "--wiki", CLEAN_WIKI, "--listen", "::1")
        self.assertEqual(run.resolved, ["::1"])
        self.assertLikeThePlainRun(run)

    def test_the_first_address_refuses_or_drops(self):
        refusing, dropping = side_by_side(self.work, [
            (["--wiki", CLEAN_WIKI, "--resolves-to", "::1 127.0.0.1"], []),
            (["--wiki", CLEAN_WIKI, "--resolves-to", "::1 127.0.0.1", "--silent", "::1"], []),
        ])
        for run in (refusing, dropping):
            self.assertEqual(run.resolved, ["::1", "127.0.0.1"])
            self.assertLikeThePlainRun(run)
        # The race gives up on the dropping address after a quarter of a
        # second and goes to it no more: well within the 30 s of a connect's
        # time-out, which a run that waited for it would pass.
        self.assertLess(dropping.seconds, 30)


class ProxyTest(CleanWikiRuns):
    """The wiki through tinyproxy, whose namespace alone resolves the wiki's
    name (unless the run's --resolves-to says otherwise)."""

    def assertThroughTheProxy(self, run, secure):
        self.assertEqual(run.resolved, [])
        self.assertLikeThePlainRun(run)
        pages = len(self.plain.access_log)
        requests = [line for line in run.proxy_log if "]: Request (" in line]
        plain = [r for r in requests if "GET http://www.kelvara.com/wiki/index.php?title=" in r]
        tunnels = [r for r in requests if "CONNECT www.kelvara.com:443 HTTP/1.1" in r]
        if secure:
            # The move to HTTPS asked in plain, then every page over TLS in
            # the proxy's tunnels.
            self.assertEqual(len(plain), 1)
            self.assertGreater(len(tunnels), 0)
            self.assertEqual([request.port for request in run.access_log],
                             [80] + [443] * pages)
        else:
            self.assertEqual((len(plain), len(tunnels)), (pages, 0))

    def test_plain_http_and_https_through_the_proxy(self):
        plain, secure = side_by_side(self.work, [
            (["--wiki", CLEAN_WIKI, "--proxy"], ["http_proxy=" + PROXY]),
            (["--wiki", CLEAN_WIKI, "--proxy", "--https", "good"],
             ["http_proxy=" + PROXY, "HTTPS_PROXY=" + PROXY]),
        ])
        self.assertThroughTheProxy(plain, secure=False)
        self.assertThroughTheProxy(secure, secure=True)

    def test_a_proxy_that_wants_credentials(self):
        """The password is "s3cr.t", its "." written %2E in the settings."""
        server = ["--wiki", CLEAN_WIKI, "--https", "good", "--proxy", "--proxy-user", "alice:s3cr.t"]
        with_them = f"http://alice:s3cr%2Et@{PROXY[7:]}"
        wrong = f"http://alice:wrong@{PROXY[7:]}"
        runs = side_by_side(self.work, [
            (server, ["http_proxy=" + with_them, "https_proxy=" + with_them]),
            (server, ["http_proxy=" + PROXY, "https_proxy=" + PROXY]),
            # Plain HTTP direct, HTTPS only through the proxy: its tunnel refused.
            (server + ["--resolves-to", "127.0.0.1"], ["https_proxy=" + PROXY]),
            (server + ["--resolves-to", "127.0.0.1"], ["https_proxy=" + wrong]),
        ])
        self.assertThroughTheProxy(runs[0], secure=True)
        refusal = b"www.kelvara.com: the proxy http://127.0.0.1:3128 "
        for run, line in zip(runs[1:], [b"answered 407 Proxy Authentication Required",
                                        b"answered 407 Proxy Authentication Required",
                                        # tinyproxy's answer to a wrong password
                                        b"refused the tunnel with status 401"]):
            self.assertNothingChanged(run, refusal + line + b"; nothing was changed")
        for run in runs:
            for secret in (b"s3cr", b"wrong", b"alice"):
                self.assertNotIn(secret, run.stdout + run.stderr)

    def test_proxies_that_are_not_used(self):
        """no_proxy naming the wiki, a proxy that is not there, a setting
        the tool cannot use: the last two change nothing and never contact
        the wiki."""
        direct = ["--wiki", CLEAN_WIKI, "--proxy", "--resolves-to", "127.0.0.1"]
        bypassed, missing, unusable = side_by_side(self.work, [
            (direct, ["http_proxy=" + PROXY, "no_proxy=localhost,kelvara.com"]),
            (["--wiki", CLEAN_WIKI], ["http_proxy=http://127.0.0.1:9"]),
            (["--wiki", CLEAN_WIKI], ["https_proxy=socks5://127.0.0.1:1080"]),
        ])
        self.assertLikeThePlainRun(bypassed)
        self.assertEqual([line for line in bypassed.proxy_log if "]: Request (" in line], [])
        self.assertNothingChanged(missing, b"cannot reach www.kelvara.com (the connection was "
                                           b"refused through the proxy http://127.0.0.1:9); "
                                           b"nothing was changed")
        self.assertNothingChanged(unusable, b"www.kelvara.com: the proxy setting https_proxy "
                                            b"cannot be used (only http:// proxies are "
                                            b"supported); nothing was changed")
        for run in (missing, unusable):
            self.assertEqual(run.access_log, [])


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    CLEAN_WIKI = os.path.abspath(sys.argv.pop(1))
    if not os.path.isdir(os.path.join(CLEAN_WIKI, "pages")):
        subprocess.run([sys.executable, os.path.join(TOP, "bench", "make_large_wiki.py"),
                        CLEAN_WIKI, "--pages", "60", "--seed", "3"], check=True)
    # --prepare makes the clean wiki's plain run, before the runs that share it.
    if sys.argv[1:] == ["--prepare"]:
        prepare()
    else:
        unittest.main()
