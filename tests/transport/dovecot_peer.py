#!/usr/bin/python3
# Runs dovecot as a POP3 or IMAP server for the mail clients' tests and
# benchmarks, in the foreground with its own configuration in DIR: no system service, no
# file outside DIR. The mailbox is DIR/Maildir (the caller fills it); the one
# account is USER with PASSWORD (plain text and APOP). Prints the port once
# the server accepts connections; ends dovecot on SIGTERM, or by itself
# after --lifetime seconds (default 300). As root, DIR's parents must be
# open to dovecot's users (DIR itself is opened here).
#
#   dovecot_peer.py DIR USER PASSWORD [--protocol pop3|imap] [--lifetime S]
import argparse
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

ap = argparse.ArgumentParser()
ap.add_argument("dir")
ap.add_argument("user")
ap.add_argument("password")
ap.add_argument("--protocol", choices=("pop3", "imap"), default="pop3")
ap.add_argument("--lifetime", type=float, default=300)
args = ap.parse_args()
d = os.path.abspath(args.dir)


def freeport():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def owner():
    # As root, dovecot's own system users run it and "nobody" owns the
    # mailbox (dovecot refuses mail access as root); otherwise everything
    # runs as the caller.
    if os.getuid() != 0:
        me = pwd.getpwuid(os.getuid()).pw_name
        return me, me, os.getuid(), os.getgid()
    nobody = pwd.getpwnam("nobody")
    return "dovecot", "dovenull", nobody.pw_uid, nobody.pw_gid


internal, login, uid, gid = owner()
port = freeport()
for sub in ("run", "state", "Maildir/new", "Maildir/cur", "Maildir/tmp"):
    os.makedirs(os.path.join(d, sub), exist_ok=True)
if os.getuid() == 0:
    os.chmod(d, 0o755)
    for root, dirs, files in os.walk(os.path.join(d, "Maildir")):
        os.chown(root, uid, gid)
        for f in files:
            os.chown(os.path.join(root, f), uid, gid)
with open(os.path.join(d, "passwd"), "w") as f:
    f.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (args.user, args.password, uid, gid, d))
os.chmod(os.path.join(d, "passwd"), 0o644)
conf = os.path.join(d, "dovecot.conf")
with open(conf, "w") as f:
    f.write(f"""
base_dir = {d}/run
state_dir = {d}/state
log_path = {d}/dovecot.log
protocols = {args.protocol}
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain apop
auth_failure_delay = 0
default_internal_user = {internal}
default_login_user = {login}
first_valid_uid = {uid}
first_valid_gid = {gid}
mail_location = maildir:{d}/Maildir
pop3_uidl_format = %08Xu%08Xv
passdb {{
  driver = passwd-file
  args = {d}/passwd
}}
userdb {{
  driver = passwd-file
  args = {d}/passwd
}}
service {args.protocol}-login {{
  inet_listener {args.protocol} {{
    address = 127.0.0.1
    port = {port}
  }}
}}
service stats {{
  unix_listener stats-reader {{
    mode = 0666
  }}
  unix_listener stats-writer {{
    mode = 0666
  }}
}}
""")

proc = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", conf], stdin=subprocess.DEVNULL)


def stop(*_):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
deadline = time.time() + 15
while True:
    try:
        socket.create_connection(("127.0.0.1", port), 1).close()
        break
    except OSError:
        if proc.poll() is not None or time.time() > deadline:
            sys.stderr.write(open(os.path.join(d, "dovecot.log")).read()
                             if os.path.exists(os.path.join(d, "dovecot.log")) else "dovecot did not start\n")
            stop()
        time.sleep(0.05)
print(port, flush=True)
end = time.time() + args.lifetime
while proc.poll() is None and time.time() < end:
    time.sleep(0.2)
stop()
