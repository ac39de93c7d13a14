#!/usr/bin/env python3
# Runs a program on a pseudo terminal of 80x25, types KEYS ahead (may be
# empty) and prints the seconds from exec until the screen shows MARKER;
# then ends it. Fails (with the last screen bytes) after 900 s or when the
# program ends first. With FIRSTSCREEN_PIDFILE set, the program's process
# id is written there as soon as it is started (for a watcher of its CPU
# time).
#
#   firstscreen.py MARKER KEYS PROGRAM [ARGS...]
import fcntl, os, pty, select, signal, struct, sys, termios, time

marker = sys.argv[1].encode()
keys = sys.argv[2].encode()
argv = sys.argv[3:]
t0 = time.perf_counter()
pid, fd = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)
pidfile = os.environ.get("FIRSTSCREEN_PIDFILE")
if pidfile:
    with open(pidfile + ".new", "w") as f:
        f.write(f"{pid}\n")
    os.rename(pidfile + ".new", pidfile)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
if keys:
    os.write(fd, keys)
seen = b""
deadline = t0 + 900
while True:
    r, _, _ = select.select([fd], [], [], max(0.0, deadline - time.perf_counter()))
    if not r:
        print("timeout; last screen bytes: %r" % seen[-600:], file=sys.stderr)
        os.kill(pid, signal.SIGKILL)
        sys.exit(1)
    try:
        data = os.read(fd, 65536)
    except OSError:
        print("ended before the marker; last bytes: %r" % seen[-600:], file=sys.stderr)
        sys.exit(1)
    seen = (seen + data)[-8192:]
    if marker in seen:
        t = time.perf_counter() - t0
        break
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
print(f"{t:.3f}")
