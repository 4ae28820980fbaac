#!/usr/bin/env python3
"""A small wiki in today's markup, served like the sample wiki: a category
listed over three pages (the last named by its predecessor does not exist),
and a command page whose markup gives no name. The listing pages print
nothing and count in the end-of-run report like any page; the nameless page
keeps its record, is named on standard error, and the run ends with exit
status 1.

    todays_markup_wiki_test.py path/to/kelvara-docs
"""
import collections
import os
import subprocess
import sys
import unittest

import whole_program_test as whole
from wiki_log import requested_targets

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOST = "www.kelvara.com"
INDEX = "/wiki/index.php?title="


def listing(links, next_target=None):
    """A listing as MediaWiki 1.39 writes it, with its navigation when a
    next page is given."""
    navigation = ""
    if next_target:
        navigation = (f'(<a href="{INDEX}Category:Application&amp;pageuntil=A#mw-pages">previous '
                      f'page</a>) (<a href="{next_target}#mw-pages">next page</a>)')
    items = "".join(f'<li><a href="{INDEX}{name}" title="{name}">{name}</a></li>' for name in links)
    return (f'<html><body><h1 id="firstHeading" class="firstHeading mw-first-heading">Category</h1>'
            f'<div id="mw-pages"><h2>Pages in category</h2>{navigation}'
            f'<div class="mw-category"><div class="mw-category-group"><h3>A</h3><ul>{items}</ul>'
            f'</div></div>{navigation}</div><div class="printfooter"><a href="/x">x</a></div>'
            f'</body></html>')


def command(name, description):
    title = (f'<h1 id="firstHeading" class="firstHeading mw-first-heading">'
             f'<span class="mw-page-title-main">{name}</span></h1>') if name else ""
    return (f'<html><body>{title}<div class="mw-parser-output">'
            f'<h2><span class="mw-headline" id="Description">Description</span>'
            f'<span class="mw-editsection">[<a href="{INDEX}X&amp;action=edit">edit</a>]</span></h2>'
            f'<p>{description}</p></div></body></html>')


# The sample wiki's server maps a title to pages/TITLE.html and answers 404
# for a title without a page: the listing's second page has a title of its
# own here, and its "next page" names one that does not exist.
SECOND = f"{INDEX}Category:Application_from_B&amp;pagefrom=B"
GONE = f"{INDEX}Category:Application_from_C&amp;pagefrom=C"
PAGES = {
    "Category:Application": listing(["Alpha", "Blank"], SECOND),
    "Category:Application_from_B": listing(["Beta"], GONE),
    "Alpha": command("Alpha", "First."),
    "Blank": command("", "A page whose title heading is gone."),
    "Beta": command("Beta", "Second listing page."),
}


class TodaysMarkupWikiTest(whole.Workspace):
    def serve_and_run(self):
        wiki = os.path.join(self.root, "wiki")
        os.makedirs(os.path.join(wiki, "pages"))
        with open(os.path.join(wiki, "missing.html"), "w") as f:
            f.write("<html><body>There is currently no text in this page.</body></html>")
        for category in whole.EXPECTED["categories"]:
            PAGES.setdefault("Category:" + category["name"], listing([]))
        for title, text in PAGES.items():
            with open(os.path.join(wiki, "pages", title + ".html"), "w") as f:
                f.write(text)
        blitzmax = self.make_blitzmax()
        logs = os.path.join(self.root, "logs")
        os.makedirs(logs)
        result = subprocess.run(
            [os.path.join(TOP, "tests", "with-sample-wiki.sh"), "--wiki", wiki, "bash", "-c",
             'status=0; "$1" || status=$?; cp "$WIKI_RUN_DIR/access.log" "$2"; exit $status',
             "run", whole.BINARY, logs],
            input=f"{blitzmax}\n".encode(), cwd=self.root, capture_output=True, timeout=120)
        return result, blitzmax, requested_targets(logs)

    def test_listing_pages_and_a_page_without_a_name(self):
        result, blitzmax, targets = self.serve_and_run()
        self.assertEqual(result.returncode, 1, result.stderr)
        gone = "http://" + HOST + GONE.replace("&amp;", "&")
        blank = f"http://{HOST}{INDEX}Blank"
        self.assertEqual(whole.problem_lines(result.stderr), [
            f"kelvara-docs: 1 page answered with status 404: {gone}".encode(),
            "kelvara-docs: 1 command page gave no command name (the wiki's markup may have "
            f"changed): {blank}".encode()])

        walk = []
        for category in whole.EXPECTED["categories"]:
            url = f"http::{HOST}{INDEX}Category:{category['name']}"
            walk += [whole.SEPARATOR, b"-Downloading commands-", b"'" + url.encode() + b"'", b""]
            if category["name"] == "Application":
                walk += [b"'Alpha' done.", b"'' done.", b"'Beta' done."]
            walk.append(b"")
        walk += [whole.SEPARATOR, b"Sorting commands.."]
        self.assertEqual(result.stdout, whole.transcript(
            whole.BANNER + [b"Path OK!", b""] + walk + whole.OUTPUT_PHASE + whole.CLOSING))

        listed = [f"{INDEX}Category:{c['name']}" for c in whole.EXPECTED["categories"]]
        self.assertEqual(collections.Counter(targets), collections.Counter(
            listed + [f"{INDEX}Alpha", f"{INDEX}Blank", f"{INDEX}Beta",
                      SECOND.replace("&amp;", "&"), GONE.replace("&amp;", "&")]))
        # The record of the nameless page stays, first by its empty name.
        keywords = whole.read(os.path.join(blitzmax, "docs", "html", "Modules", "commands.txt"))
        self.assertEqual(keywords, whole.OLD_KEYWORDS + b"\r\n" +
                         b"|/mod/kelvara.mod/engine.mod/doc/commands.html#\r\n"
                         b"Alpha|/mod/kelvara.mod/engine.mod/doc/commands.html#Alpha\r\n"
                         b"Beta|/mod/kelvara.mod/engine.mod/doc/commands.html#Beta\r\n")


if __name__ == "__main__":
    whole.BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
