#!/usr/bin/env python3
# Drives one editor on a pseudo terminal of 80x25 for
# bench/editor_vs_nano_vim.sh and prints its times in milliseconds as
# "first END KEY": from the start to the first screen that shows FIRST,
# from the end key to the screen that shows LAST, and per typed letter (the
# mean over KEYS letters) to the screen that shows it. A screen counts as
# shown when the terminal shows the text (the output goes through a
# terminal emulator, python3-pyte, where Debian's python3 has it; else the
# output must hold the text) and the output then pauses for 30 ms; the
# time is that of the last byte before the pause.
#   editor_pty.py MODE ARGS...
#   MODE big:  FIRST LAST ENDKEY QUITKEYS -- COMMAND...
#   MODE type: KEYS PREKEYS QUITKEYS -- COMMAND...  (PREKEYS before typing)
#   MODE op:   FIRST MARKER KEYS QUITKEYS -- COMMAND...  the time from
#              KEYS (typed once the screen shows FIRST) to the screen that
#              shows MARKER
import os, pty, select, struct, sys, time, fcntl, termios

QUIET = 0.03


def spawn(argv):
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", ESCDELAY="25")
        os.execvpe(argv[0], argv, env)
    return pid, fd


def until(fd, pred, t0, limit=60.0, feed=None):
    """Reads until pred(output) holds and a pause follows; the time of the
    last byte read, relative to t0. feed, when given, takes every piece of
    output as it comes (a terminal emulator)."""
    out = b""
    last = time.monotonic()
    seen = False
    while True:
        r, _, _ = select.select([fd], [], [], QUIET if seen else 0.5)
        if not r:
            if seen:
                return last - t0
            if time.monotonic() - t0 > limit:
                raise SystemExit(f"timed out; output ends {out[-300:]!r}")
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            raise SystemExit(f"program ended; output ends {out[-300:]!r}")
        last = time.monotonic()
        out += data
        if feed:
            feed(data)
        if not seen and pred(out):
            seen = True


class Terminal:
    """An emulated terminal of 80x25 fed with a program's output."""

    def __init__(self):
        import pyte

        class Screen(pyte.Screen):
            # vim sends private SGR sequences (CSI > ... m) that some
            # versions of the emulator pass on with private=True.
            def select_graphic_rendition(self, *attrs, private=False, **kw):
                if not private:
                    super().select_graphic_rendition(*attrs, **kw)

        self.screen = Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)

    def feed(self, data):
        self.stream.feed(data)

    def shows(self, text):
        return any(text in row for row in self.screen.display)


def terminal():
    try:
        return Terminal()
    except ImportError:
        return None


def until_shown(fd, term, text, t0, limit=60.0):
    """until() for a screen that shows text: on the emulated terminal when
    there is one, else in the output."""
    if term is None:
        return until(fd, lambda o: text.encode() in o, t0, limit)
    return until(fd, lambda _: term.shows(text), t0, limit, term.feed)


def drain(fd, seconds=0.5, feed=None):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            data = os.read(fd, 65536)
            if feed:
                feed(data)


def keys(s):
    return s.encode().decode("unicode_escape").encode("latin-1")


def finish(pid, fd, quit):
    os.write(fd, keys(quit))
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        p, _ = os.waitpid(pid, os.WNOHANG)
        if p:
            break
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                pass
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)


def main():
    mode = sys.argv[1]
    sep = sys.argv.index("--")
    args, cmd = sys.argv[2:sep], sys.argv[sep + 1:]
    t0 = time.monotonic()
    pid, fd = spawn(cmd)
    term = terminal()
    if mode == "big":
        first, last, endkey, quit = args
        t_first = until_shown(fd, term, first, t0)
        t1 = time.monotonic()
        os.write(fd, keys(endkey))
        t_end = until_shown(fd, term, last, t1)
        finish(pid, fd, quit)
        print(f"{t_first * 1000:.1f} {t_end * 1000:.1f}")
    elif mode == "op":
        first, marker, opkeys, quit = args
        until_shown(fd, term, first, t0)
        drain(fd, feed=term.feed if term else None)
        t1 = time.monotonic()
        os.write(fd, keys(opkeys))
        t_op = until_shown(fd, term, marker, t1, limit=600.0)
        finish(pid, fd, quit)
        print(f"{t_op * 1000:.1f}")
    else:
        count, prekeys, quit = int(args[0]), args[1], args[2]
        until(fd, lambda o: len(o) > 0, t0)
        drain(fd)
        if prekeys:
            os.write(fd, keys(prekeys))
            drain(fd)
        total = 0.0
        for _ in range(count):
            t1 = time.monotonic()
            os.write(fd, b"X")
            total += until(fd, lambda o: b"X" in o, t1)
        finish(pid, fd, quit)
        print(f"{total / count * 1000:.2f}")


if __name__ == "__main__":
    main()
