#!/usr/bin/env python3
"""A small SMTP server on loopback for the mail tests.

Listens on a free port of 127.0.0.1 and writes into the folder given with --dir:
  port            the port number, written (atomically) once the server accepts connections
  events.log      one line per event: "EHLO <conn> tls=<0|1>", "AUTH <conn> <mech> <user> ok|fail",
                  "MAIL <conn> <addr>", "RCPT <conn> <addr> ok|refused"
  msg-NNN.json    per received message: envelope, connection, authenticated user, TLS flag, and the
                  message as Python's e-mail parser reads it (decoded headers, parts)
  msg-NNN.eml     the raw message data as received (dot-unstuffed)
  msg-NNN-part-K.bin  the decoded payload of part K (attachments and body)

The server stops on SIGTERM, when its standard input reaches end of file (the test process is gone),
or after --lifetime seconds.
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import email.utils
import json
import os
import re
import signal
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder, refused, refuse_data):
        self.folder = folder
        self.refused = {r.lower() for r in refused}
        self.refuse_data = refuse_data
        self.count = 0
        self.connections = 0
        self.log = open(os.path.join(folder, "events.log"), "a", buffering=1, encoding="utf-8")

    def conn_id(self, server):
        # Per connection: aiosmtpd starts a new session object after STARTTLS.
        if not hasattr(server, "hv_conn"):
            self.connections += 1
            server.hv_conn = self.connections
        return server.hv_conn

    def event(self, text):
        self.log.write(text + "\n")
        self.log.flush()

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        self.event(f"EHLO {self.conn_id(server)} tls={1 if session.ssl is not None else 0}")
        return responses

    async def handle_MAIL(self, server, session, envelope, address, options):
        self.event(f"MAIL {self.conn_id(server)} {address}")
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.lower() in self.refused:
            self.event(f"RCPT {self.conn_id(server)} {address} refused")
            return f"550 5.1.1 <{address}>: Recipient address rejected: no such mailbox here"
        self.event(f"RCPT {self.conn_id(server)} {address} ok")
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse_data:
            self.event(f"DATA {self.conn_id(server)} refused")
            return self.refuse_data
        self.count += 1
        base = os.path.join(self.folder, "msg-%03d" % self.count)
        raw = envelope.original_content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        info = {
            "connection": self.conn_id(server),
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_user": (session.auth_data.login.decode("utf-8", "replace")
                          if session.authenticated and isinstance(session.auth_data, LoginPassword)
                          else None),
            "tls": session.ssl is not None,
        }
        info.update(describe(raw, base))
        tmp = base + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False, indent=1)
        os.replace(tmp, base + ".json")
        self.event(f"DATA {self.conn_id(server)} stored {self.count}")
        return "250 2.0.0 Message accepted for delivery"


def describe(raw, base):
    """What a mail reader sees in the message: decoded headers and the parts in order."""
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    headers = {}
    for name in ("From", "Sender", "Organization", "To", "Subject", "Date", "Message-ID",
                 "MIME-Version", "Content-Type"):
        values = msg.get_all(name)
        headers[name] = [str(v) for v in values] if values else []
    # Display names are decoded with the RFC 2047 decoder of email.header: the address parser of the
    # default policy keeps the white space between adjacent encoded-words, which RFC 2047 6.2 drops.
    legacy = email.message_from_bytes(raw, policy=email.policy.compat32)
    addresses = {}
    for name in ("From", "To"):
        values = [re.sub(r"\r?\n(?=[ \t])", "", v) for v in legacy.get_all(name) or []]
        addresses[name] = [[str(email.header.make_header(email.header.decode_header(n))) if n else "", a]
                           for n, a in email.utils.getaddresses(values)]
    date = None
    if msg["Date"]:
        try:
            date = email.utils.parsedate_to_datetime(str(msg["Date"])).isoformat()
        except (TypeError, ValueError):
            date = None
    parts = []
    leaves = list(msg.walk()) if msg.is_multipart() else [msg]
    for part in leaves:
        if part.is_multipart():
            continue
        k = len(parts) + 1
        payload = part.get_payload(decode=True) or b""
        path = "%s-part-%d.bin" % (base, k)
        with open(path, "wb") as f:
            f.write(payload)
        parts.append({
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "filename": part.get_filename(),
            "disposition": part.get_content_disposition(),
            "transfer_encoding": part.get("Content-Transfer-Encoding"),
            "file": os.path.basename(path),
            "text": (part.get_content() if part.get_content_maintype() == "text" else None),
        })
    defects = [type(d).__name__ for d in msg.defects]
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects if part is not msg]
    return {"headers": headers, "addresses": addresses, "date_parsed": date, "parts": parts, "defects": defects}


def make_authenticator(recorder, user, password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and user is not None
              and auth_data.login == user.encode() and auth_data.password == password.encode())
        login = auth_data.login.decode("utf-8", "replace") if isinstance(auth_data, LoginPassword) else "?"
        recorder.event(f"AUTH {recorder.conn_id(server)} {mechanism} {login} {'ok' if ok else 'fail'}")
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return authenticator


async def serve(args):
    loop = asyncio.get_running_loop()
    recorder = Recorder(args.dir, args.refuse_rcpt or [], args.refuse_data)
    tls_context = None
    if args.tls_cert:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.tls_cert, args.tls_key)

    def factory():
        kwargs = dict(hostname="mail.test.local", tls_context=tls_context,
                      require_starttls=args.require_tls, auth_require_tls=False,
                      auth_required=args.auth_required, loop=loop)
        if args.user is not None:
            kwargs["authenticator"] = make_authenticator(recorder, args.user, args.password or "")
        return SMTP(recorder, **kwargs)

    server = await loop.create_server(factory, host="127.0.0.1", port=0)
    port = server.sockets[0].getsockname()[1]
    tmp = os.path.join(args.dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, os.path.join(args.dir, "port"))

    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        loop.call_soon_threadsafe(stop.set)
    threading.Thread(target=watch_stdin, daemon=True).start()

    try:
        await asyncio.wait_for(stop.wait(), timeout=args.lifetime)
    except asyncio.TimeoutError:
        pass
    server.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--auth-required", action="store_true")
    p.add_argument("--refuse-rcpt", action="append")
    p.add_argument("--refuse-data", help="reply to the end of DATA with this line")
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    p.add_argument("--require-tls", action="store_true")
    p.add_argument("--lifetime", type=float, default=600)
    args = p.parse_args()
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
