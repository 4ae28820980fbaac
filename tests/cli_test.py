#!/usr/bin/env python3
"""Whole-program tests of the tool's console dialogue: the built binary run
as a user would, with its chooser answered on standard input."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = None

SEPARATOR = b"#" * 39
BANNER = [
    b"Title: Kelvara Docs Builder",
    b"Description: Downloads Kelvara commands and adds them to the MaxIDE "
    b"syntax highlighting and generates a HTML help page.",
    b"",
    SEPARATOR,
    b"Please choose your BlitzMax path!",
]
CLOSING = [b"", SEPARATOR, b"PROCESS COMPLETE!", b"Exiting in 5 seconds.."]


def transcript(lines):
    return b"".join(line + b"\r\n" for line in lines)


def run(answers, cwd):
    started = time.monotonic()
    result = subprocess.run([BINARY], input=answers, cwd=cwd,
                            capture_output=True, timeout=60)
    return result, time.monotonic() - started


class ConsoleDialogueTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_cancel_at_first_prompt(self):
        result, elapsed = run(b"\n", self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, transcript(BANNER + [b"Exiting in 2 seconds.."]))
        self.assertGreaterEqual(elapsed, 2.0)

    def test_end_of_input_is_a_cancel(self):
        result, _ = run(b"", self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, transcript(BANNER + [b"Exiting in 2 seconds.."]))

    def test_invalid_folders_then_one_whose_maxide_is_a_folder(self):
        blitzmax = os.path.join(self.root, "Blitz Max")
        os.makedirs(os.path.join(blitzmax, "maxide.exe"))
        os.makedirs(os.path.join(self.root, "empty"))
        # A relative answer counts from the folder the tool was started in.
        answers = f"empty\n{self.root}/missing\nBlitz Max\n".encode()
        result, elapsed = run(answers, self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, transcript(
            BANNER + [b"Invalid Path!", b"Invalid Path!", b"Path OK!", b""] + CLOSING))
        self.assertGreaterEqual(elapsed, 5.0)
        self.assertIn(b"Select your BlitzMax directory", result.stderr)

    def test_cancel_after_an_invalid_folder(self):
        result, _ = run(b"nowhere\n\n", self.root)
        self.assertEqual(result.stdout, transcript(
            BANNER + [b"Invalid Path!", b"Exiting in 2 seconds.."]))
        self.assertEqual(result.returncode, 0)

    def test_closed_standard_output_ends_with_status_255(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as stdout:
            result = subprocess.run([BINARY], input=b"\n", stdout=stdout,
                                    stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stderr, b"Error writing to stream")


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
