#!/usr/bin/env python3
# leafnode as the news server of a test: its configuration and spool live
# in WORKDIR (etc/ and spool/), mounted over leafnode's fixed places in a
# mount namespace of its own (so nothing of the system's news changes), and
# socat hands it each connection (the socket itself, so that leafnode sees a
# local peer) on a free loopback port, which is printed
# once it takes connections ("0" when leafnode, socat or the namespace are
# missing).
#   leafnode_peer.py WORKDIR [--lifetime SECONDS]
# The test puts its articles under spool/GROUP/DIRS/N before the start; the
# group list (leaf.node/groupinfo) and the groups' "interesting" marks are
# made here from what it finds. Ends after the lifetime (default 60 s) or on
# SIGTERM, with its socat.
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

work = os.path.abspath(sys.argv[1])
lifetime = 60
if "--lifetime" in sys.argv:
    lifetime = int(sys.argv[sys.argv.index("--lifetime") + 1])
etc, spool = os.path.join(work, "etc"), os.path.join(work, "spool")
leafnode, socat, unshare = "/usr/sbin/leafnode", shutil.which("socat"), shutil.which("unshare")
if not (os.path.exists(leafnode) and socat and unshare and os.geteuid() == 0):
    print(0, flush=True)
    sys.exit(0)

skeleton = ("failed.postings", "interesting.groups", "leaf.node", "out.going", "temp.files", "message.id")
os.makedirs(etc, exist_ok=True)
for d in skeleton:
    os.makedirs(os.path.join(spool, d), exist_ok=True)
for i in range(1000):
    os.makedirs(os.path.join(spool, "message.id", "%03d" % i), exist_ok=True)
with open(os.path.join(etc, "config"), "w") as f:
    f.write("server = localhost\nexpire = 20\nhostname = leafpeer.dunrik-tests.de\nallowstrangers = 1\n")

groups = []
for root, dirs, files in os.walk(spool):
    rel = os.path.relpath(root, spool)
    if rel.split(os.sep)[0] in skeleton:
        continue
    numbers = [int(n) for n in files if n.isdigit()]
    if numbers:
        groups.append((rel.replace(os.sep, "."), max(numbers), min(numbers)))
with open(os.path.join(spool, "leaf.node", "groupinfo"), "w") as f:
    for name, last, first in sorted(groups):
        f.write("%s %d %d %d %s\n" % (name, last, first, int(time.time()), "a test group"))
for name, _, _ in groups:
    open(os.path.join(spool, "interesting.groups", name), "w").close()
subprocess.run(["chown", "-R", "news:news", spool], check=False)
os.chmod(os.path.join(etc, "config"), 0o644)

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
script = (
    "mount --bind '%s' /etc/news/leafnode && mount --bind '%s' /var/spool/news && "
    "exec '%s' TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork EXEC:%s,nofork" % (etc, spool, socat, port, leafnode)
)
child = subprocess.Popen([unshare, "--mount", "--propagation", "private", "sh", "-c", script])


def stop(*_):
    child.terminate()
    try:
        child.wait(5)
    except subprocess.TimeoutExpired:
        child.kill()
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
until = time.monotonic() + 10
while time.monotonic() < until and child.poll() is None:
    try:
        socket.create_connection(("127.0.0.1", port), 1).close()
        break
    except OSError:
        time.sleep(0.1)
print(port if child.poll() is None else 0, flush=True)
try:
    child.wait(lifetime)
except subprocess.TimeoutExpired:
    pass
stop()
