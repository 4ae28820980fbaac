"""What the test wiki's server saw, for the tests and the timing script."""
import collections
import os
from typing import NamedTuple

# What the tool holds open at once: a fetch worker's connection each.
MOST_CONNECTIONS = 4


def requested_targets(run_dir=None):
    """The targets the server was asked for, from its log in `run_dir`
    ($WIKI_RUN_DIR unless given): nginx's access log or the delay server's
    list."""
    run_dir = run_dir or os.environ["WIKI_RUN_DIR"]
    listed = os.path.join(run_dir, "targets.log")
    if os.path.exists(listed):
        with open(listed, encoding="latin-1") as f:
            return [line.rstrip("\n") for line in f]
    return [r.target for r in read_access_log(os.path.join(run_dir, "access.log"))
            if r.method == "GET"]


class Request(NamedTuple):
    """A request in nginx's access log (the format "wiki" of
    sample-wiki/nginx.conf.in)."""
    port: int
    ended: float  # seconds since the epoch
    took: float
    resumed: bool  # the connection's TLS session was resumed
    method: str
    target: str
    version: str  # "HTTP/1.0" or "HTTP/1.1"
    status: int
    connection: int  # nginx's serial number of the connection
    number: int  # the request's number on its connection, from 1
    bytes_sent: int  # head and body as sent, without TLS's own bytes
    gzipped: bool


def access_log(lines):
    """The requests of nginx's access log (its format "wiki", which
    tests/mediawiki/nginx.conf.in writes too), given as its lines."""
    requests = []
    for line in lines:
        before, request, after = line.split('"')
        port, ended, took, reused, encoding = before.split()
        status, connection, number, bytes_sent = after.split()
        # A request nginx could not read is logged as "" or "-".
        method, target, version = (request.split(" ") + ["", "", ""])[:3]
        requests.append(Request(int(port), float(ended), float(took), reused == "r", method,
                                target, version, int(status), int(connection), int(number),
                                int(bytes_sent), encoding == "gzip"))
    return requests


def read_access_log(path):
    with open(path, encoding="latin-1") as f:
        return access_log(f.read().splitlines())


def connections(requests, port):
    """The connections on `port`: nginx's serial number of each, with its
    requests in the order they were answered."""
    found = collections.defaultdict(list)
    for request in requests:
        if request.port == port:
            found[request.connection].append(request)
    for on_one in found.values():
        on_one.sort(key=lambda r: r.number)
    return dict(found)


def closed_by_server(on_port, keepalive_requests):
    """How many of the connections `on_port` (as connections() gives them)
    nginx closed itself: after their `keepalive_requests`-th request, or by
    answering a request with no answer at all (status 444, a hang-up). Each
    of them may cost the client one more connection, and one more TLS
    handshake."""
    return sum(1 for on_one in on_port.values()
               if on_one[-1].number == keepalive_requests or on_one[-1].status == 444)


def handshakes_allowed(on_port, keepalive_requests):
    """The most TLS handshakes a client that keeps its connections needs:
    one for each connection it holds at once, and one for each connection
    the server closed."""
    return MOST_CONNECTIONS + closed_by_server(on_port, keepalive_requests)


class DelayServerRequest(NamedTuple):
    """A request in the delay server's requests.log."""
    port: int
    connection: int
    after_close: bool  # came on a connection the server had closed after its answer
    method: str
    target: str
    version: str
    accept_encoding: str  # "-" when the request had none


def delay_server_requests(lines):
    """The requests of the delay server's requests.log, given as its lines."""
    requests = []
    for line in lines:
        before, request, encoding = line.split('"')
        port, connection, kind = before.split()
        method, target, version = request.split(" ")
        requests.append(DelayServerRequest(int(port), int(connection), kind == "after-close",
                                           method, target, version, encoding.strip()))
    return requests
