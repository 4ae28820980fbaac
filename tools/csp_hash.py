#!/usr/bin/env python3
"""Keeps the reference page template's Content Security Policy in step with
its own script: the policy's script-src lists the SHA-256 hash of every
inline <script> of the template, so the browser runs those and nothing else
(no script, handler or javascript: link that a wiki field brings along).

Run it whenever the template's script changes:
    tools/csp_hash.py                  # rewrites html/template.html
    tools/csp_hash.py --check          # exit 1 when the template is stale
A browser hashes the script's text after turning CR LF and lone CR into LF,
so this script does the same.
"""
import argparse
import base64
import hashlib
import os
import re
import sys

TEMPLATE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        "html", "template.html")
SCRIPT = re.compile(rb"<script>(.*?)</script>", re.DOTALL)
SCRIPT_SRC = re.compile(rb"script-src[^;\"]*")


def script_hashes(template):
    hashes = []
    for body in SCRIPT.findall(template):
        text = body.replace(b"\r\n", b"\n").replace(b"\r", b"\n")
        digest = base64.b64encode(hashlib.sha256(text).digest())
        hashes.append(b"'sha256-" + digest + b"'")
    return hashes


def with_hashes(path, template):
    policies = SCRIPT_SRC.findall(template)
    if len(policies) != 1:
        sys.exit(f"{path}: expected one script-src in the Content-Security-Policy, "
                 f"found {len(policies)}")
    hashes = script_hashes(template)
    if not hashes:
        sys.exit(f"{path}: no inline <script> to hash")
    return SCRIPT_SRC.sub(lambda _: b"script-src " + b" ".join(hashes), template)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true",
                        help="change nothing; fail when the hashes are not those of the scripts")
    parser.add_argument("template", nargs="?", default=TEMPLATE)
    args = parser.parse_args()
    path = args.template
    try:
        with open(path, "rb") as f:
            template = f.read()
        updated = with_hashes(path, template)
        if args.check:
            if updated != template:
                sys.exit(f"{path}: the Content-Security-Policy does not allow the "
                         f"template's script (run tools/csp_hash.py)")
            print(f"{path}: the Content-Security-Policy matches its script")
        elif updated != template:
            with open(path, "wb") as f:
                f.write(updated)
            print(f"{path}: script-src updated")
    except OSError as error:
        sys.exit(f"{error.filename}: {error.strerror}")


if __name__ == "__main__":
    main()
