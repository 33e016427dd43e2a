#!/usr/bin/env python3
"""A stand-in for the Route-Desk service, for the tests: five scripts under
/Routedesk/ on a free port of 127.0.0.1, the stored files in a folder.

  routedesk_server.py FOLDER USER KEY

FOLDER holds the stored files as <number>.wpl with <number>.title and
<number>.date beside them, and gets requests.log (one JSON line a request,
the body as latin-1 text) and the last upload's raw form field as
upload-<n>.bin. The first line on stdout is the port.

Users with special behaviour (any key): "status500" gets HTTP 500,
"garbage" gets bytes that are no list, "cut" gets a reply cut short,
"slow" gets no answer at all, "empty" gets an empty body,
"cutdownload" lists the stored files but gets every download cut short,
"htmldownload" and "zerodownload" list them but get an HTML page or a bare
"0" for every download, "refused" gets a plain refusal text for its list,
"size<N>" gets a body of N bytes it announces ("0,xxx..."), "flood" 20 MiB
it does not announce
(the connection's end ends it), "trickle" a byte every 0.2 seconds of a body
that never completes. A client that hangs up on "slow" or "trickle" is
logged as a request with the method "hung up".
"""
import http.server
import json
import os
import sys
import time
import urllib.parse


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def make_handler(folder, user, key):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, code, body):
            content_type = "text/html"
            if isinstance(body, str):
                try:
                    body = body.encode("latin-1")
                except UnicodeEncodeError:
                    # Titles beyond Latin-1 go as UTF-8, and say so.
                    body = body.encode("utf-8")
                    content_type += "; charset=utf-8"
            self.send_response(code)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def hung_up(self, query):
            """Logs that the client went before the reply was whole."""
            with open(os.path.join(folder, "requests.log"), "a") as f:
                f.write(json.dumps({"method": "hung up", "query": query}) + "\n")
            self.close_connection = True

        def stored(self):
            numbers = []
            for name in os.listdir(folder):
                if name.endswith(".wpl") and name[:-4].isdigit():
                    numbers.append(int(name[:-4]))
            return sorted(numbers)

        def read(self, number, ext, mode="r"):
            with open(os.path.join(folder, "%d.%s" % (number, ext)), mode, encoding=None if mode == "rb" else "utf-8") as f:
                return f.read()

        def handle_any(self, body):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query, keep_blank_values=True, encoding="latin-1")
            with open(os.path.join(folder, "requests.log"), "a") as f:
                f.write(json.dumps({"method": self.command, "path": self.path, "query": query,
                                    "body": body.decode("latin-1"),
                                    "content_type": self.headers.get("Content-Type", "")}) + "\n")
            u = query.get("user", [""])
            k = query.get("key", [""])
            u = u[0] if len(u) == 1 else None
            k = k[0] if len(k) == 1 else None
            if u == "status500":
                return self.reply(500, "# internal")
            if u == "garbage":
                return self.reply(200, b"\x00\x01\xff\xfe,,,\"unterminated")
            if u == "empty":
                return self.reply(200, b"")
            if u == "refused":
                return self.reply(200, "Invalid key for user pilot7")
            if u in ("cutdownload", "htmldownload", "zerodownload"):
                if not url.path.endswith("/get_wpl.php"):
                    u, k = user, key
                elif u == "htmldownload":
                    return self.reply(200, "<html><body><h1>Access denied</h1></body></html>")
                elif u == "zerodownload":
                    return self.reply(200, "0")
                else:
                    u = "cut"
            if u == "cut":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"0,\"only a part")
                self.wfile.flush()
                self.close_connection = True
                return
            if u and (u == "flood" or (u.startswith("size") and u[4:].isdigit())):
                size = 20 * 1024 * 1024 if u == "flood" else int(u[4:])
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                if u == "flood":
                    self.send_header("Connection", "close")
                else:
                    self.send_header("Content-Length", str(size))
                self.end_headers()
                body = b"0," + b"x" * (size - 2)
                try:
                    for at in range(0, size, 65536):
                        self.wfile.write(body[at:at + 65536])
                except OSError:
                    pass
                self.close_connection = True
                return
            if u == "trickle":
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                try:
                    for _ in range(100000):
                        self.wfile.write(b"x")
                        self.wfile.flush()
                        time.sleep(0.2)
                except OSError:
                    self.hung_up(query)
                self.close_connection = True
                return
            if u == "slow":
                # Silent until the client gives up: its time-out, not our
                # pace, decides the outcome.
                try:
                    self.rfile.read()
                except OSError:
                    pass
                self.hung_up(query)
                return
            if u != user or k != key:
                return self.reply(200, "# Login failed")
            script = url.path.rsplit("/", 1)[-1]
            if not url.path.startswith("/Routedesk/"):
                return self.reply(404, "not found")
            ident = query.get("id", [""])[0]
            if script == "get_fields.php":
                out = ["0"]
                for n in self.stored():
                    out += [quoted(self.read(n, "title")), str(len([l for l in self.read(n, "wpl", "rb").split(b"\r\n") if l.startswith(b"[Point")])),
                            quoted(self.read(n, "date")), str(n)]
                return self.reply(200, ",".join(out))
            if script == "get_wpl.php":
                if not ident.isdigit() or int(ident) not in self.stored():
                    return self.reply(200, "1,\"no such file\"")
                data = self.read(int(ident), "wpl", "rb").decode("latin-1")
                lines = data.split("\r\n")
                if lines and lines[-1] == "":
                    lines.pop()
                return self.reply(200, "0," + ",".join(quoted(l) for l in lines))
            if script == "delete_wpl.php":
                if not ident.isdigit() or int(ident) not in self.stored():
                    return self.reply(200, "# no such file")
                for ext in ("wpl", "title", "date"):
                    os.remove(os.path.join(folder, "%s.%s" % (ident, ext)))
                return self.reply(200, "deleted")
            if script == "edit_wpl.php":
                if ident == "666":
                    return self.reply(200, "0,@evil.example/steal")
                return self.reply(200, "0,/editor/" + ident)
            if script == "put_wpl.php" and self.command == "POST":
                form = urllib.parse.parse_qs(body.decode("ascii"), keep_blank_values=True, encoding="latin-1")
                data = form.get("data", [""])[0].encode("latin-1")
                count = len([n for n in os.listdir(folder) if n.startswith("upload-")])
                with open(os.path.join(folder, "upload-%d.bin" % count), "wb") as f:
                    f.write(data)
                if b"BROKEN" in data:
                    return self.reply(200, "Line 3: unknown key")
                first, _, rest = data.partition(b"\r\n")
                number = (max(self.stored()) + 1) if self.stored() else 1
                with open(os.path.join(folder, "%d.wpl" % number), "wb") as f:
                    f.write(rest)
                with open(os.path.join(folder, "%d.title" % number), "w") as f:
                    f.write(first.decode("latin-1").split("=", 1)[-1])
                with open(os.path.join(folder, "%d.date" % number), "w") as f:
                    f.write("2030-01-01 12:00")
                return self.reply(200, "OK")
            return self.reply(404, "not found")

        def do_GET(self):
            self.handle_any(b"")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            self.handle_any(self.rfile.read(length))

    return Handler


def main():
    folder, user, key = sys.argv[1], sys.argv[2], sys.argv[3]
    # A long queue: on a busy machine connections wait to be taken, and a full
    # queue drops one, whose client tries again only after a second.
    http.server.ThreadingHTTPServer.request_queue_size = 128
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(folder, user, key))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
