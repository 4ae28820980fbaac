#!/usr/bin/env python3
"""Nothing half-written, one run at a time: whatever stops a run, and however
runs meet, each output is either as it was before or as a run meant to leave
it.

    output_faults_test.py path/to/kelvara-docs [TEST...]

It writes a wiki of 400 command pages (those of bench/make_large_wiki.py,
without their long notes; their reference page takes several pieces of 64
KiB), serves it with tests/with-sample-wiki.sh and runs the tests inside
that private network and mount namespace, where they may mount:

- A full disk: a small tmpfs over each output folder, just the size of the
  old files there. Nothing new fits beside them (the keyword file's last
  page has room for a part of the new lines only), so every output fails:
  each stays byte for byte, one line each on standard error, exit status 1,
  no temporary file.
- A lock that cannot be had (strace fails its calls): where the file system
  keeps no locks the run writes all the same and says so; a maxide.exe that
  cannot be opened changes nothing, with one line.
- A killed run: strace sends the program SIGKILL as it enters a chosen
  system call of the output phase (right after "Generating HTML..", amid
  the page, before the page's move, before the logo, amid the logo, before
  the keyword append, after it): the stop is the same every time. Then each
  output is the old one or the new one byte for byte, the keyword file the
  old content or the old content with all lines, and the next run completes
  without waiting for the killed one's lock and removes the temporary file
  that the killed one left. The temporary files' names are the run's own,
  so each call is picked by its place among the program's calls of that
  kind, as a whole run traced beforehand made them.
- Two runs at once (RunsAtOnceTest): the first is held inside its output
  phase by strace, which delays its moves; the second, started then, says
  once that it waits, and both end as two runs one after the other would.
  GiveUpTest (the test "output_lock_give_up", label "long", over a minute)
  holds the first longer than the second waits: the second gives up after
  60 seconds, changes nothing and says why.
- Links and permissions (LinksTest): a reference page that is a link to a
  shared copy at 0640, a logo at 0600, another user's page (as root), and a
  link planted at the very name of the run's temporary file, while strace
  holds the run just before it makes that file.
"""
import concurrent.futures
import os
import platform
import re
import signal
import subprocess
import sys
import tempfile
import unittest

from whole_program_test import (DOC, KEYWORDS, LOGO, MODULES, OLD_PAGE, PAGE, problem_lines, read,
                                read_if_there, wait_for)

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = None
OLD_LOGO = b"\x89PNG\r\n\x1a\nan older logo"
OLD_KEYWORDS = (b"Print|/docs/html/Modules/brl.standardio.html#Print\r\n"
                b"Input|/docs/html/Modules/brl.standardio.html#Input\r\n")
# The outputs as make_blitzmax() leaves them, before any run.
OLD_OUTPUTS = {PAGE: OLD_PAGE, LOGO: OLD_LOGO, KEYWORDS: OLD_KEYWORDS}
COMMAND_PAGES = 400
# The system calls of the output phase that the tests stop or hold the run
# in, as strace names them.
CALLS = ("mkdir", "openat", "write", "pwrite64", "close", "rename", "renameat", "renameat2")
RENAMES = "rename,renameat,renameat2"
# What the output phase says while another run holds the folder's outputs,
# and when it has waited too long.
WAITING = "kelvara-docs: another run is writing the outputs in '%s'; waiting up to 60 seconds " \
          "for it to finish"
GIVING_UP = "kelvara-docs: another run was still writing the outputs in '%s' after 60 seconds; " \
            "nothing was changed"
# The end of the transcript of a run that wrote nothing: no claim of
# completion.
NOTHING_WRITTEN = b"Generating HTML..\r\n\r\n" + b"#" * 39 + b"\r\nExiting in 5 seconds..\r\n"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_blitzmax(folder, old_outputs=True):
    """A BlitzMax folder as scripts/make-blitzmax.sh makes it; with
    `old_outputs`, an older run's page and logo in its doc folder too."""
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), folder], check=True)
    if old_outputs:
        os.makedirs(os.path.join(folder, DOC))
        write(os.path.join(folder, PAGE), OLD_PAGE)
        write(os.path.join(folder, LOGO), OLD_LOGO)
    return os.path.realpath(folder)


def is_temporary(name, output):
    """Whether `name` is a run's temporary file for the output named so."""
    return re.fullmatch(r"kelvara-docs-%s\.\d+-[0-9a-f]{8}\.tmp" % re.escape(output), name)


def temporary_files(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".tmp"))


class Run:
    """A finished run of the tool on `blitzmax`: its streams, status and
    outputs."""

    def __init__(self, process, blitzmax, timeout=300):
        stdout, stderr = process.communicate(timeout=timeout)
        self.status = process.returncode
        self.stdout = stdout
        self.problems = [line.decode("utf-8") for line in problem_lines(stderr)]
        self.outputs = {path: read_if_there(os.path.join(blitzmax, path)) for path in OLD_OUTPUTS}
        doc = os.path.join(blitzmax, DOC)
        self.doc_files = sorted(os.listdir(doc)) if os.path.isdir(doc) else []


def start(blitzmax, strace=(), binary=None):
    """Starts the tool on `blitzmax`, under strace when given its options:
    strace follows the program's main thread alone, which runs the output
    phase, so that a call's place counts that thread's calls only."""
    command = [binary or BINARY]
    environment = dict(os.environ)
    if strace:
        log = [] if "-o" in strace else ["-o", "/dev/null"]
        command = ["strace", "-qq", *log, *strace, "--", *command]
        # A sanitizer build's leak check cannot work under a tracer: the
        # runs without strace look for leaks.
        environment["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    # The chooser's answer, waiting in a pipe that is closed behind it.
    answer, answering = os.pipe()
    os.write(answering, blitzmax.encode() + b"\n")
    os.close(answering)
    try:
        return subprocess.Popen(command, stdin=answer, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=environment)
    finally:
        os.close(answer)


def run(blitzmax, strace=(), binary=None):
    return Run(start(blitzmax, strace, binary), blitzmax)


def traced_calls(blitzmax, log):
    """A whole run on `blitzmax` with the output phase's calls traced into
    `log`: the run, and each call as (name, the path it works on: the first
    path among its arguments, a file descriptor's as strace's -y shows it,
    or None)."""
    whole = run(blitzmax, ["-y", "-e", "trace=" + ",".join(CALLS), "-o", log])
    calls = []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            call = re.match(r"(\w+)\((.*)", line)
            if call:
                path = re.search(r'(?<!AT_FDCWD)<(/[^>]*)>|"(/[^"]*)"', call.group(2))
                calls.append((call.group(1), path and (path.group(1) or path.group(2))))
    return whole, calls


def place_of(calls, names, path_matches, nth):
    """The `nth` call of `names` whose path matches, as strace's inject
    counts it: its name, and its place among the calls of that name."""
    seen = 0
    for at, (name, path) in enumerate(calls):
        if name in names and path and path_matches(path):
            seen += 1
            if seen == nth:
                return name, sum(1 for other, _ in calls[:at + 1] if other == name)
    raise AssertionError(f"no call {nth} of {names} on that path")


class Outputs(unittest.TestCase):
    """The outputs of an undisturbed run, and the trace of its calls."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        blitzmax = make_blitzmax(os.path.join(cls.work.name, "whole"))
        whole, cls.calls = traced_calls(blitzmax, os.path.join(cls.work.name, "whole.trace"))
        assert whole.status == 0 and not whole.problems, whole.problems
        cls.new = whole.outputs
        cls.lines = whole.outputs[KEYWORDS][len(OLD_KEYWORDS):]
        assert cls.lines.count(b"\r\n") == COMMAND_PAGES, cls.lines[:200]
        # The page must be long enough to be stopped amid its pieces.
        assert len(cls.new[PAGE]) > 3 * 65536, len(cls.new[PAGE])
        assert cls.new[LOGO] == read(os.path.join(os.path.dirname(BINARY), "html", "logo.png"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def folder(self, name):
        return make_blitzmax(os.path.join(self.work.name, name))

    def assertAfterAWholeRun(self, done):
        """`done` ended as an undisturbed run does."""
        self.assertEqual((done.status, done.problems), (0, []))
        self.assertIn(b"PROCESS COMPLETE!", done.stdout)
        self.assertEqual(done.doc_files, ["commands.html", "logo.png"])


class OutputFaultsTest(Outputs):
    def test_a_full_disk_leaves_every_output_as_it_was(self):
        blitzmax = self.folder("full")
        mounted = []
        try:
            for folder, files in [(DOC, (PAGE, LOGO)), (MODULES, (KEYWORDS,))]:
                at = os.path.join(blitzmax, folder)
                saved = {path: read(os.path.join(blitzmax, path)) for path in files}
                # As many pages of memory as the old files take: not one more.
                pages = sum((len(data) + 4095) // 4096 for data in saved.values())
                subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={pages * 4096}", "tmpfs", at],
                               check=True)
                mounted.append(at)
                for path, data in saved.items():
                    write(os.path.join(blitzmax, path), data)
            full = run(blitzmax)
        finally:
            for at in reversed(mounted):
                subprocess.run(["umount", at], check=False)

        reason = "No space left on device"
        self.assertEqual(full.status, 1, full.problems)
        self.assertEqual(full.problems, [
            f"kelvara-docs: cannot write the reference page '{blitzmax}/{PAGE}': {reason}; "
            "the previous page was left as it was",
            f"kelvara-docs: cannot copy the logo to '{blitzmax}/{LOGO}': {reason}; "
            "the logo there was left as it was",
            f"kelvara-docs: cannot add the keywords to '{blitzmax}/{KEYWORDS}': {reason}; "
            "the file was left as it was",
        ])
        self.assertEqual(full.outputs, OLD_OUTPUTS)
        self.assertEqual(full.doc_files, ["commands.html", "logo.png"])

    def test_a_lock_that_cannot_be_had(self):
        """A file system that keeps no locks is written all the same, with a
        note; a maxide.exe that cannot be opened changes nothing."""
        cases = [
            ("no locks there", lambda maxide: ["-e", "trace=flock", "-e",
                                               "inject=flock:error=ENOLCK"],
             0, "kelvara-docs: cannot lock '%s': No locks available; the outputs are written "
                "without keeping other runs out", "new"),
            ("maxide.exe refused", lambda maxide: ["-e", "trace=openat", "-P", maxide, "-e",
                                                   "inject=openat:error=EACCES"],
             1, "kelvara-docs: cannot lock '%s': Permission denied; other runs could not be "
                "kept out, so nothing was changed", "old"),
        ]
        for n, (case, strace, status, line, outputs) in enumerate(cases):
            with self.subTest(case):
                blitzmax = self.folder(f"unlocked{n}")
                maxide = os.path.join(blitzmax, "maxide.exe")
                done = run(blitzmax, strace(maxide))
                self.assertEqual((done.status, done.problems), (status, [line % maxide]))
                self.assertEqual(done.doc_files, ["commands.html", "logo.png"])
                if outputs == "new":
                    self.assertIn(b"PROCESS COMPLETE!", done.stdout)
                    self.assertEqual(done.outputs, {PAGE: self.new[PAGE], LOGO: self.new[LOGO],
                                                    KEYWORDS: OLD_KEYWORDS + self.lines})
                else:
                    self.assertTrue(done.stdout.endswith(NOTHING_WRITTEN), done.stdout[-200:])
                    self.assertEqual(done.outputs, OLD_OUTPUTS)

    def test_a_killed_run_leaves_each_output_old_or_new(self):
        page_tmp = lambda path: is_temporary(os.path.basename(path), "commands.html")
        logo_tmp = lambda path: is_temporary(os.path.basename(path), "logo.png")
        doc = lambda path: path.endswith(DOC)
        keywords = lambda path: path.endswith(KEYWORDS)
        # (where the run is stopped: the calls, the path they work on and
        # which of those calls; then what holds the page, the logo and the
        # keyword file, and the temporary file left behind.)
        points = [
            ("right after Generating HTML..", ["mkdir"], doc, 1, "old", "old", "old", None),
            ("amid the page", ["write"], page_tmp, 3, "old", "old", "old", "commands.html"),
            ("before the page's move", RENAMES.split(","), page_tmp, 1,
             "old", "old", "old", "commands.html"),
            ("between page and logo", ["openat"], logo_tmp, 1, "new", "old", "old", None),
            ("while the logo is written", ["write"], logo_tmp, 1, "new", "old", "old", "logo.png"),
            ("before the keyword append", ["pwrite64"], keywords, 1, "new", "new", "old", None),
            ("after the keyword append", ["close"], keywords, 1, "new", "new", "new", None),
        ]
        def stop_and_run_again(n, point):
            """The run stopped at `point`, the temporary files it left with
            what the first of them holds, and the next run on the same
            folder."""
            _, names, on, nth, _, _, _, _ = point
            blitzmax = self.folder(f"killed{n}")
            call, when = place_of(self.calls, names, on, nth)
            killed = run(blitzmax, ["-e", f"trace={call}",
                                    "-e", f"inject={call}:signal=SIGKILL:when={when}"])
            leftovers = temporary_files(os.path.join(blitzmax, DOC))
            part = read(os.path.join(blitzmax, DOC, leftovers[0])) if leftovers else None
            return killed, leftovers, part, run(blitzmax)

        # The points side by side, each on a BlitzMax folder of its own: a
        # run mostly waits (its closing pause).
        with concurrent.futures.ThreadPoolExecutor(len(points)) as pool:
            results = list(pool.map(stop_and_run_again, range(len(points)), points))
        for (point, _, _, _, page, logo, keywords, left), (killed, leftovers, part, after) in zip(
                points, results):
            with self.subTest(point):
                # strace ends as the program did: by SIGKILL.
                self.assertEqual(killed.status, -signal.SIGKILL, killed.problems)
                self.assertTrue(killed.stdout.endswith(b"\r\nGenerating HTML..\r\n"),
                                killed.stdout[-200:])
                expected = {PAGE: OLD_PAGE if page == "old" else self.new[PAGE],
                            LOGO: OLD_LOGO if logo == "old" else self.new[LOGO],
                            KEYWORDS: OLD_KEYWORDS + (self.lines if keywords == "new" else b"")}
                self.assertEqual(killed.outputs, expected)
                if left:
                    self.assertEqual(len(leftovers), 1, leftovers)
                    self.assertTrue(is_temporary(leftovers[0], left), leftovers)
                    whole = self.new[PAGE if left == "commands.html" else LOGO]
                    self.assertTrue(whole.startswith(part), (point, len(part)))
                else:
                    self.assertEqual(leftovers, [])

                # The next run takes the lock the killed one held at once,
                # does the whole job, appends its lines again, and removes
                # the leftover.
                self.assertAfterAWholeRun(after)
                self.assertEqual(after.outputs, {
                    PAGE: self.new[PAGE], LOGO: self.new[LOGO],
                    KEYWORDS: expected[KEYWORDS] + self.lines})


class HeldRuns(Outputs):
    """Two runs on one BlitzMax folder, the second started while the first
    is held inside its output phase: the first's moves are delayed."""

    def copy_program(self, name, template_note):
        """The program with its html folder in a folder of its own, its
        template marked so that its page shows which run wrote it."""
        folder = os.path.join(self.work.name, name)
        os.makedirs(os.path.join(folder, "html"))
        binary = os.path.join(folder, "kelvara-docs")
        write(binary, read(BINARY))
        os.chmod(binary, 0o755)
        html = os.path.join(os.path.dirname(BINARY), "html")
        write(os.path.join(folder, "html", "logo.png"), read(os.path.join(html, "logo.png")))
        write(os.path.join(folder, "html", "template.html"),
              read(os.path.join(html, "template.html")) + template_note)
        return binary

    def start_held(self, blitzmax, delay_seconds, renames="1+"):
        """The first run, held `delay_seconds` on entering its moves (each of
        them, or those that `renames` picks), once it holds the lock: its
        temporary page is there."""
        first = start(blitzmax, ["-e", "trace=" + RENAMES, "-e", f"inject={RENAMES}:"
                                 f"delay_enter={delay_seconds * 1000000}:when={renames}"])
        doc = os.path.join(blitzmax, DOC)
        wait_for(lambda: os.path.isdir(doc) and any(is_temporary(name, "commands.html")
                                                    for name in os.listdir(doc)),
                 "the first run's temporary page")
        return first


class RunsAtOnceTest(HeldRuns):
    def test_the_second_waits_and_both_end_as_two_runs_in_a_row(self):
        blitzmax = self.folder("twice")
        later = self.copy_program("later", b"<!-- the later run -->")
        # Each move held 8 s: the second run's walk of the wiki, a second or
        # so, ends well within them.
        first = self.start_held(blitzmax, 8)
        second = Run(start(blitzmax, binary=later), blitzmax)
        first = Run(first, blitzmax)

        self.assertEqual((first.status, first.problems), (0, []))
        self.assertIn(b"PROCESS COMPLETE!", first.stdout)
        self.assertEqual((second.status, second.problems), (0, [WAITING % blitzmax]))
        self.assertEqual(second.stdout, first.stdout)
        self.assertEqual(second.doc_files, ["commands.html", "logo.png"])
        self.assertEqual(second.outputs[PAGE], self.new[PAGE][:-2] + b"<!-- the later run -->\r\n")
        self.assertEqual(second.outputs[LOGO], self.new[LOGO])
        self.assertEqual(second.outputs[KEYWORDS], OLD_KEYWORDS + self.lines + self.lines)


class GiveUpTest(HeldRuns):
    def test_after_a_minute_the_second_changes_nothing_and_says_why(self):
        blitzmax = self.folder("given-up")
        # The first run's page is moved only after 100 s: the second waits
        # its 60 s and gives up meanwhile.
        first = self.start_held(blitzmax, 100, renames="1")
        second = Run(start(blitzmax), blitzmax)
        self.assertEqual(second.status, 1)
        self.assertEqual(second.problems, [WAITING % blitzmax, GIVING_UP % blitzmax])
        self.assertTrue(second.stdout.endswith(NOTHING_WRITTEN), second.stdout[-200:])
        # Nothing of the second run's: the old outputs and the first run's
        # temporary page, which it still writes.
        self.assertEqual(second.outputs, OLD_OUTPUTS)
        self.assertEqual(len(second.doc_files), 3, second.doc_files)

        first = Run(first, blitzmax)
        self.assertAfterAWholeRun(first)
        self.assertEqual(first.outputs, {PAGE: self.new[PAGE], LOGO: self.new[LOGO],
                                         KEYWORDS: OLD_KEYWORDS + self.lines})


class LinksTest(Outputs):
    def test_a_link_is_written_through_and_modes_stay(self):
        blitzmax = self.folder("linked")
        shared = os.path.join(self.work.name, "shared")
        os.makedirs(shared)
        page = os.path.join(blitzmax, PAGE)
        logo = os.path.join(blitzmax, LOGO)
        os.rename(page, os.path.join(shared, "commands.html"))
        os.chmod(os.path.join(shared, "commands.html"), 0o640)
        link = os.path.relpath(os.path.join(shared, "commands.html"), os.path.dirname(page))
        os.symlink(link, page)
        os.chmod(logo, 0o600)

        done = run(blitzmax)
        self.assertAfterAWholeRun(done)
        self.assertEqual(done.outputs, {PAGE: self.new[PAGE], LOGO: self.new[LOGO],
                                        KEYWORDS: OLD_KEYWORDS + self.lines})
        self.assertEqual(os.readlink(page), link)
        self.assertEqual(os.stat(page).st_mode & 0o7777, 0o640)
        self.assertEqual(os.lstat(logo).st_mode & 0o7777, 0o600)
        self.assertEqual(sorted(os.listdir(shared)), ["commands.html"])

    def test_another_users_page_stays_theirs(self):
        blitzmax = self.folder("owned")
        page = os.path.join(blitzmax, PAGE)
        try:
            os.chown(page, 4321, 8765)
        except OSError as refused:
            self.skipTest(f"this user cannot give a file away: {refused}")
        os.chmod(page, 0o604)
        self.assertAfterAWholeRun(run(blitzmax))
        kept = os.stat(page)
        self.assertEqual((kept.st_uid, kept.st_gid, kept.st_mode & 0o7777), (4321, 8765, 0o604))
        self.assertEqual(read(page), self.new[PAGE])

    def test_a_link_planted_at_the_temporary_name_is_not_followed(self):
        """strace holds the run as it enters the call that makes its
        temporary page; the test reads the name from the call's arguments
        and plants a link there, which the call then meets."""
        outside = os.path.join(self.work.name, "outside")
        os.makedirs(outside)
        write(os.path.join(outside, "secret.html"), b"not to be touched")
        call, when = place_of(self.calls, ["openat"],
                              lambda path: is_temporary(os.path.basename(path), "commands.html"), 1)
        for n, target in enumerate([os.path.join(outside, "planted.html"),
                                    os.path.join(outside, "secret.html")]):
            with self.subTest(target):
                blitzmax = self.folder(f"planted{n}")
                # Held 5 s: the test plants its link within a few
                # milliseconds.
                process = start(blitzmax, ["-e", f"trace={call}", "-e",
                                           f"inject={call}:delay_enter=5000000:when={when}"])
                name = held_call_path(process.pid, call, lambda path: is_temporary(
                    os.path.basename(path), "commands.html"))
                os.symlink(target, name)
                done = Run(process, blitzmax)
                self.assertEqual((done.status, done.problems), (0, []))
                self.assertIn(b"PROCESS COMPLETE!", done.stdout)
                self.assertEqual(done.outputs[PAGE], self.new[PAGE])
                self.assertFalse(os.path.islink(os.path.join(blitzmax, PAGE)))
                # The planted link stays as it was, and leads nowhere new.
                self.assertEqual(done.doc_files,
                                 sorted(["commands.html", "logo.png", os.path.basename(name)]))
                self.assertEqual(os.readlink(name), target)
                self.assertEqual(sorted(os.listdir(outside)), ["secret.html"])
                self.assertEqual(read(os.path.join(outside, "secret.html")), b"not to be touched")


# The numbers of the system calls the tests hold the program in.
SYSCALL_NUMBERS = {"x86_64": {"openat": 257}, "aarch64": {"openat": 56}}


def held_call_path(strace_pid, call, path_matches):
    """The path that the program run by strace `strace_pid` hands to `call`
    while strace holds it on entering that call, the first that matches:
    read from the program's registers (/proc/PID/syscall) and memory."""
    number = SYSCALL_NUMBERS[platform.machine()][call]

    def held():
        with open(f"/proc/{strace_pid}/task/{strace_pid}/children") as f:
            children = f.read().split()
        if not children:
            return None
        pid = int(children[0])
        try:
            with open(f"/proc/{pid}/syscall") as f:
                fields = f.read().split()
            if fields[0] != str(number):
                return None
            with open(f"/proc/{pid}/mem", "rb") as memory:
                memory.seek(int(fields[2], 16))
                path = memory.read(4096).split(b"\0")[0].decode("utf-8", "replace")
        except (OSError, IndexError):
            return None  # the program moved on meanwhile
        return path if path_matches(path) else None

    found = []
    wait_for(lambda: found.append(held()) or found[-1] is not None, f"the program held in {call}")
    return found[-1]


if __name__ == "__main__":
    if sys.argv[1] == "--inside":
        BINARY = os.path.abspath(sys.argv.pop(2))
        sys.argv.pop(1)
        unittest.main()
    else:
        binary = os.path.abspath(sys.argv[1])
        with tempfile.TemporaryDirectory() as root:
            # The command pages of bench/make_large_wiki.py, without their
            # notes.
            wiki = os.path.join(root, "wiki")
            subprocess.run([sys.executable, os.path.join(TOP, "bench", "make_large_wiki.py"),
                            wiki, "--pages", str(COMMAND_PAGES), "--no-notes"], check=True)
            sys.exit(subprocess.run(
                [os.path.join(TOP, "tests", "with-sample-wiki.sh"), "--wiki", wiki,
                 sys.executable, os.path.abspath(__file__), "--inside", binary,
                 *sys.argv[2:]]).returncode)
