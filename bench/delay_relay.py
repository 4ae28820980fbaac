#!/usr/bin/env python3
"""A TCP relay that holds back each direction's bytes for a fixed time,
keeping their order, so that a run on loopback pays a distant wiki's round
trips. The kernel here has no netem (tc's delay), so the timings relay
instead.

    delay_relay.py LISTEN_ADDRESS TARGET_ADDRESS DELAY_MS STATS_FILE PORT...

It listens on LISTEN_ADDRESS at each PORT and relays each connection to
TARGET_ADDRESS on the same port. What arrives from either side is sent on
DELAY_MS later, in order, the end of the stream too; a reset from either
side resets the other at once. STATS_FILE gets, as JSON, the connections
each port accepted, how many are open, and the bytes relayed each way; it is
rewritten whenever a connection ends.

What it cannot delay is the TCP handshake: the kernel answers the client's
connect at once, so a new connection costs no round trip here where on a
real link it costs one. The relay therefore understates what keeping
connections saves on a real link; TLS's handshake does pay its round trips,
its messages being bytes.
"""
import asyncio
import collections
import json
import os
import socket
import sys

CHUNK = 256 * 1024


class Stats:
    def __init__(self, path, ports):
        self.path = path
        self.ports = {str(port): collections.Counter(connections=0, to_server=0, to_client=0)
                      for port in ports}
        self.open = 0
        self.write()

    def write(self):
        temporary = self.path + ".new"
        with open(temporary, "w") as f:
            json.dump({"open": self.open, "ports": self.ports}, f)
        os.replace(temporary, self.path)


def no_delay(writer):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


async def pipe(reader, writer, delay, counter, key, abort):
    """Relays one direction: each piece sent `delay` seconds after it
    arrived, the end of the stream passed on as a half close."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def receive():
        try:
            while True:
                data = await reader.read(CHUNK)
                queue.put_nowait((loop.time() + delay, data))
                if not data:
                    return
        except OSError:
            abort()
            # The end, at once: the sender waits for no more.
            queue.put_nowait((loop.time(), b""))

    async def send():
        try:
            while True:
                due, data = await queue.get()
                if due > loop.time():
                    await asyncio.sleep(due - loop.time())
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                counter[key] += len(data)
                await writer.drain()
        except OSError:
            abort()

    await asyncio.gather(receive(), send())


async def relay(stats, target, port, delay, client_reader, client_writer):
    counter = stats.ports[str(port)]
    counter["connections"] += 1
    stats.open += 1
    try:
        try:
            server_reader, server_writer = await asyncio.open_connection(target, port)
        except OSError:
            client_writer.transport.abort()
            return
        no_delay(client_writer)
        no_delay(server_writer)

        def abort():
            client_writer.transport.abort()
            server_writer.transport.abort()
        await asyncio.gather(
            pipe(client_reader, server_writer, delay, counter, "to_server", abort),
            pipe(server_reader, client_writer, delay, counter, "to_client", abort))
        client_writer.close()
        server_writer.close()
    finally:
        stats.open -= 1
        stats.write()


async def main():
    listen_address, target, delay_ms, stats_path, *ports = sys.argv[1:]
    delay = int(delay_ms) / 1000
    ports = [int(port) for port in ports]
    stats = Stats(stats_path, ports)
    servers = []
    for port in ports:
        def handle(reader, writer, port=port):
            return relay(stats, target, port, delay, reader, writer)
        servers.append(await asyncio.start_server(handle, listen_address, port, backlog=128))
    await asyncio.gather(*(server.serve_forever() for server in servers))


if __name__ == "__main__":
    asyncio.run(main())
