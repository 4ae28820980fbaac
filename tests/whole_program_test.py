#!/usr/bin/env python3
"""Whole-program tests: the built binary run as a user would, started from
another folder, its chooser answered on standard input, on the sample wiki.

Run inside tests/with-sample-wiki.sh, which serves the wiki:
    with-sample-wiki.sh python3 whole_program_test.py path/to/kelvara-docs
"""
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from wiki_log import requested_targets

BINARY = None
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXPECTED = json.load(open(os.path.join(TOP, "sample-wiki", "expected.json"), encoding="ascii"))
# The outputs of a run on the sample wiki, checked by eye and in the browser
# test; tests/update-expected-outputs.sh makes them anew when a change of the
# outputs is meant.
with open(os.path.join(TOP, "sample-wiki", "expected", "commands.html"), "rb") as f:
    EXPECTED_PAGE = f.read()
with open(os.path.join(TOP, "sample-wiki", "expected", "keyword-lines.txt"), "rb") as f:
    EXPECTED_KEYWORD_LINES = f.read()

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
OUTPUT_PHASE = [b"", SEPARATOR, b"Generating HTML.."]
OLD_KEYWORDS = b"Print|/docs/html/Modules/brl.standardio.html#Print\r\nEnd|/docs/end.html"

# The outputs, relative to the BlitzMax folder.
DOC = os.path.join("mod", "kelvara.mod", "engine.mod", "doc")
MODULES = os.path.join("docs", "html", "Modules")
PAGE = os.path.join(DOC, "commands.html")
LOGO = os.path.join(DOC, "logo.png")
KEYWORDS = os.path.join(MODULES, "commands.txt")
OUTPUTS = {"reference page": PAGE, "logo": LOGO, "keyword file": KEYWORDS}
# An older run's reference page, for the runs that must keep or replace it.
OLD_PAGE = b"<html><body>The reference page of an older run.</body></html>\r\n"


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


def fetch_problems(over_https=False):
    """The end-of-run report of a run on the sample wiki: the page whose
    server hangs up on each of its three tries, and the page that answers
    404. A failure over HTTPS says so."""
    host = EXPECTED["host"]
    over = " over HTTPS" if over_https else ""
    not_fetched = ", ".join(f"http://{host}{t} (the connection closed before a status line arrived"
                            f"{over}; 3 tries)" for t in EXPECTED["not_fetched"])
    missing = ", ".join(f"http://{host}{t}" for t in EXPECTED["status_404"])
    return [f"kelvara-docs: {len(EXPECTED['not_fetched'])} page could not be fetched: "
            f"{not_fetched}".encode(),
            f"kelvara-docs: {len(EXPECTED['status_404'])} page answered with status 404: "
            f"{missing}".encode()]


def run(answers, cwd, binary=None):
    started = time.monotonic()
    result = subprocess.run([binary or BINARY], input=answers, cwd=cwd, capture_output=True,
                            timeout=120)
    return result, time.monotonic() - started


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_if_there(path):
    """The file's bytes; None when there is no such file."""
    return read(path) if os.path.exists(path) else None


def wait_for(condition, what, seconds=120):
    """Waits until `condition()` holds, failing after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("never came: " + what)
        time.sleep(0.01)


def problem_lines(stderr):
    """Standard error without the chooser's prompts and the notes on refused
    folders (which are help, not problems)."""
    return [line for line in stderr.split(b"\n")
            if line and not line.startswith(b"Select your BlitzMax directory: ")
            and b"' is not a BlitzMax folder: " not in line]


def folder_notes(stderr):
    return [line for line in stderr.split(b"\n") if b"' is not a BlitzMax folder: " in line]


class Workspace(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def make_blitzmax(self, name="BlitzMax", maxide_folder=False, keywords=True, engine=True):
        """A BlitzMax folder as installed: the editor, its keyword file with
        a few lines (the last without a line end), the engine module."""
        blitzmax = os.path.join(self.root, name)
        os.makedirs(os.path.join(blitzmax, MODULES))
        maxide = os.path.join(blitzmax, "maxide.exe")
        if maxide_folder:
            os.makedirs(maxide)
        else:
            open(maxide, "wb").close()
        if keywords:
            with open(os.path.join(blitzmax, KEYWORDS), "wb") as f:
                f.write(OLD_KEYWORDS)
        if engine:
            os.makedirs(os.path.join(blitzmax, "mod", "kelvara.mod", "engine.mod"))
        return blitzmax

    def copy_program(self, template=True):
        """The program with its html folder, in a folder of its own."""
        program_dir = os.path.join(self.root, "program")
        os.makedirs(os.path.join(program_dir, "html"))
        binary = shutil.copy(BINARY, program_dir)
        html = os.path.join(os.path.dirname(os.path.realpath(BINARY)), "html")
        shutil.copy(os.path.join(html, "logo.png"), os.path.join(program_dir, "html"))
        if template:
            shutil.copy(os.path.join(html, "template.html"), os.path.join(program_dir, "html"))
        return binary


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

    def test_cancel_after_invalid_folders(self):
        os.makedirs(os.path.join(self.root, "empty"))
        open(os.path.join(self.root, "file"), "wb").close()
        result, _ = run(b"nowhere\nfile\nempty\n\n", self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, transcript(
            BANNER + [b"Invalid Path!"] * 3 + [b"Exiting in 2 seconds.."]))
        root = os.path.realpath(self.root)
        self.assertEqual(folder_notes(result.stderr), [
            f"kelvara-docs: '{root}/{name}' is not a BlitzMax folder: {why}".encode()
            for name, why in [("nowhere", "it does not exist"), ("file", "it is a file"),
                              ("empty", "it holds no maxide.exe")]])

    def test_closed_standard_output_ends_with_status_255(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as stdout:
            result = subprocess.run([BINARY], input=b"\n", stdout=stdout,
                                    stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stderr, b"Error writing to stream")


class WholeRunTest(Workspace):
    def test_invalid_folders_then_the_whole_job(self):
        blitzmax = self.make_blitzmax("Blitz Max", maxide_folder=True)
        os.makedirs(os.path.join(self.root, "empty"))
        # A relative answer counts from the folder the tool was started in.
        answers = f"empty\n{self.root}/missing\nBlitz Max\n".encode()
        result, elapsed = run(answers, self.root)
        self.assertEqual(result.returncode, 1, result.stderr)
        expected = (BANNER + [b"Invalid Path!", b"Invalid Path!", b"Path OK!", b""] +
                    walk_lines() + OUTPUT_PHASE + CLOSING)
        self.assertEqual(result.stdout.split(b"\r\n"), transcript(expected).split(b"\r\n"))
        self.assertEqual(result.stdout, transcript(expected))
        self.assertEqual(len(folder_notes(result.stderr)), 2, result.stderr)
        self.assertGreaterEqual(elapsed, 5.0)
        self.assertEqual(problem_lines(result.stderr), fetch_problems())
        # Every page as often as the walk asks for it, and no other.
        self.assertEqual(collections.Counter(requested_targets()),
                         collections.Counter(EXPECTED["targets"]))
        most = os.path.join(os.environ["WIKI_RUN_DIR"], "most-connections")
        if os.path.exists(most):
            self.assertLessEqual(int(read(most)), 4)

        html = os.path.join(os.path.dirname(os.path.realpath(BINARY)), "html")
        self.assertEqual(read(os.path.join(blitzmax, PAGE)), EXPECTED_PAGE)
        self.assertEqual(read(os.path.join(blitzmax, LOGO)), read(os.path.join(html, "logo.png")))
        self.assertEqual(read(os.path.join(blitzmax, KEYWORDS)),
                         OLD_KEYWORDS + b"\r\n" + EXPECTED_KEYWORD_LINES)
        self.assertEqual(sorted(os.listdir(os.path.join(blitzmax, DOC))),
                         ["commands.html", "logo.png"])

    def run_with_problem(self, binary=None, **blitzmax_options):
        blitzmax = self.make_blitzmax(**blitzmax_options)
        result, _ = run(f"{blitzmax}\n".encode(), self.root, binary)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, transcript(
            BANNER + [b"Path OK!", b""] + walk_lines() + OUTPUT_PHASE + CLOSING))
        problems = problem_lines(result.stderr)
        self.assertEqual(problems[1:], fetch_problems(), result.stderr)
        return blitzmax, problems[0]

    def test_missing_template(self):
        binary = self.copy_program(template=False)
        blitzmax, problem = self.run_with_problem(binary)
        self.assertIn(b"html/template.html", problem)
        self.assertFalse(os.path.exists(os.path.join(blitzmax, PAGE)))
        self.assertTrue(os.path.exists(os.path.join(blitzmax, LOGO)))
        self.assertEqual(read(os.path.join(blitzmax, KEYWORDS)),
                         OLD_KEYWORDS + b"\r\n" + EXPECTED_KEYWORD_LINES)

    def test_missing_keyword_file(self):
        blitzmax, problem = self.run_with_problem(keywords=False)
        self.assertIn(b"docs/html/Modules/commands.txt", problem)
        self.assertFalse(os.path.exists(os.path.join(blitzmax, KEYWORDS)))
        self.assertTrue(os.path.exists(os.path.join(blitzmax, PAGE)))

    def test_missing_engine_module(self):
        blitzmax, problem = self.run_with_problem(engine=False)
        self.assertIn(b"mod/kelvara.mod/engine.mod/doc/commands.html", problem)
        self.assertIn(b"engine module must be installed", problem)
        self.assertFalse(os.path.exists(os.path.join(blitzmax, "mod")))
        self.assertEqual(read(os.path.join(blitzmax, KEYWORDS)),
                         OLD_KEYWORDS + b"\r\n" + EXPECTED_KEYWORD_LINES)


class ExpectedOutputsTest(unittest.TestCase):
    def test_keyword_lines_are_the_generators_records(self):
        """The committed keyword lines, which the runs above are held to,
        are one line for each record sample-wiki/generate.py lists, in its
        order: an independent check of the file a run made."""
        self.assertEqual(EXPECTED_KEYWORD_LINES.split(b"\r\n"), [
            f"{r['Command']}|/mod/kelvara.mod/engine.mod/doc/commands.html#{r['Name']}"
            .encode("latin-1") for r in EXPECTED["records"]] + [b""])


def tree(root):
    """Every path under `root` with the bytes of each file."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            found[os.path.relpath(os.path.join(folder, name), root)] = None
        for name in files:
            found[os.path.relpath(os.path.join(folder, name), root)] = read(os.path.join(folder, name))
    return found


class UnreachableWikiTest(Workspace):
    """A wiki that gives no page at all changes nothing: the run is run in a
    namespace of its own, where the wiki's name does not resolve or nothing
    listens on its port."""

    def run_unreachable(self, hosts, earlier_run):
        blitzmax = self.make_blitzmax()
        doc = os.path.join(blitzmax, DOC)
        if earlier_run:
            os.makedirs(doc)
            for name, data in (("commands.html", b"<p>the reference of an earlier run</p>"),
                               ("logo.png", b"an earlier logo")):
                with open(os.path.join(doc, name), "wb") as f:
                    f.write(data)
        before = tree(blitzmax)
        hosts_file = os.path.join(self.root, "hosts")
        with open(hosts_file, "w") as f:
            f.write(hosts)
        started = time.monotonic()
        result = subprocess.run([os.path.join(TOP, "tests", "in-netns.sh"), "--hosts", hosts_file,
                                 BINARY], input=f"{blitzmax}\n".encode(), cwd=self.root,
                                capture_output=True, timeout=120)
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 1, result.stderr)
        first = f"http::{EXPECTED['host']}/wiki/index.php?title=Category:Application".encode()
        self.assertEqual(result.stdout, transcript(
            BANNER + [b"Path OK!", b"", SEPARATOR, b"-Downloading commands-", b"'" + first + b"'",
                      b"", b"", SEPARATOR, b"Exiting in 5 seconds.."]))
        self.assertEqual(tree(blitzmax), before)
        # The closing pause, the waits before the first page's two retries,
        # and a few seconds more for a loaded machine: nothing hangs.
        self.assertLess(elapsed, 5 + 1 + 3 + 6)
        return problem_lines(result.stderr)

    def test_name_does_not_resolve(self):
        # The doc folder is not even created.
        self.assertEqual(self.run_unreachable("127.0.0.1\tlocalhost\n", earlier_run=False), [
            f"kelvara-docs: cannot reach {EXPECTED['host']} (the name does not resolve); "
            "nothing was changed".encode()])

    def test_nothing_listens(self):
        hosts = f"127.0.0.1\tlocalhost {EXPECTED['host']}\n"
        self.assertEqual(self.run_unreachable(hosts, earlier_run=True), [
            f"kelvara-docs: cannot reach {EXPECTED['host']} (the connection was refused); "
            "nothing was changed".encode()])


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
