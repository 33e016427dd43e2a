#!/usr/bin/env python3
"""The maker's file server for the online tests: serves a folder on a free
port of 127.0.0.1 and logs every request as one JSON line.

  file_server.py ROOT LOG            plain server
  file_server.py ROOT LOG --tls PEM  the same over https (PEM: key and certificate)
  file_server.py --proxy LOG         HTTP proxy stub: logs the request line and
                                     Proxy-Authorization, asks for Basic
                                     credentials once, then relays direct.

Special paths: /status/CODE, /redirect/PORT/PATH (302 to that port),
/cd/FILE?name=NAME (Content-Disposition file name NAME), /pdf/FILE (sent as
application/pdf), /hold/FILE (its headers at once, its body once a file
FILE.release lies in ROOT: the test says when the document comes), /cut/N/FILE
(an HTTP/1.0 answer without a length: the first N bytes of FILE, then the
connection closes). The first line on stdout is the port.

Bad servers, each logging {"method": "closed", "path": ...} once the client
has gone: /silent/X (reads the request, never answers), /drip/X (a 200
header, then a byte every 50 ms, never the end), /endless/CODE/X (status
CODE, 302 with a Location back here, and a body without end).
"""
import http.server
import json
import os
import ssl
import sys
import time
import urllib.parse
import urllib.request


def make_handler(root, log, proxy):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def record(self):
            with open(log, "a") as f:
                f.write(json.dumps({"port": self.server.server_address[1], "method": self.command,
                                    "path": self.path,
                                    "headers": {k: v for k, v in self.headers.items()}}) + "\n")

        def reply(self, code, body=b"", headers=()):
            self.send_response(code)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def send_file(self, rel, headers=(), ctype="text/plain", hold=False):
            path = os.path.join(root, rel)
            if not os.path.isfile(path):
                return self.reply(404, b"not found")
            size = os.path.getsize(path)
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(size))
            for k, v in headers:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.flush()
            while hold and not os.path.exists(path + ".release"):
                time.sleep(0.02)
            with open(path, "rb") as f:
                while True:
                    block = f.read(1 << 16)
                    if not block:
                        break
                    self.wfile.write(block)

        def closed(self):
            with open(log, "a") as f:
                f.write(json.dumps({"port": self.server.server_address[1], "method": "closed",
                                    "path": self.path, "headers": {}}) + "\n")
            self.close_connection = True

        def bad(self, mode, parts):
            try:
                if mode == "silent":
                    while self.rfile.read(1):
                        pass
                    return self.closed()
                if mode == "drip":
                    self.send_response(200)
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(1 << 20))
                    self.end_headers()
                    while True:
                        self.wfile.write(b"x")
                        self.wfile.flush()
                        time.sleep(0.05)
                code = int(parts[1])
                self.send_response(code)
                self.send_header("Content-Type", "text/plain")
                if code == 302:
                    self.send_header("Location", "/SV-Versions.txt")
                self.send_header("Connection", "close")
                self.end_headers()
                block = b"###\r\nHelmBoard V9.99a\r\n" * 2048
                while True:
                    self.wfile.write(block)
            except (BrokenPipeError, ConnectionResetError):
                return self.closed()

        def do_GET(self):
            self.record()
            if proxy:
                if "Proxy-Authorization" not in self.headers:
                    return self.reply(407, b"", [("Proxy-Authenticate", 'Basic realm="proxy"')])
                opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
                try:
                    with opener.open(self.path) as r:
                        return self.reply(r.status, r.read(), [("Content-Type", r.headers.get("Content-Type", ""))])
                except urllib.error.HTTPError as e:
                    return self.reply(e.code, b"")
            url = urllib.parse.urlsplit(self.path)
            parts = url.path.lstrip("/").split("/")
            if parts[0] in ("silent", "drip", "endless"):
                return self.bad(parts[0], parts)
            if parts[0] == "status":
                return self.reply(int(parts[1]), b"error page")
            if parts[0] == "redirect":
                return self.reply(302, b"", [("Location", "http://127.0.0.1:%s/%s" % (parts[1], "/".join(parts[2:])))])
            if parts[0] == "cd":
                name = urllib.parse.parse_qs(url.query).get("name", [""])[0]
                return self.send_file("/".join(parts[1:]), [("Content-Disposition", 'attachment; filename="%s"' % name)],
                                      "application/octet-stream")
            if parts[0] == "pdf":
                return self.send_file("/".join(parts[1:]), ctype="application/pdf")
            if parts[0] == "hold":
                return self.send_file("/".join(parts[1:]), hold=True)
            if parts[0] == "cut":
                with open(os.path.join(root, "/".join(parts[2:])), "rb") as f:
                    body = f.read()[:int(parts[1])]
                self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body)
                self.close_connection = True
                return
            return self.send_file(urllib.parse.unquote(url.path.lstrip("/")))

    return Handler


def main():
    proxy = sys.argv[1] == "--proxy"
    root, log = (None, sys.argv[2]) if proxy else (sys.argv[1], sys.argv[2])
    # A long queue: on a busy machine connections wait to be taken, and a full
    # queue drops one, whose client tries again only after a second.
    http.server.ThreadingHTTPServer.request_queue_size = 128
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(root, log, proxy))
    if len(sys.argv) > 4 and sys.argv[3] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
