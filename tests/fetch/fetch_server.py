#!/usr/bin/env python3
"""A server for the fetch layer's tests, on a free port of 127.0.0.1 (the
first line on stdout); with --tls PEM (certificate and key) it speaks https. Logs one JSON line per request (method, path,
headers, body) and one {"method": "closed", "path": ...} once the client of
an unfinished answer has gone.

  /bytes/N            200 with N bytes
  /status/CODE/N      status CODE with N bytes of body
  /chunked/N          200 with N bytes in chunks
  /redirect/K         302 to /redirect/K-1, and 200 "arrived" at 0
  /to?url=URL         302 to URL
  /echo               200, the request's headers as a JSON body
  /gzip/N             N zero bytes, gzip-encoded (N well past what is read)
  /silent             reads the request, never answers
  /drip               200 with a length, then a byte every 20 ms, never the end
  /endless            200 without a length, a body without end
  /endless302         302 to /bytes/10, a body without end
  /chunkline          200 chunked, then a chunk-size line without end
  /chunkext           200 chunked, then a chunk extension without end
  /trailers           200 chunked "hello", then trailer lines without end
  /deflateblocks      200 deflate-encoded, empty deflate blocks without end
  /headlines          a status line, then head lines without end
  /headline           a status line, then one head line without end
  /http09             an answer without a status line
  /switch             101 Switching Protocols that nobody asked for, then bytes
  /answer/CODE?url=U  status CODE with Location U and an empty body
  /flood/N            200 with N bytes, sent as fast as the client reads them;
                      logs {"method": "stalled"} once the client has read nothing
                      for half a second, {"method": "sent"} once all is sent

Every request's line also holds the client's port ("port"); the end of each
connection is logged as {"method": "disconnected", "port": ...}.
"""
import zlib
import http.server
import json
import select
import ssl
import sys
import time
import urllib.parse

LOG = None
GZIP_CACHE = {}


def gzip_zeros(n):
    """n zero bytes, gzip-encoded a MiB at a time: no n-byte buffer is
    made, and a busy machine answers well within the client's time-out."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    block = bytes(min(n, 1 << 20))
    parts = []
    while n > 0:
        parts.append(packer.compress(block[:n]))
        n -= len(block)
    parts.append(packer.flush())
    return b"".join(parts)


def log(entry):
    with open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, code, headers):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.flush()

    def reply(self, code, body=b"", headers=()):
        self.head(code, list(headers) + [("Content-Length", str(len(body)))])
        self.wfile.write(body)

    def closed(self):
        log({"method": "closed", "path": self.path, "headers": {}})
        self.close_connection = True

    def endless(self, block, pause=0.0):
        try:
            while True:
                self.wfile.write(block)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            self.closed()

    def finish(self):
        super().finish()
        log({"method": "disconnected", "path": "", "headers": {}, "port": self.client_address[1]})

    def raw(self, data):
        try:
            self.wfile.write(data)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.closed()

    def flood(self, n):
        self.head(200, [("Content-Length", str(n))])
        block = b"f" * 65536
        stalled = False
        self.connection.setblocking(False)
        view = memoryview(block * (n // len(block)) + b"f" * (n % len(block)))
        while view:
            _, writable, _ = select.select([], [self.connection], [], 0.5)
            if not writable:
                if not stalled:
                    log({"method": "stalled", "path": self.path, "headers": {}})
                stalled = True
                continue
            try:
                view = view[self.connection.send(view[:65536]):]
            except BlockingIOError:
                continue
            except OSError:
                return self.closed()
        self.connection.setblocking(True)
        log({"method": "sent", "path": self.path, "headers": {}})

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def serve(self):
        url = urllib.parse.urlsplit(self.path)
        body = b""
        if self.command == "POST":
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        log({"method": self.command, "path": self.path, "port": self.client_address[1],
             "headers": {k: v for k, v in self.headers.items()}, "body": body.decode("latin-1")})
        parts = url.path.lstrip("/").split("/")
        kind = parts[0]
        if kind == "bytes":
            return self.reply(200, b"a" * int(parts[1]), [("Content-Type", "application/octet-stream")])
        if kind == "chunked":
            self.head(200, [("Transfer-Encoding", "chunked")])
            left = int(parts[1])
            while left > 0:
                n = min(left, 65536)
                self.wfile.write(b"%x\r\n" % n + b"c" * n + b"\r\n")
                left -= n
            self.wfile.write(b"0\r\n\r\n")
            return
        if kind == "status":
            return self.reply(int(parts[1]), b"e" * int(parts[2]))
        if kind == "redirect":
            left = int(parts[1])
            if left == 0:
                return self.reply(200, b"arrived", [("Content-Type", "text/plain")])
            return self.reply(302, b"", [("Location", "/redirect/%d" % (left - 1))])
        if kind == "to":
            target = urllib.parse.parse_qs(url.query)["url"][0]
            return self.reply(302, b"", [("Location", target)])
        if kind == "echo":
            headers = {k.lower(): v for k, v in self.headers.items()}
            return self.reply(200, json.dumps({"headers": headers, "body": body.decode("latin-1")}).encode(),
                              [("Content-Type", "application/json")])
        if kind == "gzip":
            n = int(parts[1])
            if n not in GZIP_CACHE:
                GZIP_CACHE[n] = gzip_zeros(n)
            return self.reply(200, GZIP_CACHE[n], [("Content-Encoding", "gzip")])
        if kind == "silent":
            self.connection.settimeout(None)
            while self.rfile.read(1):
                pass
            return self.closed()
        if kind == "drip":
            self.head(200, [("Content-Length", str(1 << 20))])
            return self.endless(b"x", 0.02)
        if kind == "endless":
            self.head(200, [("Connection", "close")])
            return self.endless(b"y" * 65536)
        if kind == "endless302":
            self.head(302, [("Location", "/bytes/10"), ("Connection", "close")])
            return self.endless(b"z" * 65536)
        if kind == "chunkline":
            self.head(200, [("Transfer-Encoding", "chunked")])
            return self.endless(b"0" * 65536)
        if kind == "chunkext":
            self.head(200, [("Transfer-Encoding", "chunked")])
            self.wfile.write(b"10;ext=")
            return self.endless(b"a" * 65536)
        if kind == "trailers":
            self.head(200, [("Transfer-Encoding", "chunked")])
            self.wfile.write(b"5\r\nhello\r\n0\r\n")
            return self.endless(b"X-Tn: v\r\n" * 4096)
        if kind == "deflateblocks":
            self.head(200, [("Content-Encoding", "deflate"), ("Connection", "close")])
            self.wfile.write(b"\x78\x9c")
            return self.endless(b"\x00\x00\x00\xff\xff" * 8192)   # empty stored blocks, never the last
        if kind == "headlines":
            self.close_connection = True
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            return self.endless(b"X-Hn: v\r\n" * 4096)
        if kind == "headline":
            self.close_connection = True
            self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Long: ")
            return self.endless(b"v" * 65536)
        if kind == "http09":
            self.close_connection = True
            return self.raw(b"hello, no status line\r\n")
        if kind == "switch":
            self.close_connection = True
            return self.raw(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\nConnection: Upgrade\r\n\r\nraw bytes")
        if kind == "answer":
            target = urllib.parse.parse_qs(url.query)["url"][0]
            return self.reply(int(parts[1]), b"", [("Location", target)])
        if kind == "flood":
            return self.flood(int(parts[1]))
        return self.reply(404, b"unknown")


def main():
    global LOG
    LOG = sys.argv[1]
    # A long queue: on a busy machine connections wait to be taken, and a full
    # queue drops one, whose client tries again only after a second.
    http.server.ThreadingHTTPServer.request_queue_size = 128
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) > 3 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
