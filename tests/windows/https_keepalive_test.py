#!/usr/bin/env python3
"""The Windows program over HTTPS through Schannel, against servers that keep
connections or do not (the servers of tests/https_keepalive_test.py): its
run must give the POSIX program's bytes (standard output, the exit status,
the problems, the reference page, the logo and the keyword file), be the
plain sample wiki's run, and pass the same checks of what the server saw:
HTTP/1.1 requests asking for gzip, as many requests as the plain run, and
over nginx at most 4 TLS handshakes besides those nginx's closes made
necessary (Wine's Schannel resumes no session: each is a full handshake).

    https_keepalive_test.py POSIX-PROGRAM WINDOWS-PROGRAM SERVER

SERVER names one of that test's SERVERS. Each program runs in a network
namespace of its own with its own server, side by side; the Windows program
with a Wine of its own there (tests/windows/own-wine.sh, which needs
WINEPREFIX).
"""
import concurrent.futures
import os
import sys
import tempfile
import unittest

from wine_paths import windows_path

# The tests' folder first: there https_keepalive_test and the
# whole_program_test it imports are the POSIX program's.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import https_keepalive_test as keepalive  # noqa: E402

POSIX_PROGRAM = None
WINDOWS_PROGRAM = None
SERVER = None


class WindowsKeptConnectionsTest(keepalive.KeptRunChecks, unittest.TestCase):
    def test_the_posix_programs_bytes_over_kept_connections(self):
        with tempfile.TemporaryDirectory() as work:
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                posix = pool.submit(keepalive.KeptRun, work, SERVER, [POSIX_PROGRAM])
                windows = pool.submit(keepalive.KeptRun, work, SERVER, ["wine", WINDOWS_PROGRAM],
                                      answer=windows_path,
                                      wrapper=[os.path.join(HERE, "own-wine.sh")])
                posix, windows = posix.result(), windows.result()
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertEqual(windows.status, posix.status, windows.stderr)
        self.assertEqual(windows.problems(), posix.problems())
        self.assertEqual(windows.files, posix.files)
        for check in self.checks():
            with self.subTest(check=check.__name__):
                check(windows)


if __name__ == "__main__":
    POSIX_PROGRAM, WINDOWS_PROGRAM = (os.path.abspath(p) for p in sys.argv[1:3])
    SERVER = sys.argv[3]
    if not os.path.exists(POSIX_PROGRAM):
        sys.exit(f"No POSIX program at {POSIX_PROGRAM}: build it first (the default preset)")
    if SERVER not in keepalive.SERVERS:
        sys.exit(f"No server {SERVER}: one of {', '.join(keepalive.SERVERS)}")
    del sys.argv[1:4]
    unittest.main()
