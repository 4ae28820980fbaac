#!/usr/bin/env python3
"""The Windows program against the POSIX program: both do the same runs on
the sample wiki, side by side, and must give the same bytes: standard output,
the exit status, the problems on standard error, the reference page, the logo
and the keyword file. The Windows program runs under Wine, its folder chooser
answered on standard input.

Run where the wiki is served and Wine has a wineserver of its own:
    with-sample-wiki.sh own-wine.sh python3 whole_program_test.py \\
        POSIX-PROGRAM WINDOWS-PROGRAM
With --program-dir FOLDER the Windows program is FOLDER/kelvara-docs.exe
with the html folder beside it, as unpacked from the release zip; only the
whole job is run then. With --only NAME, only that test or class is run
(RefusedWikiTest is run only so, against a wiki that gives nothing).
The network (each option before --only):
  --proxy URL           both programs get http_proxy and https_proxy = URL
  --registry-proxy H:P  the Windows program's user settings (in Wine's
                        registry) name the proxy H:P for every scheme, and
                        its environment names none; the POSIX program gets
                        http_proxy and https_proxy = http://H:P
  --within SECONDS      each run of the Windows program takes less than that
"""
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from wine_paths import windows_path

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
POSIX_PROGRAM = None
WINDOWS_PROGRAM = None
# The programs' proxy variables, and the longest a Windows run may take.
POSIX_PROXY = {}
WINDOWS_PROXY = {}
WITHIN = None
PROXY_VARIABLES = ("http_proxy", "https_proxy")
PROMPT = b"Select your BlitzMax directory: "
# What a run that reported problems in a console window of its own asks
# before the window closes (never with redirected input).
CLOSING_PROMPT = b"Press Enter to close this window.\n"


def as_posix(text, windows_folder, posix_folder):
    """Standard error of the Windows program with a folder as the POSIX
    program shows it: the Windows program names it on drive Z:, with "/"
    separators."""
    return text.replace(("Z:" + windows_folder).encode(), posix_folder.encode())


class Run:
    """A program's run; `seconds` it took, where it was timed."""

    def __init__(self, result, seconds=None):
        self.status = result.returncode
        self.stdout = result.stdout
        self.stderr = result.stderr
        self.seconds = seconds

    def problems(self):
        """Standard error without the chooser's prompts."""
        return [line for line in self.stderr.split(b"\n")
                if line and not line.startswith(PROMPT)]


def run_program(command, proxy, answers, cwd, stdout):
    """A run with the proxy variables `proxy` besides the environment,
    which names no proxy: tests/in-netns.sh clears them."""
    started = time.monotonic()
    result = subprocess.run(command, input=answers, cwd=cwd, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=300, env={**os.environ, **proxy})
    return Run(result, time.monotonic() - started)


def run_posix(answers, cwd, stdout=subprocess.PIPE):
    return run_program([POSIX_PROGRAM], POSIX_PROXY, answers, cwd, stdout)


def run_windows(answers, cwd, stdout=subprocess.PIPE):
    run = run_program(["wine", WINDOWS_PROGRAM], WINDOWS_PROXY, answers, cwd, stdout)
    if WITHIN is not None and run.seconds >= WITHIN:
        raise AssertionError(f"the Windows program took {run.seconds:.1f} s, "
                             f"not less than {WITHIN} s")
    return run


def set_user_proxy(proxy):
    """The user's proxy settings of Wine's prefix, as Internet Options
    writes them: a header (version 0x46, a change counter, the flags: 1
    direct, 2 a static proxy), then the proxy, the bypass list and the
    configuration script's address, each as a length and its bytes."""
    value = struct.pack("<III", 0x46, 0, 1 | 2)
    for text in (proxy.encode(), b"", b""):
        value += struct.pack("<I", len(text)) + text
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Microsoft\Windows\CurrentVersion"
                    r"\Internet Settings\Connections", "/v", "DefaultConnectionSettings",
                    "/t", "REG_BINARY", "/d", value.hex(), "/f"],
                   check=True, capture_output=True, timeout=120)


def both(posix_answers, windows_answers, posix_cwd, windows_cwd):
    """Runs the two programs at the same time; their two runs."""
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        posix = pool.submit(run_posix, posix_answers, posix_cwd)
        windows = pool.submit(run_windows, windows_answers, windows_cwd)
        return posix.result(), windows.result()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_blitzmax(folder, keywords=True):
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), folder], check=True)
    if not keywords:
        os.remove(os.path.join(folder, "docs", "html", "Modules", "commands.txt"))


OUTPUTS = [
    os.path.join("mod", "kelvara.mod", "engine.mod", "doc", "commands.html"),
    os.path.join("mod", "kelvara.mod", "engine.mod", "doc", "logo.png"),
    os.path.join("docs", "html", "Modules", "commands.txt"),
]


class Workspace(unittest.TestCase):
    def setUp(self):
        self.root = self.enterContext(tempfile.TemporaryDirectory())

    def whole_job(self, name, keywords=True, relative=False):
        """The whole job for a BlitzMax folder of that name, one for each
        program, each started in a folder of its own; the two runs and the
        two BlitzMax folders. A relative answer comes after an invalid one."""
        folders, answers, cwds = {}, {}, {}
        for program in ("posix", "windows"):
            cwds[program] = os.path.join(self.root, program)
            folders[program] = os.path.join(cwds[program], name)
            make_blitzmax(folders[program], keywords)
            if relative:
                os.makedirs(os.path.join(cwds[program], "empty"))
                answers[program] = f"empty\n{name}\n"
            elif program == "windows":
                answers[program] = windows_path(folders[program]) + "\n"
            else:
                answers[program] = folders[program] + "\n"
        posix, windows = both(answers["posix"].encode(), answers["windows"].encode(),
                              cwds["posix"], cwds["windows"])
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertIn(b"Path OK!", posix.stdout)
        self.assertIn(b"PROCESS COMPLETE!", posix.stdout)
        self.assertEqual(windows.status, posix.status, windows.stderr)
        # The sample wiki has pages that fail on purpose: the run reports
        # them, and with its input redirected ends without waiting.
        self.assertEqual(windows.status, 1, windows.stderr)
        self.assertNotIn(CLOSING_PROMPT, windows.stderr)
        for output in OUTPUTS:
            posix_file = os.path.join(folders["posix"], output)
            windows_file = os.path.join(folders["windows"], output)
            self.assertEqual(os.path.exists(windows_file), os.path.exists(posix_file), output)
            if os.path.exists(posix_file):
                self.assertEqual(read(windows_file), read(posix_file), output)
        doc = os.path.dirname(os.path.join(folders["windows"], OUTPUTS[0]))
        self.assertEqual(sorted(os.listdir(doc)), ["commands.html", "logo.png"])
        return posix, windows, folders


class WholeJobTest(Workspace):
    def test_the_whole_job(self):
        posix, windows, _ = self.whole_job("BlitzMax")
        self.assertEqual(windows.problems(), posix.problems())

    def test_a_folder_with_accents_and_spaces(self):
        posix, windows, _ = self.whole_job("Blitz Mäx Ørsted ĳ")
        self.assertEqual(windows.problems(), posix.problems())

    def test_problems_name_the_same_file(self):
        posix, windows, folders = self.whole_job("BlitzMax", keywords=False)
        self.assertEqual([as_posix(line, folders["windows"], folders["posix"])
                          for line in windows.problems()], posix.problems())
        self.assertEqual(sum(b"commands.txt" in line for line in posix.problems()), 1)


class DialogueTest(Workspace):
    def test_a_relative_folder(self):
        posix, windows, folders = self.whole_job("BlitzMax", relative=True)
        self.assertIn(b"Invalid Path!\r\nPath OK!\r\n", windows.stdout)
        windows_cwd, posix_cwd = (os.path.dirname(folders[p]) for p in ("windows", "posix"))
        self.assertEqual([as_posix(line, windows_cwd, posix_cwd) for line in windows.problems()],
                         posix.problems())

    def test_answers_without_a_whole_job(self):
        cases = [
            b"\n",               # a cancel
            b"",                 # the end of input
            b"nowhere\r\n\n",    # an invalid folder, then a cancel
        ]
        for answers in cases:
            posix, windows = both(answers, answers, self.root, self.root)
            self.assertEqual(windows.stdout, posix.stdout, answers)
            self.assertEqual(as_posix(windows.stderr, self.root, self.root), posix.stderr, answers)
            self.assertEqual(windows.status, posix.status, answers)

    def test_closed_standard_output_ends_with_status_255(self):
        runs = []
        for run in (run_posix, run_windows):
            read_end, write_end = os.pipe()
            os.close(read_end)
            with os.fdopen(write_end, "wb") as stdout:
                runs.append(run(b"\n", self.root, stdout=stdout))
        posix, windows = runs
        self.assertEqual((windows.status, windows.stderr), (posix.status, posix.stderr))
        self.assertEqual(windows.status, 255)
        self.assertEqual(windows.stderr, b"Error writing to stream")


class RefusedWikiTest(Workspace):
    """A wiki that gives nothing (its certificate refused, say): both
    programs change nothing and say the same."""

    def test_nothing_changed(self):
        folders = {p: os.path.join(self.root, p, "BlitzMax") for p in ("posix", "windows")}
        for folder in folders.values():
            make_blitzmax(folder)
        posix, windows = both((folders["posix"] + "\n").encode(),
                              (windows_path(folders["windows"]) + "\n").encode(),
                              self.root, self.root)
        self.assertEqual(windows.stdout, posix.stdout)
        self.assertNotIn(b"PROCESS COMPLETE!", posix.stdout)
        self.assertEqual((windows.status, posix.status), (1, 1))
        self.assertEqual(windows.problems(), posix.problems())
        self.assertEqual(len(posix.problems()), 1, posix.stderr)
        untouched = os.path.join(self.root, "untouched")
        make_blitzmax(untouched)
        for folder in folders.values():
            self.assertFalse(os.path.exists(os.path.dirname(os.path.join(folder, OUTPUTS[0]))))
            self.assertEqual(read(os.path.join(folder, OUTPUTS[2])),
                             read(os.path.join(untouched, OUTPUTS[2])))


def main():
    global POSIX_PROGRAM, WINDOWS_PROGRAM, WITHIN
    args = sys.argv[1:]
    program_dir = None
    only = None
    if args[0] == "--program-dir":
        program_dir = os.path.abspath(args[1])
        args = args[2:]
    while args[0] in ("--proxy", "--registry-proxy", "--within"):
        option, value = args[:2]
        args = args[2:]
        if option == "--within":
            WITHIN = float(value)
            continue
        url = value if option == "--proxy" else "http://" + value
        POSIX_PROXY.update({name: url for name in PROXY_VARIABLES})
        if option == "--proxy":
            WINDOWS_PROXY.update(POSIX_PROXY)
        else:
            set_user_proxy(value)
    if args[0] == "--only":
        only = args[1]
        args = args[2:]
    POSIX_PROGRAM = os.path.abspath(args[0])
    if not os.path.exists(POSIX_PROGRAM):
        sys.exit(f"No POSIX program at {POSIX_PROGRAM}: build it first (the default preset)")
    if program_dir:
        WINDOWS_PROGRAM = os.path.join(program_dir, "kelvara-docs.exe")
        tests = unittest.defaultTestLoader.loadTestsFromName("test_the_whole_job", WholeJobTest)
    else:
        WINDOWS_PROGRAM = os.path.abspath(args[1])
        module = sys.modules[__name__]
        tests = unittest.defaultTestLoader.loadTestsFromNames(
            [only] if only else ["WholeJobTest", "DialogueTest"], module)
    result = unittest.TextTestRunner(verbosity=2).run(tests)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
