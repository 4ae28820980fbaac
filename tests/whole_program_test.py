#!/usr/bin/env python3
"""Whole-program tests: the built binary run as a user would, started from
another folder, its chooser answered on standard input, on the sample wiki.

Run inside scripts/with-sample-wiki.sh, which serves the wiki:
    with-sample-wiki.sh python3 whole_program_test.py path/to/kelvara-docs
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = None
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXPECTED = json.load(open(os.path.join(TOP, "sample-wiki", "expected.json"), encoding="ascii"))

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


def console(text):
    """A text the tool holds one character per byte, as it prints it: each
    character encoded as UTF-8 on its own."""
    return text.encode("utf-8")


def transcript(lines):
    return b"".join(line + b"\r\n" for line in lines)


def walk_lines():
    lines = []
    for category in EXPECTED["categories"]:
        url = f"http::{EXPECTED['host']}/wiki/index.php?title=Category:{category['name']}"
        lines += [SEPARATOR, b"-Downloading commands-", b"'" + url.encode() + b"'", b""]
        lines += [b"'" + console(name) + b"' done." for name in category["done"]]
        lines.append(b"")
    return lines + [SEPARATOR, b"Sorting commands.."]


def run(answers, cwd):
    started = time.monotonic()
    result = subprocess.run([BINARY], input=answers, cwd=cwd, capture_output=True, timeout=120)
    return result, time.monotonic() - started


def problem_lines(stderr):
    """Standard error without the chooser's prompts."""
    return [line for line in stderr.split(b"\n")
            if line and not line.startswith(b"Select your BlitzMax directory: ")]


class Workspace(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def make_blitzmax(self, name="BlitzMax", maxide_folder=False):
        blitzmax = os.path.join(self.root, name)
        os.makedirs(blitzmax)
        maxide = os.path.join(blitzmax, "maxide.exe")
        if maxide_folder:
            os.makedirs(maxide)
        else:
            open(maxide, "wb").close()
        return blitzmax


class DialogueTest(Workspace):
    def test_cancel_at_first_prompt(self):
        result, elapsed = run(b"\n", self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, transcript(BANNER + [b"Exiting in 2 seconds.."]))
        self.assertGreaterEqual(elapsed, 2.0)

    def test_end_of_input_is_a_cancel(self):
        result, _ = run(b"", self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, transcript(BANNER + [b"Exiting in 2 seconds.."]))

    def test_cancel_after_an_invalid_folder(self):
        result, _ = run(b"nowhere\n\n", self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, transcript(
            BANNER + [b"Invalid Path!", b"Exiting in 2 seconds.."]))

    def test_closed_standard_output_ends_with_status_255(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as stdout:
            result = subprocess.run([BINARY], input=b"\n", stdout=stdout,
                                    stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stderr, b"Error writing to stream")


class WholeRunTest(Workspace):
    def test_invalid_folders_then_the_whole_walk(self):
        self.make_blitzmax("Blitz Max", maxide_folder=True)
        os.makedirs(os.path.join(self.root, "empty"))
        # A relative answer counts from the folder the tool was started in.
        answers = f"empty\n{self.root}/missing\nBlitz Max\n".encode()
        result, elapsed = run(answers, self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = (BANNER + [b"Invalid Path!", b"Invalid Path!", b"Path OK!", b""] +
                    walk_lines() + CLOSING)
        self.assertEqual(result.stdout.split(b"\r\n"), transcript(expected).split(b"\r\n"))
        self.assertEqual(result.stdout, transcript(expected))
        self.assertGreaterEqual(elapsed, 5.0)
        self.assertEqual(problem_lines(result.stderr), [])


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
