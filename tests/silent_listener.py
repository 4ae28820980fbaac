#!/usr/bin/env python3
"""An address that drops every connect without an answer, as a host behind
a broken route does, made on loopback without root: a listening socket
whose queue of connections not yet accepted is full, so that the system
drops each new connect's first packet. Listens until killed.

    silent_listener.py ADDRESS PORT READY_FILE

READY_FILE is made once the queue is full.
"""
import socket
import sys
import time


def main():
    address, port, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, port))
    listener.listen(0)
    # Connects until one gets no answer: the queue is full then.
    queued = []
    for _ in range(16):
        client = socket.socket(family, socket.SOCK_STREAM)
        client.settimeout(0.2)
        queued.append(client)
        try:
            client.connect((address, port))
        except (socket.timeout, TimeoutError):
            break
    else:
        sys.exit(f"the queue of {address} port {port} did not fill")
    open(ready, "w").close()
    while True:
        time.sleep(60)


if __name__ == "__main__":
    main()
