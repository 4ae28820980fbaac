"""What the test wiki's server saw, for the tests and the timing script."""
import os


def requested_targets():
    """The targets the server was asked for, from its log in $WIKI_RUN_DIR:
    nginx's access log or the delay server's list."""
    run_dir = os.environ["WIKI_RUN_DIR"]
    listed = os.path.join(run_dir, "targets.log")
    if os.path.exists(listed):
        with open(listed, encoding="latin-1") as f:
            return [line.rstrip("\n") for line in f]
    with open(os.path.join(run_dir, "access.log"), encoding="latin-1") as f:
        return [line.split('"')[1].split(" ")[1] for line in f if '"GET ' in line]
