#!/usr/bin/env python3
"""A wiki server for tests and timings that answers each request after a
delay and serves many connections at once, one request on each. It serves a
wiki folder laid out as sample-wiki/ is ("/wiki/index.php?title=NAME" is
pages/NAME.html, any other title is missing.html with status 404,
HangUpCommand gets no answer).

    delay_server.py WIKI_DIR LOG_DIR DELAY_MS[-MAX_MS] [PORT] [--fail first|always]
                    [--tls CERT] [--answers FORM] [--gzip] [--hang-up TITLE]

A delay "0-30" is drawn anew for each request. It appends each request's
target to LOG_DIR/targets.log and keeps the most connections it had open at
once in LOG_DIR/most-connections. The page EndlessPage streams for ever;
a page HugeCommand followed by digits is a command page whose description
is a paragraph of 15 MiB, made as it is sent; HugeHeadPage answers with a
head of 300 MB (Content-Encoding lines), and DripPage with a head and then
one byte of its body every 5 seconds, until the client goes away. With
--hang-up TITLE (again for more pages) the page TITLE gets no answer, as
HangUpCommand does.
With --fail first, the first request for each target fails, in one of four
ways chosen by the target: 503, a reset connection, a hang-up before the
status line, or 429 with "Retry-After: 1"; later requests are answered.
With --fail always, every request is answered with 503.

With --tls the wiki is served over TLS on port 443 with the certificate
CERT.pem and its key CERT.key (tests/tls/make-certs.sh), and port 80 answers
every request with a move (301) to the same address on https://.
--answers chooses the form of a page's answer:
  length           HTTP/1.0 with Content-Length, then the close (the default);
  http10           HTTP/1.0 without Content-Length: the body ends at the
                   close, which over TLS comes with TLS's goodbye
                   (close_notify);
  close-after-one  HTTP/1.1 with Content-Length and no "Connection: close",
                   as a server that keeps connections answers, but the
                   connection is then closed silently (the end of the
                   stream, no TLS goodbye): on odd connections at once, so
                   that a client may see the close before it sends again; on
                   even ones when the next request has come, so that the
                   client finds its connection closed before a status line.
                   A request that comes after the answer is logged and not
                   answered.
The forms of a server that keeps its connections, answering each request
on one (HTTP/1.1 with Content-Length) but misbehaving after each answer:
  keep-unasked     sends a second answer nobody asked for ("STALE"), in a
                   TLS record of its own, in the same TCP send;
  keep-stray-crlf  sends a stray CR LF, in a TLS record of its own, in the
                   same TCP send;
  keep-long-body   sends bytes past the body's Content-Length with it.
With --gzip a body goes gzipped (Content-Encoding: gzip) to a request whose
Accept-Encoding names gzip.
Beside targets.log (the requests answered as wiki pages), LOG_DIR/requests.log
has a line for every request:
  PORT CONNECTION fresh|after-close "REQUEST LINE" ACCEPT-ENCODING
where CONNECTION is the connection's serial number, "after-close" marks a
request that came on a connection closed after its one answer, and "-"
stands for no Accept-Encoding.
"""
import argparse
import collections
import gzip
import itertools
import os
import random
import socket
import ssl
import struct
import threading
import time
import zlib

HANG_UP = "HangUpCommand"
# Never ends: a command page's start, then paragraphs for as long as the
# client reads them.
ENDLESS = "EndlessPage"
ENDLESS_START = (b'<html><body><h1 class="firstHeading">EndlessPage</h1>\r\n'
                 b'<table cellpadding="2" style="font-size:95%;background-color:AliceBlue;">'
                 b'<tr><td>A page that never ends.</td></tr></table>\r\n')
ENDLESS_PART = b"<p>more and more text, <b>never</b> ending, line after line</p>\r\n" * 1000
HUGE = "HugeCommand"
HUGE_HEAD = "HugeHeadPage"
HUGE_HEAD_BYTES = 300 * 1000 * 1000
DRIP = "DripPage"
DRIP_SECONDS = 5
# The forms that keep their connections, and what each sends after an
# answer: in a TLS record of its own, or with the answer.
KEEP_FORMS = ("keep-unasked", "keep-stray-crlf", "keep-long-body")
UNASKED = b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nSTALE"
PAST_THE_LENGTH = b"<p>past the length</p>"
HUGE_LINE = b"a description that goes on and on and on, " * 24 + b"\r\n"
HUGE_LINES = (15 << 20) // len(HUGE_LINE)


def huge_page(title):
    """A command page, as the sample wiki writes one, of a little over 15 MiB."""
    yield (f'<html><body><h1 class="firstHeading">{title}</h1>\r\n'
           '<table cellpadding="2" style="font-size:95%;background-color:AliceBlue;">'
           '<tr><td>A huge command.</td></tr></table>\r\n'
           '<h2><span class="mw-headline"> Description </span></h2><p>').encode()
    for _ in range(HUGE_LINES // 1000):
        yield HUGE_LINE * 1000
    yield b"</p></body></html>\r\n"


def read_head(client):
    """The request's head up to its empty line, or None when the connection
    ended first. The client sends one request at a time: nothing follows."""
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = client.recv(4096)
        if not chunk:
            return None
        request += chunk
    return request.split(b"\r\n\r\n", 1)[0]


def request_line(head):
    """The head's first line, the request line, as text."""
    return head.split(b"\r\n", 1)[0].decode("latin-1")


def request_target(head):
    return request_line(head).split(" ")[1]


def header(head, name):
    """The value of the head's field `name` (in lower case), as text; None
    when the head has none."""
    for line in head.split(b"\r\n")[1:]:
        field, _, value = line.partition(b":")
        if field.strip().lower() == name.encode("latin-1"):
            return value.strip().decode("latin-1")
    return None


def accepted_encodings(head):
    """The value of the head's Accept-Encoding, or "-" when it has none."""
    return header(head, "accept-encoding") or "-"


class Wiki:
    def __init__(self, root, log_dir, delay, fail=None, tls=None, form="length",
                 gzip_bodies=False, hang_ups=()):
        self.root = root
        self.hang_ups = {HANG_UP, *hang_ups}
        self.fail = fail
        self.tls = tls
        self.form = form
        self.gzip_bodies = gzip_bodies
        self.tries = collections.Counter()
        self.log_dir = log_dir
        low, _, high = delay.partition("-")
        self.delay = (int(low) / 1000, int(high or low) / 1000)
        self.lock = threading.Lock()
        self.open = 0
        self.most = 0
        self.serials = itertools.count(1)
        self.log = open(os.path.join(log_dir, "targets.log"), "a", encoding="latin-1")
        self.requests = open(os.path.join(log_dir, "requests.log"), "a", encoding="latin-1")

    def connection(self, change):
        with self.lock:
            self.open += change
            if self.open > self.most:
                self.most = self.open
                with open(os.path.join(self.log_dir, "most-connections"), "w") as f:
                    f.write(f"{self.most}\n")

    def record(self, target):
        """Logs the request; gives how many times the target was asked for."""
        with self.lock:
            self.log.write(target + "\n")
            self.log.flush()
            self.tries[target] += 1
            return self.tries[target]

    def note_request(self, port, serial, kind, head):
        line = request_line(head)
        with self.lock:
            self.requests.write(f'{port} {serial} {kind} "{line}" {accepted_encodings(head)}\n')
            self.requests.flush()

    def fails(self, client, target, tries):
        """Fails the request when the mode says so; True when it did."""
        if self.fail == "always":
            client.sendall(b"HTTP/1.0 503 Service Unavailable\r\n\r\n<p>Busy.</p>")
            return True
        if self.fail != "first" or tries > 1:
            return False
        way = zlib.crc32(target.encode("latin-1")) % 4
        if way == 0:
            client.sendall(b"HTTP/1.0 503 Service Unavailable\r\n\r\n<p>Busy.</p>")
        elif way == 1:
            # No linger: closing sends a reset instead of the normal end.
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif way == 3:
            client.sendall(b"HTTP/1.0 429 Too Many Requests\r\nRetry-After: 1\r\n\r\n")
        # way 2: a hang-up before the status line
        return True

    def head(self, status, body, coding):
        """A page's head in the server's form of answer."""
        version = "HTTP/1.1" if self.keeps_connections() else "HTTP/1.0"
        lines = [f"{version} {status}", "Content-Type: text/html"]
        if coding:
            lines.append(f"Content-Encoding: {coding}")
        if self.form != "http10":
            lines.append(f"Content-Length: {len(body)}")
        return ("\r\n".join(lines) + "\r\n\r\n").encode()

    def keeps_connections(self):
        """Whether an answer offers to keep its connection (HTTP/1.1)."""
        return self.form == "close-after-one" or self.form in KEEP_FORMS

    def send_answer(self, client, answer):
        """Sends an answer, and what the form sends after it."""
        if self.form == "keep-unasked":
            self.send_records(client, [answer, UNASKED])
        elif self.form == "keep-stray-crlf":
            self.send_records(client, [answer, b"\r\n"])
        elif self.form == "keep-long-body":
            client.sendall(answer + PAST_THE_LENGTH)
        else:
            client.sendall(answer)

    @staticmethod
    def send_records(client, parts):
        """Sends each part with a write of its own (over TLS, records of its
        own), all in one TCP send: the socket is corked until the last."""
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
        for part in parts:
            client.sendall(part)
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 0)

    def answer(self, client, title, gzip_asked):
        """Answers the page; False when it gets no answer (a hang-up)."""
        if title in self.hang_ups:
            return False
        if title == HUGE_HEAD:
            client.sendall(b"HTTP/1.1 200 OK\r\n")
            lines = b"Content-Encoding: gzip\r\n" * 2730
            for _ in range(HUGE_HEAD_BYTES // len(lines)):
                client.sendall(lines)
            client.sendall(b"\r\n")
            return True
        if title == DRIP:
            client.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
            while True:
                time.sleep(DRIP_SECONDS)
                client.sendall(b"x")
        if title.startswith(HUGE) and title[len(HUGE):].isdigit():
            client.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
            for part in huge_page(title):
                client.sendall(part)
            return True
        if title == ENDLESS:
            client.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + ENDLESS_START)
            while True:
                client.sendall(ENDLESS_PART)
        path = os.path.join(self.root, "pages", title + ".html")
        if title and "/" not in title and os.path.isfile(path):
            status, path = "200 OK", path
        else:
            status, path = "404 Not Found", os.path.join(self.root, "missing.html")
        with open(path, "rb") as f:
            body = f.read()
        coding = "gzip" if self.gzip_bodies and gzip_asked else None
        if coding:
            body = gzip.compress(body, mtime=0)
        self.send_answer(client, self.head(status, body, coding) + body)
        return True

    def move_to_https(self, client, head, target):
        host = header(head, "host") or "localhost"
        client.sendall(f"HTTP/1.0 301 Moved Permanently\r\nLocation: https://{host}{target}\r\n"
                       "Content-Length: 0\r\n\r\n".encode())

    def close_after_one(self, client, port, serial, at_once):
        """Ends a connection after its one answer, silently: at once or when
        the next request has come. Logs that request."""
        if at_once:
            socket.socket.shutdown(client, socket.SHUT_WR)  # no TLS goodbye
        client.settimeout(5)
        head = read_head(client)
        if head is not None:
            self.note_request(port, serial, "after-close", head)

    def serve(self, client, port):
        with self.lock:
            serial = next(self.serials)
        self.connection(+1)
        counted = True
        answered = False
        try:
            if self.tls and port == 443:
                client = self.tls.wrap_socket(client, server_side=True)
            while True:
                head = read_head(client)
                if head is None:
                    return
                self.note_request(port, serial, "fresh", head)
                target = request_target(head)
                if self.tls and port != 443:
                    self.move_to_https(client, head, target)
                    return
                tries = self.record(target)
                time.sleep(random.uniform(*self.delay))
                if self.fails(client, target, tries):
                    return
                title = (target.partition("?title=")[2]
                         if target.startswith("/wiki/index.php?") else "")
                answered = self.answer(client, title, "gzip" in accepted_encodings(head))
                # A kept connection waits for its next request.
                if not answered or self.form not in KEEP_FORMS:
                    break
            if answered and self.form == "close-after-one":
                at_once = serial % 2 == 1
                if at_once:
                    self.connection(-1)
                    counted = False
                self.close_after_one(client, port, serial, at_once)
        except OSError:
            pass
        finally:
            # Counted closed before the client can see the end.
            if counted:
                self.connection(-1)
            self.close(client, answered)

    def close(self, client, answered):
        """Closes the connection; over TLS an answer first ends with TLS's
        goodbye (close_notify), as a server says that the body is whole,
        sent without waiting for the client's (as nginx does)."""
        if answered and isinstance(client, ssl.SSLSocket) and self.form != "close-after-one":
            client.setblocking(False)
            try:
                client.unwrap()
            except (ssl.SSLWantReadError, OSError, ValueError):
                pass  # the client's goodbye, not waited for
        client.close()


def listen(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    return listener


def accept(wiki, listener, port):
    while True:
        client, _ = listener.accept()
        threading.Thread(target=wiki.serve, args=(client, port), daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root")
    parser.add_argument("log_dir")
    parser.add_argument("delay")
    parser.add_argument("port", type=int, nargs="?", default=80)
    parser.add_argument("--fail", choices=["first", "always"])
    parser.add_argument("--tls", metavar="CERT")
    parser.add_argument("--answers", choices=["length", "http10", "close-after-one", *KEEP_FORMS],
                        default="length")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--hang-up", action="append", default=[], metavar="TITLE")
    args = parser.parse_args()
    tls = None
    if args.tls:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.tls + ".pem", args.tls + ".key")
    wiki = Wiki(args.root, args.log_dir, args.delay, args.fail, tls, args.answers, args.gzip,
                args.hang_up)
    ports = [80, 443] if tls else [args.port]
    # Both listen before either answers: whoever waits for port 80 finds 443 too.
    listeners = [(listen(port), port) for port in ports]
    threads = [threading.Thread(target=accept, args=(wiki, listener, port), daemon=True)
               for listener, port in listeners]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()
