"""One run of a program on a fresh BlitzMax folder (scripts/make-blitzmax.sh),
the wiki served by tests/with-sample-wiki.sh in a private network namespace
of the run's own: the run's streams, status, time and outputs, the addresses
the wiki's name gave it, and what the servers logged. Runs of this kind go
side by side, each with its servers."""
import os
import shutil
import subprocess
import tempfile

import whole_program_test as whole
import wiki_log

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVE = os.path.join(TOP, "tests", "with-sample-wiki.sh")

# What runs inside the namespace: the addresses the wiki's name gives there,
# the program with its folder answered, its streams, status and time kept,
# and the servers' logs copied out.
INSIDE = r'''
out=$1; answer=$2; shift 2
getent ahosts www.kelvara.com | awk '{print $1}' | uniq > "$out/resolved" || true
status=0
started=$(date +%s%N)
printf '%s\n' "$answer" | "$@" > "$out/stdout" 2> "$out/stderr" || status=$?
echo $(( ($(date +%s%N) - started) / 1000000 )) > "$out/milliseconds"
echo "$status" > "$out/status"
cp "$WIKI_RUN_DIR"/*.log "$out"/ 2>/dev/null || true
if [ -e "$WIKI_RUN_DIR/most-connections" ]; then cp "$WIKI_RUN_DIR/most-connections" "$out"/; fi
'''


def listed_wiki(root, category, titles):
    """A copy of the sample wiki in the new folder `root`/wiki whose page
    `category` also lists the pages `titles`, which it need not hold (the
    delay server makes some pages as it sends them): that folder."""
    wiki = os.path.join(root, "wiki")
    shutil.copytree(os.path.join(TOP, "sample-wiki"), wiki)
    listing = os.path.join(wiki, "pages", f"Category:{category}.html")
    with open(listing, "rb") as f:
        page = f.read()
    if b"</ul>" not in page:
        raise AssertionError(f"{listing} has no list to add links to")
    links = b"".join(f'<li><a href="/wiki/index.php?title={title}" title="{title}">{title}</a>'
                     f'</li>'.encode() for title in titles)
    with open(listing, "wb") as f:
        f.write(page.replace(b"</ul>", links + b"</ul>", 1))
    return wiki


class ServedRun:
    """`command` runs the program, the wiki served as `server_options` (the
    options of tests/with-sample-wiki.sh) say; `answer` gives the chooser's
    answer for the BlitzMax folder; `wrapper` goes between the server and
    the command (tests/windows/own-wine.sh, say). Where a server keeps no
    log of a kind, its list is empty."""

    def __init__(self, work, server_options, command, answer=lambda folder: folder, wrapper=()):
        folder = tempfile.mkdtemp(dir=work)
        blitzmax = os.path.join(folder, "BlitzMax")
        subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), blitzmax], check=True)
        self.keywords_before = whole.read(os.path.join(blitzmax, whole.KEYWORDS))
        subprocess.run([SERVE, *server_options, *wrapper, "bash", "-c", INSIDE, "inside", folder,
                        answer(blitzmax), *command], check=True, timeout=600)

        def logged(name):
            return os.path.join(folder, name)

        def lines(name):
            text = whole.read_if_there(logged(name))
            return text.decode("latin-1").splitlines() if text else []
        self.status = int(whole.read(logged("status")))
        self.stdout = whole.read(logged("stdout"))
        self.stderr = whole.read(logged("stderr"))
        self.seconds = int(whole.read(logged("milliseconds"))) / 1000
        self.resolved = whole.read(logged("resolved")).decode().split()
        self.files = {name: whole.read_if_there(os.path.join(blitzmax, path))
                      for name, path in whole.OUTPUTS.items()}
        self.doc_folder = os.path.isdir(os.path.join(blitzmax, whole.DOC))
        self.access_log = wiki_log.access_log(lines("access.log"))
        self.requests_log = wiki_log.delay_server_requests(lines("requests.log"))
        self.targets = lines("targets.log")
        self.proxy_log = lines("tinyproxy.log")
        most = whole.read_if_there(logged("most-connections"))
        self.most_connections = int(most) if most else None

    def problems(self):
        return whole.problem_lines(self.stderr)
