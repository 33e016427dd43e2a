#!/usr/bin/env python3
"""Drives an FTP server with Python's ftplib and prints one line per result.

usage: ftp_client.py PORT USER PASSWORD ACTION...
  list[:PATH]  the listing lines, each as "L <line>", then "OK"
  nlst[:PATH]  the names of ftplib's nlst(), each as "N <name>", then "OK"
  cmd:TEXT     a raw command: "OK <answer>"
  cwd:PATH     change folder: "OK <answer>"
  retr:NAME:LOCAL / stor:NAME:LOCAL   transfer a file: "OK <answer>"
  clients:N    opens N more connections at once: "C<i> <greeting>" each
Failures print "ERR <answer>"; a failed login ends the script.
"""
import ftplib
import sys


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", port, timeout=20)
    try:
        print("OK " + ftp.login(user, password))
    except ftplib.all_errors as e:
        print("ERR %s" % e)
        return
    extra = []
    for action in sys.argv[4:]:
        kind, _, rest = action.partition(":")
        try:
            if kind == "list":
                lines = []
                answer = ftp.retrlines("LIST " + rest if rest else "LIST", lines.append)
                for line in lines:
                    print("L " + line)
                print("OK " + answer)
            elif kind == "nlst":
                for name in ftp.nlst(*([rest] if rest else [])):
                    print("N " + name)
                print("OK")
            elif kind == "cmd":
                print("OK " + ftp.sendcmd(rest))
            elif kind == "cwd":
                print("OK " + ftp.cwd(rest))
            elif kind == "retr":
                name, local = rest.split(":", 1)
                with open(local, "wb") as f:
                    print("OK " + ftp.retrbinary("RETR " + name, f.write))
            elif kind == "stor":
                # As storbinary, but a data connection the server ends early
                # still leaves its answer to be read.
                name, local = rest.split(":", 1)
                with open(local, "rb") as f:
                    ftp.voidcmd("TYPE I")
                    with ftp.transfercmd("STOR " + name) as conn:
                        try:
                            conn.sendall(f.read())
                        except OSError:
                            pass
                    print("OK " + ftp.voidresp())
            elif kind == "clients":
                for i in range(int(rest)):
                    other = ftplib.FTP()
                    try:
                        other.connect("127.0.0.1", port, timeout=20)
                        print("C%d %s" % (i + 1, other.getwelcome()))
                        extra.append(other)
                    except ftplib.all_errors as e:
                        print("C%d ERR %s" % (i + 1, e))
            sys.stdout.flush()
        except ftplib.all_errors as e:
            print("ERR %s" % e)
    for other in extra:
        other.close()
    try:
        ftp.quit()
    except ftplib.all_errors:
        ftp.close()


if __name__ == "__main__":
    main()
