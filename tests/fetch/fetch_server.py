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
"""
import gzip
import http.server
import json
import ssl
import sys
import time
import urllib.parse

LOG = None
GZIP_CACHE = {}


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

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def serve(self):
        url = urllib.parse.urlsplit(self.path)
        body = b""
        if self.command == "POST":
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        log({"method": self.command, "path": self.path,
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
                GZIP_CACHE[n] = gzip.compress(b"\0" * n, 9)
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
        return self.reply(404, b"unknown")


def main():
    global LOG
    LOG = sys.argv[1]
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
