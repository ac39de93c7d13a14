#!/usr/bin/python3
# An aiosmtpd server for the SMTP client's tests and benchmark: listens on a
# free loopback port (printed on standard output) and stores every mail it
# accepts in OUTDIR as NNNN.env (sender, then one recipient per line) and
# NNNN.eml (the text as received, dot-stuffing undone).
#
#   smtp_aiosmtpd.py OUTDIR [--user U --password P] [--exclude MECH ...]
#                    [--refuse-sender ADDR] [--refuse-rcpt ADDR] [--hang-after N]
#                    [--delay SECONDS]
#
# With a user, AUTH is required (LOGIN and PLAIN built in, CRAM-MD5 added
# here); --exclude removes mechanisms from the EHLO offer. With --hang-after
# N the server stores N mails and then never answers the next MAIL FROM; with
# --delay it answers each mail that long after storing it. It ends on
# SIGTERM, or by itself after --lifetime seconds (default 120).
import argparse
import asyncio
import hashlib
import hmac
import os
import signal
import socket
import time
import logging
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)

ap = argparse.ArgumentParser()
ap.add_argument("outdir")
ap.add_argument("--user")
ap.add_argument("--password")
ap.add_argument("--exclude", action="append", default=[])
ap.add_argument("--refuse-sender")
ap.add_argument("--refuse-rcpt")
ap.add_argument("--hang-after", type=int)
ap.add_argument("--delay", type=float, default=0)
ap.add_argument("--lifetime", type=float, default=120)
args = ap.parse_args()


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if args.hang_after is not None and self.count >= args.hang_after:
            await asyncio.sleep(3600)
        if args.refuse_sender and address == args.refuse_sender:
            return "553 5.1.8 sender refused"
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse_rcpt and address == args.refuse_rcpt:
            return "550 5.1.1 recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(args.outdir, "%04d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        if args.delay:
            await asyncio.sleep(args.delay)
        return "250 OK queued"

    async def auth_CRAM__MD5(self, server, _args):
        challenge = "<%d.%d@aiosmtpd.test>" % (os.getpid(), int(time.time() * 1000))
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=True)
        user, _, digest = answer.decode("latin-1").partition(" ")
        want = hmac.new(args.password.encode(), challenge.encode(), hashlib.md5).hexdigest()
        return AuthResult(success=user == args.user and hmac.compare_digest(digest, want), handled=False)


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
          and auth_data.password.decode() == args.password)
    return AuthResult(success=ok, handled=False)


def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    handler = Handler()
    auth = args.user is not None

    def factory():
        return SMTP(handler, hostname="aiosmtpd.test", auth_require_tls=False,
                    auth_required=auth, authenticator=authenticator if auth else None,
                    auth_exclude_mechanism=args.exclude, data_size_limit=0)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, sock=sock))
    print(sock.getsockname()[1], flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.call_later(args.lifetime, loop.stop)
    loop.run_forever()
    server.close()


main()
