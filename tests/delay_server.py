#!/usr/bin/env python3
"""A wiki server for tests and timings that answers each request after a
delay and serves many connections at once. It serves a wiki folder laid out
as sample-wiki/ is ("/wiki/index.php?title=NAME" is pages/NAME.html, any
other title is missing.html with status 404, HangUpCommand gets no answer).

    delay_server.py WIKI_DIR LOG_DIR DELAY_MS[-MAX_MS] [PORT] [--fail first|always]

A delay "0-30" is drawn anew for each request. It appends each request's
target to LOG_DIR/targets.log and keeps the most connections it had open at
once in LOG_DIR/most-connections. The page EndlessPage streams for ever;
a page HugeCommand followed by digits is a command page whose description
is a paragraph of 15 MiB, made as it is sent.
With --fail first, the first request for each target fails, in one of four
ways chosen by the target: 503, a reset connection, a hang-up before the
status line, or 429 with "Retry-After: 1"; later requests are answered.
With --fail always, every request is answered with 503.
"""
import collections
import os
import random
import socket
import struct
import sys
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


class Wiki:
    def __init__(self, root, log_dir, delay, fail=None):
        self.root = root
        self.fail = fail
        self.tries = collections.Counter()
        self.log_dir = log_dir
        low, _, high = delay.partition("-")
        self.delay = (int(low) / 1000, int(high or low) / 1000)
        self.lock = threading.Lock()
        self.open = 0
        self.most = 0
        self.log = open(os.path.join(log_dir, "targets.log"), "a", encoding="latin-1")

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

    def answer(self, client, title):
        if title == HANG_UP:
            return
        if title.startswith(HUGE) and title[len(HUGE):].isdigit():
            client.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
            for part in huge_page(title):
                client.sendall(part)
            return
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
        head = f"HTTP/1.0 {status}\r\nContent-Type: text/html\r\nContent-Length: {len(body)}\r\n\r\n"
        client.sendall(head.encode() + body)

    def serve(self, client):
        self.connection(+1)
        try:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = client.recv(4096)
                if not chunk:
                    return
                request += chunk
            target = request.split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
            tries = self.record(target)
            time.sleep(random.uniform(*self.delay))
            if self.fails(client, target, tries):
                return
            title = target.partition("?title=")[2] if target.startswith("/wiki/index.php?") else ""
            self.answer(client, title)
        except OSError:
            pass
        finally:
            # Counted closed before the client can see the end.
            self.connection(-1)
            client.close()


def main():
    args = sys.argv[1:]
    fail = None
    if "--fail" in args:
        at = args.index("--fail")
        fail = args[at + 1]
        del args[at:at + 2]
    root, log_dir, delay = args[:3]
    port = int(args[3]) if len(args) > 3 else 80
    wiki = Wiki(root, log_dir, delay, fail)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=wiki.serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    main()
