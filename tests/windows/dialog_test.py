#!/usr/bin/env python3
"""The shell's folder browser of the Windows program, answered with keys,
and the console window it runs in. With a console on standard input (a
pseudo-terminal, which Wine makes a console of the program's own, as
Explorer does for a double-click) the program shows the dialog; Escape
cancels it, and a folder's name typed into it and Return choose that
folder. The POSIX program, answered on standard input, gives the bytes to
expect. A run that reports problems in a console of its own keeps the
window open until Enter is pressed; started from a console shell, it ends
on its own. Each run saves a picture of its dialog in SCREENSHOT-FOLDER.

Run with a 24-bit display, where the wiki is served and Wine has a
wineserver of its own:
    with-sample-wiki.sh xvfb-run -a -s "-screen 0 1024x768x24" own-wine.sh \\
        python3 dialog_test.py POSIX-PROGRAM WINDOWS-PROGRAM SCREENSHOT-FOLDER
"""
import concurrent.futures
import getpass
import os
import pty
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import whole_program_test as programs

DIALOG_TITLE = "^Browse for Folder$"
CLOSING_PROMPT = programs.CLOSING_PROMPT
SCREENSHOTS = None


def desktop():
    """The Desktop folder of Wine's user, where the dialog's tree starts."""
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", getpass.getuser(),
                        "Desktop")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=60,
                          check=True).stdout


def find_window(title, within=60):
    """The first visible window whose name matches `title`, once there is
    one, within `within` seconds. Each search that fails is made again: X
    answers an error when a window goes away while xdotool reads it, as
    Wine's short-lived windows do while the dialog opens."""
    deadline = time.monotonic() + within
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               capture_output=True, text=True, timeout=within)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        if time.monotonic() > deadline:
            raise AssertionError(f"no window {title} within {within} s: {found.stderr}")
        time.sleep(0.2)


def png_of_xwd(dump):
    """A PNG of a window dump of xwd, 32 bits a pixel (a 24-bit display)."""
    fields = struct.unpack_from(">25I", dump)
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    if bits_per_pixel != 32:
        raise ValueError(f"a window dump of {bits_per_pixel} bits a pixel; run Xvfb at 24 bits")
    pixels = dump[header_size + 12 * colours:]
    order = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    rows = []
    for y in range(height):
        values = struct.unpack_from(f"{order}{width}I", pixels, y * bytes_per_line)
        rows.append(b"\0" + bytes(((v & mask) >> shift) for v in values
                                  for mask, shift in zip(masks, shifts)))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def save_screenshot(window, name):
    dump = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True, check=True,
                          timeout=60).stdout
    os.makedirs(SCREENSHOTS, exist_ok=True)
    with open(os.path.join(SCREENSHOTS, name + ".png"), "wb") as f:
        f.write(png_of_xwd(dump))


def answer_dialog(keys, cwd, screenshot, shell=()):
    """Runs the Windows program with a console on standard input (started
    by `shell` when given, which then shares that console), waits for its
    dialog, saves a picture of it named `screenshot` and answers it with
    `keys` (xdotool "type" and "key" steps). When the run asks for Enter to
    close its window, checks that it waits, then presses Enter. Its run,
    and whether it asked."""
    console, terminal = pty.openpty()
    program = programs.windows_path(programs.WINDOWS_PROGRAM) if shell else programs.WINDOWS_PROGRAM
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        process = subprocess.Popen(["wine", *shell, program], stdin=terminal, stdout=stdout,
                                   stderr=stderr, cwd=cwd)
        os.close(terminal)
        try:
            window = find_window(DIALOG_TITLE)
            time.sleep(0.5)
            save_screenshot(window, screenshot)
            for step, text in keys:
                xdotool(step, "--window", window, text)
            asked = wait_for_end_or_prompt(process, stderr)
            if asked:
                time.sleep(1)
                if process.poll() is not None:
                    raise AssertionError("the run asked for Enter but did not wait for it")
                os.write(console, b"\r")
            process.wait(timeout=60)
        finally:
            process.kill()
            os.close(console)
        stdout.seek(0)
        stderr.seek(0)
        run = subprocess.CompletedProcess(process.args, process.returncode, stdout.read(),
                                          stderr.read())
    return programs.Run(run), asked


def wait_for_end_or_prompt(process, stderr, timeout=300):
    """Whether the closing prompt appears on standard error before the
    process ends."""
    deadline = time.monotonic() + timeout
    while process.poll() is None and time.monotonic() < deadline:
        stderr.seek(0)
        if stderr.read().endswith(CLOSING_PROMPT):
            return True
        time.sleep(0.2)
    stderr.seek(0)
    return stderr.read().endswith(CLOSING_PROMPT)


def side_by_side(posix_answers, keys, cwd, screenshot, shell=()):
    """The POSIX program answered on standard input and the Windows program
    answered in its dialog, at the same time; their two runs, and whether
    the Windows program asked for Enter."""
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        posix = pool.submit(programs.run_posix, posix_answers, cwd)
        windows, asked = answer_dialog(keys, cwd, screenshot, shell)
        return posix.result(), windows, asked


class DialogTest(programs.Workspace):
    def setUp(self):
        super().setUp()
        # The prefix is this test's own copy: its Desktop becomes a folder of
        # its own instead of the link to the home folder.
        if os.path.islink(desktop()):
            os.remove(desktop())
        os.makedirs(desktop(), exist_ok=True)

    def test_escape_cancels(self):
        posix, windows, asked = side_by_side(b"\n", [("key", "Escape")], self.root,
                                             "escape_cancels")
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertTrue(windows.stdout.endswith(b"\r\nExiting in 2 seconds..\r\n"))
        self.assertEqual(windows.status, 0)
        self.assertFalse(asked)
        self.assertEqual(windows.stderr, b"")  # no prompt: the dialog asked

    def choose_typed_folder(self, screenshot, shell=()):
        """The whole job for a folder typed into the dialog; the two runs and
        whether the Windows program asked for Enter. The sample wiki has
        pages that fail on purpose: the run reports them."""
        name = "Kelvara BlitzMax"
        chosen = os.path.join(desktop(), name)
        programs.make_blitzmax(chosen)
        reference = os.path.join(self.root, name)
        programs.make_blitzmax(reference)
        posix, windows, asked = side_by_side(f"{reference}\n".encode(),
                                             [("type", name), ("key", "Return")], self.root,
                                             screenshot, shell)
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertIn(b"Path OK!", windows.stdout)
        self.assertEqual(windows.status, posix.status, windows.stderr)
        self.assertEqual(posix.status, 1, posix.stderr)
        for output in programs.OUTPUTS:
            self.assertEqual(programs.read(os.path.join(chosen, output)),
                             programs.read(os.path.join(reference, output)), output)
        return posix, windows, asked

    def test_a_report_in_a_console_of_its_own_waits_for_enter(self):
        posix, windows, asked = self.choose_typed_folder("typed_folder")
        self.assertTrue(asked)
        # The problems, then the prompt, after the closing lines and pause.
        self.assertEqual(windows.problems(), posix.problems() + [CLOSING_PROMPT.rstrip(b"\n")])
        self.assertTrue(windows.stdout.endswith(b"\r\nExiting in 5 seconds..\r\n"))

    def test_a_report_in_a_console_shared_with_a_shell_ends_on_its_own(self):
        posix, windows, asked = self.choose_typed_folder("typed_folder_from_cmd", ("cmd", "/c"))
        self.assertFalse(asked)
        self.assertEqual(windows.problems(), posix.problems())


if __name__ == "__main__":
    programs.POSIX_PROGRAM = os.path.abspath(sys.argv.pop(1))
    programs.WINDOWS_PROGRAM = os.path.abspath(sys.argv.pop(1))
    SCREENSHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
