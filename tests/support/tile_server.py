#!/usr/bin/env python3
"""A tile server for the map tests: 256-pixel PNG tiles of one colour each,
made on request, under /<mode>/<z>/<x>/<y>.png. Modes:
  ok       the tile, to be cached for a day
  nostore  the tile, not to be stored
  garbage  bytes that are no picture, to be cached for a day
  slow     the tile after SLOW_SECONDS
  drip     the first request of a tile: its headers, then one byte every
           DRIP_SECONDS for DRIP_BYTES bytes; later requests get the tile.
           When the client lets go, "gone mode z x y" is logged.
  error    status 500
Each request is logged to the file named first as "mode z x y<TAB>User-Agent".
The port goes to standard output once the server listens."""
import select
import socket
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SLOW_SECONDS = 4
DRIP_SECONDS = 0.2
DRIP_BYTES = 600
LOG = sys.argv[1]
lock = threading.Lock()
dripped = set()


def colour(z, x, y):
    return ((x * 67 + z * 13) % 256, (y * 41 + z * 29) % 256, ((x + y) * 7 + 50) % 256)


def png(rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * 256
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 256, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * 256)) + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        try:
            mode, z, x, y = parts[0], int(parts[1]), int(parts[2]), int(parts[3].split(".")[0])
        except (IndexError, ValueError):
            return self.reply(404, b"", "text/plain", "no-store")
        with lock, open(LOG, "a") as log:
            log.write("%s %d %d %d\t%s\n" % (mode, z, x, y, self.headers.get("User-Agent", "")))
            first = mode == "drip" and (z, x, y) not in dripped
            dripped.add((z, x, y))
        if first:
            return self.drip("%s %d %d %d" % (mode, z, x, y))
        if mode == "slow":
            time.sleep(SLOW_SECONDS)
        if mode == "error":
            return self.reply(500, b"broken", "text/plain", "no-store")
        if mode == "garbage":
            return self.reply(200, b"this is not a picture at all" * 8, "image/png", "max-age=86400")
        self.reply(200, png(colour(z, x, y)), "image/png", "no-store" if mode == "nostore" else "max-age=86400")

    def drip(self, name):
        body = png((0, 0, 0))
        try:
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.flush()
            for i in range(DRIP_BYTES):
                # The client's end closed: readable with nothing to read.
                ready, _, _ = select.select([self.connection], [], [], DRIP_SECONDS)
                if ready and not self.connection.recv(1, socket.MSG_PEEK):
                    break
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
        except OSError:
            pass
        with lock, open(LOG, "a") as log:
            log.write("gone %s\n" % name)
        self.close_connection = True

    def reply(self, status, body, kind, cache):
        try:
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", cache)
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
