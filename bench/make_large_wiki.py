#!/usr/bin/env python3
"""Writes a large wiki for timings, laid out like sample-wiki/ (pages/,
missing.html): the 33 category pages and about 2,000 command pages of 40 to
500 KB (about 170 MB in all), each a full command page followed by long
notes full of tags that are never closed, as real wiki pages have them.
With --no-notes, the command pages alone (a few KB each).

    bench/make_large_wiki.py OUT_DIR [--pages N] [--seed S] [--no-notes]
"""
import argparse
import importlib
import os
import random
import shutil
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "sample-wiki"))
wiki = importlib.import_module("generate")  # the sample wiki's generator

WORDS = ("entity mesh surface camera world light pivot brush texture vertex triangle "
         "collision body joint sound channel timer buffer shader terrain").split()


def notes(rng, size):
    """About `size` bytes of notes: paragraphs, lists and tables whose <br>,
    <li>, <img>, <hr> and <input> tags are never closed."""
    parts, length, n = [], 0, 0
    while length < size:
        n += 1
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(8, 30)))
        link = rng.choice(WORDS).capitalize()
        block = (
            f'<p>{words} <b>{rng.choice(WORDS)}</b> <a href="/wiki/index.php?title={link}" '
            f'title="{link}">{link}</a> and <i>{rng.choice(WORDS)}</i><br>\n{words}<br>\n</p>\n'
            f'<ul><li>{rng.choice(WORDS)} <code>{rng.choice(WORDS)}({n})</code>\n'
            f'<li>{words}\n'
            f'<li><img src="/wiki/images/{n % 97}.png" alt="{link}" width="16">\n</ul>\n'
            f'<hr><table class="wikitable"><tr><td>{n}<td>{rng.choice(WORDS)}'
            f'<td><input type="checkbox" checked></table>\n')
        parts.append(block)
        length += len(block)
    return "".join(parts)


def command(rng, title):
    return wiki.Command(
        title, summary=f"{title}: what it does, in one line.",
        syntax=wiki.bmx(f"{title}:Int(entity:TEntity, value:Float=0)",
                        f"int {title}(Entity* entity, float value)"),
        description=f"Describes {title} in a few words, with <b>markup</b>.",
        example=[f"Local e:TEntity = CreatePivot()", f"{title}(e, 1.5)"])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=2013)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--no-notes", dest="notes", action="store_false",
                        help="write the command pages without their long notes")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    pages = os.path.join(args.out, "pages")
    shutil.rmtree(pages, ignore_errors=True)
    os.makedirs(pages)
    members = {name: [] for name in wiki.CATEGORIES}
    for i in range(args.pages):
        title = f"{rng.choice(WORDS).capitalize()}{rng.choice(WORDS).capitalize()}{i}"
        members[wiki.CATEGORIES[i % len(wiki.CATEGORIES)]].append(title)
        c = command(rng, title)
        wiki.PAGES[title] = c
        page = wiki.command_page(c)
        if args.notes:
            size = min(500_000, 40_000 + int(rng.expovariate(1 / 45_000)))
            at = page.index(b'<div id="catlinks">')
            page = page[:at] + notes(rng, size - len(page)).encode() + page[at:]
        with open(os.path.join(pages, title + ".html"), "wb") as f:
            f.write(page)
    for name in wiki.CATEGORIES:
        with open(os.path.join(pages, f"Category:{name}.html"), "wb") as f:
            f.write(wiki.category_page(name, members[name]))
    with open(os.path.join(args.out, "missing.html"), "wb") as f:
        f.write(wiki.missing_page())


if __name__ == "__main__":
    main()
