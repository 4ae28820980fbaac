#!/usr/bin/env python3
"""The shell's folder browser of the Windows program, answered with keys.
With a console on standard input (a pseudo-terminal, which Wine makes a
console) the program shows the dialog; Escape cancels it, and a folder's
name typed into it and Return choose that folder. The POSIX program,
answered on standard input, gives the bytes to expect.

Run with a display, where the wiki is served and Wine has a wineserver of
its own:
    with-sample-wiki.sh xvfb-run -a own-wine.sh python3 dialog_test.py \\
        POSIX-PROGRAM WINDOWS-PROGRAM
"""
import concurrent.futures
import getpass
import os
import pty
import subprocess
import sys
import time
import unittest

import whole_program_test as programs

DIALOG_TITLE = "^Browse for Folder$"


def desktop():
    """The Desktop folder of Wine's user, where the dialog's tree starts."""
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", getpass.getuser(),
                        "Desktop")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=60,
                          check=True).stdout


def answer_dialog(keys, cwd):
    """Runs the Windows program with a console on standard input, waits for
    its dialog and answers it with `keys` (xdotool "type" and "key" steps);
    its run."""
    console, terminal = pty.openpty()
    process = subprocess.Popen(["wine", programs.WINDOWS_PROGRAM], stdin=terminal,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
    os.close(terminal)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name", DIALOG_TITLE).split()[0]
        time.sleep(0.5)
        for step, text in keys:
            xdotool(step, "--window", window, text)
        stdout, stderr = process.communicate(timeout=300)
    finally:
        process.kill()
        os.close(console)
    return programs.Run(subprocess.CompletedProcess(process.args, process.returncode,
                                                    stdout, stderr))


def side_by_side(posix_answers, keys, cwd):
    """The POSIX program answered on standard input and the Windows program
    answered in its dialog, at the same time; their two runs."""
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        posix = pool.submit(programs.run_posix, posix_answers, cwd)
        windows = answer_dialog(keys, cwd)
        return posix.result(), windows


class DialogTest(programs.Workspace):
    def setUp(self):
        super().setUp()
        # The prefix is this test's own copy: its Desktop becomes a folder of
        # its own instead of the link to the home folder.
        if os.path.islink(desktop()):
            os.remove(desktop())
        os.makedirs(desktop(), exist_ok=True)

    def test_escape_cancels(self):
        posix, windows = side_by_side(b"\n", [("key", "Escape")], self.root)
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertTrue(windows.stdout.endswith(b"\r\nExiting in 2 seconds..\r\n"))
        self.assertEqual(windows.status, 0)
        self.assertEqual(windows.stderr, b"")  # no prompt: the dialog asked

    def test_a_typed_folder_is_chosen_and_used(self):
        name = "Kelvara BlitzMax"
        chosen = os.path.join(desktop(), name)
        programs.make_blitzmax(chosen)
        reference = os.path.join(self.root, name)
        programs.make_blitzmax(reference)
        posix, windows = side_by_side(f"{reference}\n".encode(),
                                      [("type", name), ("key", "Return")], self.root)
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertIn(b"Path OK!", windows.stdout)
        self.assertEqual(windows.status, posix.status, windows.stderr)
        for output in programs.OUTPUTS:
            self.assertEqual(programs.read(os.path.join(chosen, output)),
                             programs.read(os.path.join(reference, output)), output)


if __name__ == "__main__":
    programs.POSIX_PROGRAM = os.path.abspath(sys.argv.pop(1))
    programs.WINDOWS_PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
