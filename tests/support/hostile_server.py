#!/usr/bin/env python3
"""A hostile HTTP server for the fetch tests: each path's first part is the
way it misbehaves, the rest names the document where one is served.

  hostile_server.py ROOT LOG

  silent/...        reads the request, never answers
  drip/...          a 200 header announcing 1 MiB, then a byte every 50 ms
  endless200/...    status 200, 404 or 302 (Location: back to itself) and a
  endless404/...    body without end and without a length
  endless302/...
  chunksize/...     200, chunked, then a chunk-size line without end ("0000...")
  chunkext/...      200, chunked, then a chunk extension without end ("10;ext=aaa...")
  gzipbomb/...      200, Content-Encoding: gzip, 2 MB inflating to 2 GiB of zeros
  gzip250/...       200, Content-Encoding: gzip, a whole gzip member of 250 KB
                    inflating to 250 MiB of zeros: under a download's limit
  twolengths/...    200 with "Content-Length: 5", then "Content-Length: 7",
                    and 7 bytes of body
  lengthchunked/... 200 with "Content-Length: 5" and "Transfer-Encoding:
                    chunked", and "hello" in chunks
  redirectloop/...  302 to itself, an empty body, the connection kept
  redirectfile/...  302 to file:///etc/passwd, an empty body, the connection kept
  cut10/REST        HTTP/1.0 200 with no length: the first half of ROOT/REST,
                    then the server closes the connection
  trailers/...      200, chunked: "hello", the last chunk, then trailer lines
                    without end
  deflateblocks/... 200, Content-Encoding: deflate, then empty deflate blocks
                    without end
  userinfo/...      302 to the same address with "user:pass@" before the host
  post307/...       307 to the same path on the second port, whatever the
                    method, then the server closes the connection
  notmodified/...   304 with a Location on the second port, then the server
                    closes the connection
  tegzip/...        200, Transfer-Encoding: gzip, chunked: the gzip member of
                    gzip250 in chunks, a transfer coding nobody asked for
  tefolded/...      200, "Transfer-Encoding:" with "chunked" on a folded line,
                    "hello" in chunks, then the server closes the connection

The second port (the second line on stdout) answers nothing: it logs the
request like the first and closes the connection.

Every request is logged to LOG as a JSON line {"event": "request", "path"},
the first on a connection also as {"event": "connection", "path"}; the end
of every connection as {"event": "closed", "path": the first path
asked on it, "by": "peer" or "server"}. The first line on stdout is the port.
"""
import json
import os
import select
import socket
import socketserver
import struct
import sys
import threading
import time
import zlib

ROOT, LOG = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()
bomb_lock = threading.Lock()
bomb_body = None
small_bomb_body = None


class PeerGone(Exception):
    pass


def record(**entry):
    entry["t"] = time.monotonic()
    with log_lock, open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


def gzip_bomb():
    """2 GiB of zeros as a gzip member: the same fully flushed 1 MiB block
    repeated, so it is built in a second."""
    global bomb_body
    with bomb_lock:
        if bomb_body is None:
            zeros = bytes(1 << 20)
            count = 2048
            c = zlib.compressobj(9, zlib.DEFLATED, 31)
            first = c.compress(zeros) + c.flush(zlib.Z_FULL_FLUSH)
            block = c.compress(zeros) + c.flush(zlib.Z_FULL_FLUSH)
            # An empty final block, then the member's CRC and length. A
            # client that keeps to its limit never reaches the CRC; working
            # it out over 2 GiB would keep this thread busy for seconds, long
            # enough on a loaded machine to miss the client's close.
            crc = 0
            bomb_body = first + block * (count - 1) + b"\x03\x00" + struct.pack("<II", crc, (count << 20) & 0xFFFFFFFF)
        return bomb_body


def small_gzip_bomb():
    """250 MiB of zeros as one whole gzip member, its CRC and length true."""
    global small_bomb_body
    with bomb_lock:
        if small_bomb_body is None:
            zeros = bytes(1 << 20)
            count = 250
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            first = c.compress(zeros) + c.flush(zlib.Z_FULL_FLUSH)
            block = c.compress(zeros) + c.flush(zlib.Z_FULL_FLUSH)
            crc = 0
            for _ in range(count):
                crc = zlib.crc32(zeros, crc)
            header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"
            small_bomb_body = (header + first + block * (count - 1) + b"\x03\x00"
                               + struct.pack("<II", crc, (count << 20) & 0xFFFFFFFF))
        return small_bomb_body


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.sock = self.request
        self.pending = b""
        self.first_path = None

    def peer_gone(self, wait):
        """True when the peer closed its end (waits up to `wait` seconds)."""
        readable, _, _ = select.select([self.sock], [], [], wait)
        if not readable:
            return False
        try:
            data = self.sock.recv(65536)
        except OSError:
            return True
        if not data:
            return True
        self.pending += data
        return False

    def send(self, data):
        view = memoryview(data)
        while view:
            _, writable, _ = select.select([], [self.sock], [], 0.05)
            if not writable:
                if self.peer_gone(0):
                    raise PeerGone()
                continue
            try:
                n = self.sock.send(view)
            except OSError:
                raise PeerGone()
            view = view[n:]

    def read_request(self):
        while b"\r\n\r\n" not in self.pending:
            if len(self.pending) > 65536:
                raise PeerGone()
            readable, _, _ = select.select([self.sock], [], [], 1.0)
            if not readable:
                continue
            try:
                data = self.sock.recv(65536)
            except OSError:
                raise PeerGone()
            if not data:
                raise PeerGone()
            self.pending += data
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        method, path = lines[0].split(" ")[:2]
        length = 0
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip())
        while len(self.pending) < length:
            if self.peer_gone(1.0):
                raise PeerGone()
        self.pending = self.pending[length:]
        return method, path

    def head(self, status, headers, version="HTTP/1.1"):
        reasons = {200: "OK", 302: "Found", 404: "Not Found"}
        text = "%s %d %s\r\n" % (version, status, reasons.get(status, "Status"))
        for name, value in headers:
            text += "%s: %s\r\n" % (name, value)
        self.send((text + "\r\n").encode("latin-1"))

    def endless(self, data):
        block = data * max(1, 65536 // len(data))
        while True:
            self.send(block)

    def until_gone(self):
        while not self.peer_gone(1.0):
            pass
        raise PeerGone()

    def answer(self, path):
        """Answers one request; True to read the next one on this connection."""
        if self.server.mute:
            return False
        row, _, rest = path.lstrip("/").partition("/")
        other = "http://127.0.0.1:%d%s" % (OTHER_PORT, path)
        if row == "trailers":
            self.head(200, [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")])
            self.send(b"5\r\nhello\r\n0\r\n")
            self.endless(b"X-Tn: v\r\n")
        if row == "deflateblocks":
            self.head(200, [("Content-Type", "text/plain"), ("Content-Encoding", "deflate"), ("Connection", "close")])
            self.send(b"\x78\x9c")
            self.endless(b"\x00\x00\x00\xff\xff")   # an empty stored block, never the last
        if row == "userinfo":
            target = "http://user:pass@127.0.0.1:%d%s" % (self.server.server_address[1], path)
            self.head(302, [("Location", target), ("Content-Length", "0")])
            return True
        if row == "post307":
            # Closed by the server: a tile client keeps its connections.
            self.head(307, [("Location", other), ("Content-Length", "0"), ("Connection", "close")])
            return False
        if row == "notmodified":
            self.head(304, [("Location", other), ("Connection", "close")])
            return False
        if row == "silent":
            self.until_gone()
        if row == "drip":
            self.head(200, [("Content-Type", "text/plain"), ("Content-Length", str(1 << 20))])
            while True:
                self.send(b"x")
                if self.peer_gone(0.05):
                    raise PeerGone()
        if row in ("endless200", "endless404", "endless302"):
            status = int(row[7:])
            headers = [("Content-Type", "text/plain")]
            if status == 302:
                headers.append(("Location", path))
            self.head(status, headers)
            self.endless(b"###\r\nHelmBoard V9.99a\r\n")
        if row == "chunksize":
            self.head(200, [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")])
            self.endless(b"0")
        if row == "chunkext":
            self.head(200, [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")])
            self.send(b"10;ext=")
            self.endless(b"a")
        if row in ("gzipbomb", "gzip250"):
            body = gzip_bomb() if row == "gzipbomb" else small_gzip_bomb()
            self.head(200, [("Content-Type", "text/plain"), ("Content-Encoding", "gzip"),
                            ("Content-Length", str(len(body)))])
            self.send(body)
            return True
        if row == "tegzip":
            body = small_gzip_bomb()
            self.head(200, [("Content-Type", "text/plain"), ("Transfer-Encoding", "gzip, chunked")])
            step = 64 * 1024
            for at in range(0, len(body), step):
                part = body[at:at + step]
                self.send(b"%x\r\n" % len(part) + part + b"\r\n")
            self.send(b"0\r\n\r\n")
            return True
        if row == "tefolded":
            self.head(200, [("Content-Type", "text/plain"), ("Transfer-Encoding", "\r\n chunked")])
            self.send(b"5\r\nhello\r\n0\r\n\r\n")
            return False
        if row == "twolengths":
            self.head(200, [("Content-Type", "text/plain"), ("Content-Length", "5"), ("Content-Length", "7")])
            self.send(b"hello!!")
            return True
        if row == "lengthchunked":
            self.head(200, [("Content-Type", "text/plain"), ("Content-Length", "5"), ("Transfer-Encoding", "chunked")])
            self.send(b"5\r\nhello\r\n0\r\n\r\n")
            return True
        if row in ("redirectloop", "redirectfile"):
            target = path if row == "redirectloop" else "file:///etc/passwd"
            self.head(302, [("Location", target), ("Content-Length", "0")])
            return True
        if row == "cut10":
            with open(os.path.join(ROOT, rest.partition("?")[0]), "rb") as f:
                body = f.read()
            self.head(200, [("Content-Type", "application/octet-stream")], "HTTP/1.0")
            self.send(body[:len(body) // 2])
            return False
        self.head(404, [("Content-Length", "0")])
        return True

    def handle(self):
        try:
            while True:
                method, path = self.read_request()
                if self.first_path is None:
                    self.first_path = path
                    record(event="connection", path=path)
                record(event="request", method=method, path=path)
                if not self.answer(path):
                    break
        except PeerGone:
            record(event="closed", path=self.first_path, by="peer")
            return
        self.sock.close()
        record(event="closed", path=self.first_path, by="server")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    mute = False


OTHER_PORT = 0


def main():
    global OTHER_PORT
    other = Server(("127.0.0.1", 0), Handler)
    other.mute = True
    OTHER_PORT = other.server_address[1]
    threading.Thread(target=other.serve_forever, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    print(OTHER_PORT, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
