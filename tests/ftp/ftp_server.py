#!/usr/bin/env python3
"""A small FTP server on loopback for the update check's tests (pyftpdlib).

Listens on a free port of 127.0.0.1, serves the folder given with --root and writes into --dir:
  port        the port number, written (atomically) once the server accepts connections
  events.log  one line per log-on: "LOGIN <user> ok" or "LOGIN <user> denied"

--user and --password (repeatable; each accepted) give the account. --mode changes the server:
  normal      an ordinary server
  silent      accepts connections and never greets
  stall       greets and accepts the log-on, then answers RETR with 150 and sends nothing
  trickle     an ordinary server whose downloads send one byte every quarter second (fast
              enough for any "too slow" limit of one byte a second, never done in time)
  slowdeny    an ordinary server that answers each refused log-on after 0.6 seconds

The server stops on SIGTERM, when its standard input reaches end of file (the test process is gone),
or after --lifetime seconds.
"""
import argparse
import os
import signal
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def write_port(folder, port):
    tmp = os.path.join(folder, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, os.path.join(folder, "port"))


class Authorizer(DummyAuthorizer):
    """One user with several accepted passwords."""

    def __init__(self, passwords):
        super().__init__()
        self.passwords = set(passwords)

    def validate_authentication(self, username, password, handler):
        if not self.has_user(username) or password not in self.passwords:
            raise AuthenticationFailed("Authentication failed.")


def watch_stdin(stop):
    def run():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        stop()
    threading.Thread(target=run, daemon=True).start()


def serve_silent(args):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    sock.settimeout(0.2)
    write_port(args.dir, sock.getsockname()[1])
    done = threading.Event()
    watch_stdin(done.set)
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    held = []
    end = time.time() + args.lifetime
    while not done.is_set() and time.time() < end:
        try:
            conn, _ = sock.accept()
            held.append(conn)   # kept open, never written to
        except socket.timeout:
            pass
    for c in held:
        c.close()
    sock.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--user", default="halvern")
    p.add_argument("--password", action="append", default=[])
    p.add_argument("--mode", choices=["normal", "silent", "stall", "trickle", "slowdeny"], default="normal")
    p.add_argument("--lifetime", type=float, default=600)
    args = p.parse_args()

    if args.mode == "silent":
        serve_silent(args)
        return

    log = open(os.path.join(args.dir, "events.log"), "a", buffering=1, encoding="utf-8")
    authorizer = Authorizer(args.password)
    authorizer.add_user(args.user, "", args.root, perm="elr")

    class Handler(FTPHandler):
        auth_failed_timeout = 0.6 if args.mode == "slowdeny" else 0
        banner = "Halvern test FTP server ready."

        def on_login(self, username):
            log.write(f"LOGIN {username} ok\n")

        def on_login_failed(self, username, password):
            log.write(f"LOGIN {username} denied\n")

        if args.mode == "stall":
            def ftp_RETR(self, file):
                self.respond("150 File status okay. About to open data connection.")

    if args.mode == "trickle":
        class TrickleDTP(DTPHandler):
            ac_out_buffer_size = 1

            def use_sendfile(self):
                return False

            def send(self, data):
                time.sleep(0.25)
                return super().send(data[:1])
        Handler.dtp_handler = TrickleDTP

    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    write_port(args.dir, server.socket.getsockname()[1])

    # The server keeps nothing worth closing cleanly: it ends at once.
    def stop(*_):
        log.flush()
        os._exit(0)
    watch_stdin(stop)
    signal.signal(signal.SIGTERM, stop)
    timer = threading.Timer(args.lifetime, stop)
    timer.daemon = True
    timer.start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
