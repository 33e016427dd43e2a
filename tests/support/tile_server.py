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
  etag     the tile with an ETag, to be checked again on every look: a
           request with that If-None-Match gets 304
  lastmod  the tile with a Last-Modified of a year ago and max-age=0: a
           request with that If-Modified-Since gets 304
  expires  the tile with an Expires a day ahead and no Cache-Control
  etagnostore  as etag, but its 304 says no-store
A 304 answer is logged once more as "304 mode z x y<TAB>User-Agent".
Each request is logged to the file named first as "mode z x y<TAB>User-Agent".
The port goes to standard output once the server listens."""
import email.utils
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
# mode: (the validator's field, its value, Cache-Control, the field that asks with it)
VALIDATED = {
    "etag": ("ETag", '"t-%d-%d-%d"', "no-cache", "If-None-Match"),
    "etagnostore": ("ETag", '"n-%d-%d-%d"', "no-cache", "If-None-Match"),
    "lastmod": ("Last-Modified", email.utils.formatdate(time.time() - 365 * 86400, usegmt=True), "max-age=0",
                "If-Modified-Since"),
}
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
        if mode in VALIDATED:
            field, value, cache, asked = VALIDATED[mode]
            tag = value % (z, x, y) if "%" in value else value
            if self.headers.get(asked) == tag:
                with lock, open(LOG, "a") as log:
                    log.write("304 %s %d %d %d\t%s\n" % (mode, z, x, y, self.headers.get("User-Agent", "")))
                return self.reply(304, b"", None, "no-store" if mode == "etagnostore" else cache, [(field, tag)])
            return self.reply(200, png(colour(z, x, y)), "image/png", cache, [(field, tag)])
        if mode == "expires":
            ahead = email.utils.formatdate(time.time() + 86400, usegmt=True)
            return self.reply(200, png(colour(z, x, y)), "image/png", None, [("Expires", ahead)])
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

    def reply(self, status, body, kind, cache, fields=()):
        try:
            self.send_response(status)
            if kind:
                self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            if cache:
                self.send_header("Cache-Control", cache)
            for name, value in fields:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(ThreadingHTTPServer):
    # The map opens its connections at once. On a busy machine this server
    # may not take them at once, and a full queue drops a new one: its client
    # tries again after a second, past a short time-out of the tile's.
    request_queue_size = 128


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
