#!/usr/bin/env python3
"""The whole job against a real MediaWiki 1.39 (Debian's package), which
writes today's markup: titles in spans, headings with edit links, listings
grouped by initial letter and, above 200 members, paged.

Run inside tests/with-sample-wiki.sh --mediawiki, which serves it:
    with-sample-wiki.sh --mediawiki python3 whole_program_test.py path/to/kelvara-docs
"""
import collections
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import whole_program_test as whole  # noqa: E402
from wiki_log import requested_targets  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = json.load(open(os.path.join(HERE, "expected.json"), encoding="utf-8"))
HOST = "www.kelvara.com"


def link(title):
    return EXPECTED["links"].get(title, "/wiki/index.php?title=" + title)


def command_name(title):
    """The name of the command a member page gives; None for a page that
    is no command."""
    if title.startswith("VehicleWheel"):
        assert int(title[len("VehicleWheel"):]) <= EXPECTED["small_pages"]["count"]
        return title
    return next((r["Name"] for r in EXPECTED["records"] if r["Name"] == title), None)


def members(category):
    small = EXPECTED["small_pages"]
    if category == small["category"]:
        return [f"VehicleWheel{n:03d}" for n in range(1, small["count"] + 1)]
    return EXPECTED["members"].get(category, [])


def category_names():
    return [c["name"] for c in whole.EXPECTED["categories"]]


class MediaWikiRunTest(whole.Workspace):
    def test_every_command_with_its_name_syntax_and_description(self):
        blitzmax = self.make_blitzmax()
        result, _ = whole.run(f"{blitzmax}\n".encode(), self.root)
        self.assertEqual(whole.problem_lines(result.stderr), [])
        self.assertEqual(result.returncode, 0, result.stderr)

        walk, targets = [], []
        for category in category_names():
            url = f"http::{HOST}/wiki/index.php?title=Category:{category}"
            walk += [whole.SEPARATOR, b"-Downloading commands-", b"'" + url.encode() + b"'", b""]
            targets.append(f"/wiki/index.php?title=Category:{category}")
            for title in members(category):
                targets.append(link(title))
                name = command_name(title)
                if name is not None:
                    # The tool holds the name's UTF-8 bytes, one character each.
                    held = name.encode("utf-8").decode("latin-1")
                    walk.append(b"'" + whole.console(held) + b"' done.")
            walk.append(b"")
        walk += [whole.SEPARATOR, b"Sorting commands.."]
        self.assertEqual(result.stdout.split(b"\r\n"), whole.transcript(
            whole.BANNER + [b"Path OK!", b""] + walk + whole.OUTPUT_PHASE +
            whole.CLOSING).split(b"\r\n"))

        # The second listing page of the large category, once, and every
        # member page as often as it is listed.
        targets.append(EXPECTED["small_pages"]["second_listing"])
        self.assertEqual(collections.Counter(requested_targets()), collections.Counter(targets))

        # The outputs, as tests/update-expected-outputs.sh --mediawiki made
        # them and they were checked.
        expected = os.path.join(HERE, "expected")
        self.assertEqual(whole.read(os.path.join(blitzmax, whole.PAGE)),
                         whole.read(os.path.join(expected, "commands.html")))
        self.assertEqual(whole.read(os.path.join(blitzmax, whole.KEYWORDS)),
                         whole.OLD_KEYWORDS + b"\r\n" +
                         whole.read(os.path.join(expected, "keyword-lines.txt")))


if __name__ == "__main__":
    whole.BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
