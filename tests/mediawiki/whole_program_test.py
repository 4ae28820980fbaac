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


def record_of(title):
    """The record a member page gives, as the bytes the tool holds; None for
    a page that is no command."""
    small = EXPECTED["small_pages"]
    if title.startswith("VehicleWheel"):
        n = title[len("VehicleWheel"):]
        fields = {"Name": title, "Command": f"{title}(vehicle:Int, turn:Float)",
                  "CommandInfo": f"Sets wheel {n} of a vehicle.", "Description": f"Turns wheel {n}."}
        assert int(n) <= small["count"]
    else:
        fields = next((r for r in EXPECTED["records"] if r["Name"] == title), None)
        if fields is None:
            return None
    record = {k: v.encode("utf-8") for k, v in fields.items()}
    record["URL"] = (HOST + link(title)).encode("utf-8")
    return record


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

        kept, walk, targets = [], [], []
        for category in category_names():
            url = f"http::{HOST}/wiki/index.php?title=Category:{category}"
            walk += [whole.SEPARATOR, b"-Downloading commands-", b"'" + url.encode() + b"'", b""]
            targets.append(f"/wiki/index.php?title=Category:{category}")
            for title in members(category):
                targets.append(link(title))
                record = record_of(title)
                if record is not None:
                    kept.append(record)
                    walk.append(b"'" + whole.console(record["Name"].decode("latin-1")) + b"' done.")
            walk.append(b"")
        walk += [whole.SEPARATOR, b"Sorting commands.."]
        self.assertEqual(result.stdout.split(b"\r\n"), whole.transcript(
            whole.BANNER + [b"Path OK!", b""] + walk + whole.OUTPUT_PHASE + whole.CLOSING).split(b"\r\n"))

        # The second listing page of the large category, once, and every
        # member page as often as it is listed.
        targets.append(EXPECTED["small_pages"]["second_listing"])
        self.assertEqual(collections.Counter(requested_targets()), collections.Counter(targets))

        # The outputs, as tests/update-expected-outputs.sh --mediawiki made
        # them and they were checked.
        doc = os.path.join(blitzmax, "mod", "kelvara.mod", "engine.mod", "doc")
        expected = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected")
        self.assertEqual(whole.read(os.path.join(doc, "commands.html")),
                         whole.read(os.path.join(expected, "commands.html")))
        self.assertEqual(whole.read(os.path.join(blitzmax, "docs", "html", "Modules", "commands.txt")),
                         whole.OLD_KEYWORDS + b"\r\n" +
                         whole.read(os.path.join(expected, "keyword-lines.txt")))


if __name__ == "__main__":
    whole.BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
