#!/usr/bin/env python3
"""The screen sweep: the real program in tmux, every screen a user reaches
from the menu bar (every pull-down, sub-menu and entry, the help page each
screen asks for with F1) in one language at one terminal size, checked cell
by cell:

- a box opened by the step has its frame whole: four corners, each side
  made of frame characters (a title or button may sit on the top and bottom
  line, clear of the corners); nothing new is drawn outside the boxes the
  step opened (labels, values, buttons, pick arrows, fields past the
  frame), and nothing reaches the screen's last column outside a frame;
- no question ending in "??", no "fehlt:" (the marker of a missing text),
  no word of the other language (a word of the other language's resource
  that this language's resource never uses), no umlaut on English screens;
- after Esc the screen beneath is back cell for cell;
- in a dialog, F1 on every field (Tab from field to field) finds the
  field's own help page.

The menu tree comes from the language's menu resource (res/LANG/menus.txt),
walked by hot keys from the menu bar. The program runs in a private tmux
server in a new program directory (first start with one client server and
one message, and a user in the address book). Usage:

  screensweep.py --bin DUNRIK --source SRC --lang e|d --size 80x25
                 [--sample I/K] [--known FILE] [--out DIR] [--fido]

--fido starts with a Fido point instead (a nodelist with its node, and the
node's file list stored) and walks Fido › Request: its entries, the
file-request dialog and the lists its fields open with F2.

--sample I/K walks only every K-th entry starting at the I-th (the CI run
takes a different slice per language and size); --known lists faults that
are known (one "substring of a fault line" a line): they are reported but do
not fail the run. Exit code 0: no fault besides the known ones.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

FRAME_V = set("│║├┤╟╢┃")
FRAME_H = set("─═┬┴╤╧━")
CORNERS_TL = set("┌╔╓╒")
CORNERS_TR = set("┐╗╖╕")
CORNERS_BL = set("└╚╙╘")
CORNERS_BR = set("┘╝╜╛")
FRAME = FRAME_V | FRAME_H | CORNERS_TL | CORNERS_TR | CORNERS_BL | CORNERS_BR | set("┼╬")
# The scroll marks of a list stand on its frame.
LEFT_EDGE = set("│║├╟┃▲▼░▒▓█")
RIGHT_EDGE = set("│║┤╢┃▲▼░▒▓█")

# Entries that leave the program, start a program of their own or call a
# peer: not opened by the sweep (menu resource numbers, menu*16+item in hex).
SKIP = {
    "015", "016", "017", "018",             # terminal, shell, telnet, quit
    "0F1", "0F2", "0F5", "0F6", "0F8", "0FB",  # netcalls
    "069",                                   # save the configuration
}


class Fault(Exception):
    pass


class Tmux:
    def __init__(self, sock, cols, rows):
        self.sock = sock
        self.cols, self.rows = cols, rows

    def __call__(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null", *args],
                              check=check, capture_output=True, text=True).stdout

    def keys(self, *keys):
        self("send-keys", "-t", "demo", *keys)

    def text(self, s):
        self("send-keys", "-t", "demo", "-l", s)

    def cursor(self):
        """(column, row) of the cursor, None when it is hidden."""
        out = self("display", "-p", "-t", "demo", "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        if len(out) != 3 or out[0] != "1":
            return None
        return int(out[1]), int(out[2])

    def screen(self):
        out = self("capture-pane", "-p", "-t", "demo").split("\n")
        rows = [line.ljust(self.cols)[:self.cols] for line in out[:self.rows]]
        while len(rows) < self.rows:
            rows.append(" " * self.cols)
        return rows


# The title of the page the help shows for a number it does not have.
MISSING_HELP = {"e": "No help for this topic", "d": "Keine Hilfe zu diesem Thema"}

CLOCK = re.compile(r"\d\d[: ]\d\d")


def masked(scr):
    """The screen without the clock (its colon flashes) on the menu bar."""
    s = list(scr)
    s[0] = CLOCK.sub("     ", s[0])
    return s


class Sweep:
    def __init__(self, a):
        self.a = a
        self.cols, self.rows = map(int, a.size.split("x"))
        self.work = tempfile.mkdtemp(prefix="sweep-")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.tm = Tmux(f"dunrik-sweep-{os.getpid()}-{random.randint(0, 99999)}",
                       self.cols, self.rows)
        self.faults = []
        self.screens = 0
        self.zipfile = os.path.join(self.work, "pack.zip")
        self.lang = a.lang
        self.ctxbase = self.ctx = None
        # The answers "no" and "save" (send) of the questions in this language.
        self.no, self.yes_save = ("d", "s") if a.lang == "e" else ("v", "s")
        self.other_words, self.own_words = wordsets(a.source, a.lang)
        self.tree = menutree(os.path.join(a.source, "res", "en" if a.lang == "e" else "de", "menus.txt"))

    # ---- the program ----------------------------------------------------
    def start(self, first):
        cmd = (f"cd {self.work}; env DUNRIK_HOME={self.home} TERM=tmux-256color LANG=C.UTF-8 "
               f"LC_ALL=C.UTF-8 ESCDELAY=100 {self.a.bin}")
        if first:
            cmd += f" /ip:{self.work}/greeting.zer"
        cmd += "; echo EXIT=$?; sleep 600"
        if not first:
            self.stop()
        self.tm("respawn-pane", "-k", "-t", "demo", cmd)
        if first:
            self.waitfor("<D>eutsch / <E>nglish ?")
            self.tm.keys(self.lang)
            self.waitfor("RFC/Client")
            if self.a.fido:
                self.tm.text("Fido")
                self.tm.keys("Enter")
                self.tm.text("2:5020/999")
                self.tm.keys("Enter")
                self.tm.text("Max Muster")
            else:
                self.tm.keys("Enter")
                self.tm.text("Box")
                self.tm.keys("Enter")
                self.tm.text("user@example.org")
            self.tm.keys("Enter")
        self.waitfor("Testversion" if self.lang == "d" else "test version")
        self.tm.keys("Enter")
        self.waitfor("TALK")
        self.base = self.settle()
        self.ctxbase = self.ctx = None
        if not self.base[-1].startswith("F1"):
            self.fault("start", f"the screen is not the terminal's size ({self.a.size}): "
                       "no key bar in its last row", self.base)

    def stop(self):
        """Ends the program of the last start: it holds its program
        directory's lock until it is gone (a hang-up ends it at its next key
        wait), and a new start beside it would be refused."""
        pid = 0
        try:
            with open(os.path.join(self.home, "DUNRIK.LCK")) as f:
                pid = int(re.match(r"\d*", f.read()).group(0) or 0)
        except OSError:
            pass
        self.tm("respawn-pane", "-k", "-t", "demo", "sleep 600")
        if not pid:
            return
        for sig in (None, signal.SIGTERM, signal.SIGKILL):
            if sig:
                try:
                    os.kill(pid, sig)
                except OSError:
                    return
            end = time.time() + 15
            while time.time() < end:
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        if os.path.basename(self.a.bin).encode() not in f.read():
                            return
                except OSError:
                    return
                time.sleep(0.1)

    def setup(self):
        body = "A first message.\r\n"
        h = ["EMP: /DUNRIK/TALK", "ABS: maja@example.org", "BET: Greeting",
             "EDA: 20261205120000W+0", "MID: g1@example.org", f"LEN: {len(body)}"]
        with open(os.path.join(self.work, "greeting.zer"), "wb") as f:
            f.write(("\r\n".join(h) + "\r\n\r\n" + body).encode())
        with open(os.path.join(self.home, "NEUES.DAT"), "wb") as f:
            f.write(b"2001010000\r\n")
        # An archive for the archive viewer.
        with zipfile.ZipFile(self.zipfile, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("a1.txt", "1234\n" * 40)
            z.writestr("b2.txt", "5678\n" * 40)
        if self.a.fido:
            fido = os.path.join(self.home, "FIDO")
            os.makedirs(fido)
            for name, text in (
                    ("NODELIST.045", "Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\n"
                                     "Host,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n"
                                     ",999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n"),
                    ("NODELST.CFG", "Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n"),
                    ("FILELIST.CFG", "# lists\r\n\r\n2:5020/999=NODE999.FL\r\n"),
                    ("NODE999.FL", "ALPHA.ZIP      1024  12.03.26\r\nBETA.ZIP       2048  13.03.26\r\n")):
                with open(os.path.join(fido, name), "w", newline="") as f:
                    f.write(text)
        self.tm("new-session", "-d", "-x", str(self.cols), "-y", str(self.rows), "-s", "demo", "sleep 600")
        self.tm("set", "-g", "remain-on-exit", "on")
        self.tm("set", "-g", "window-size", "manual")
        self.start(True)
        if not self.a.fido:
            self.adduser()
        if self.a.fido:
            # The point's number and password, which the crash call needs.
            self.stop()
            for name in os.listdir(self.home):
                if name.lower().endswith(".bfg"):
                    path = os.path.join(self.home, name)
                    with open(path, encoding="latin-1", newline="") as f:
                        text = f.read()
                    text = re.sub(r"(?m)^Pointname=.*$", "Pointname=1\r", text)
                    text = re.sub(r"(?m)^Passwort=.*$", "Passwort=secret\r", text)
                    with open(path, "w", encoding="latin-1", newline="") as f:
                        f.write(text)
            self.start(False)

    def adduser(self):
        """A user in the address book (the extended user list's new-user
        form), for the windows over the user list."""
        self.tm.keys("Tab")
        scr = self.settle(self.base)
        self.tm.keys("s")
        scr = self.settle(scr)
        self.tm.keys("h")
        scr = self.settle(scr)
        self.tm.keys("Down")
        self.tm.text("ole@example.org")
        for _ in range(3):
            # Ctrl-Enter stores the form (the first one may complete a field).
            self.tm.keys("C-j")
            scr = self.settle(scr)
            if not findboxes(scr):
                break
        if not any("ole@example.org" in line for line in scr) or findboxes(scr):
            raise Fault("the user for the user lists was not created\n" + "\n".join(scr))
        self.tm.keys("s")
        scr = self.settle(scr)
        self.tm.keys("Tab")  # the board list again
        self.waitfor("TALK")
        self.base = self.settle()

    def close(self):
        self.tm("kill-server", check=False)
        if not self.a.keep:
            shutil.rmtree(self.work, ignore_errors=True)

    # ---- waiting ----------------------------------------------------------
    def waitfor(self, text, limit=30):
        end = time.time() + limit
        while time.time() < end:
            if any(text in line for line in self.tm.screen()):
                return
            time.sleep(0.1)
        raise Fault(f"timed out waiting for {text!r}\n" + "\n".join(self.tm.screen()))

    def settle(self, prev=None, appear=2.5, quiet=0.35, limit=20):
        """The screen once it stopped changing; with PREV, first waits (at
        most APPEAR s) for it to differ from PREV."""
        start = time.time()
        if prev is not None:
            pm = masked(prev)
            while time.time() - start < appear:
                scr = self.tm.screen()
                if masked(scr) != pm:
                    break
                time.sleep(0.05)
            else:
                return self.tm.screen()
        last = masked(self.tm.screen())
        since = time.time()
        while time.time() - start < limit:
            time.sleep(0.07)
            scr = self.tm.screen()
            if masked(scr) != last:
                last, since = masked(scr), time.time()
            elif time.time() - since >= quiet:
                return scr
        return scr

    def back_to(self, target, tries=6, also=None):
        """Esc until the screen is TARGET (or ALSO) again; False when it
        never is (or is ALSO)."""
        tm = masked(target)
        # The board list is as far as Esc goes.
        stop = [tm, masked(self.base)] + ([masked(also)] if also else [])
        for _ in range(tries):
            cur = self.tm.screen()
            if masked(cur) in stop or self.left_window(cur):
                break
            self.tm.keys("Escape")
            scr = self.settle(cur, appear=1.5)
            if masked(scr) in stop or self.left_window(scr):
                break
        return masked(self.tm.screen()) == tm

    def left_window(self, scr):
        """In a window, SCR is the board list again: an entry (or the help
        over it) that ends the window, which the sweep opens anew."""
        return bool(self.ctx) and self.boardlist(scr)

    def boardlist(self, scr):
        """SCR is the board list with no menu or box open, its one board
        shown as the windows left it (read, marked)."""
        a, b = masked(scr), masked(self.base)
        return a[:3] == b[:3] and a[-1] == b[-1] \
            and all(line.strip() == "" for line in a[4:-2])

    def home_screen(self):
        """Back on the board list (or the window the sweep is in) with no
        menu open; restarts the program when Esc does not get there."""
        here = self.ctxbase or self.base
        if self.back_to(here):
            return
        if self.left_window(self.tm.screen()):
            self.enter(self.ctx)  # the entry closed the window: in again
            return
        if not self.ctx and self.boardlist(self.tm.screen()):
            self.base = self.settle()  # the entry changed the board's line
            return
        self.fault("-", "could not return with Esc", self.tm.screen())
        raise Fault("lost its way")

    # ---- checks -----------------------------------------------------------
    def fault(self, where, what, scr=None):
        line = f"[{self.lang} {self.a.size}] {where}: {what}"
        self.faults.append((line, scr))

    def check(self, where, before, after):
        """The checks of one step's screen AFTER, opened over BEFORE."""
        self.screens += 1
        base = self.ctxbase or self.base
        R, C = self.rows, self.cols
        new = set()
        after, before, base = masked(after), masked(before), masked(base)
        for r in range(R):
            for c in range(C):
                ch = after[r][c]
                if ch != before[r][c] and ch != base[r][c]:
                    new.add((r, c))
        boxes = findboxes(after)
        old = set(findboxes(before))
        fresh = [b for b in boxes if (b[0], b[1]) in new and b not in old]
        for b in fresh:
            for msg in framefaults(after, b):
                self.fault(where, msg, after)
        # Open frames: a new top-left corner without its box.
        boxed = set()
        for b in fresh:
            boxed |= set(boxarea(b))
        for (r, c) in sorted(new):
            ch = after[r][c]
            if ch in CORNERS_TL and not any(b[0] == r and b[1] == c for b in boxes):
                self.fault(where, f"frame open at row {r + 1} column {c + 1}", after)
        if fresh:
            outside = sorted((r, c) for (r, c) in new
                             if (r, c) not in boxed and after[r][c] != " " and r != R - 1)
            # Cells of older boxes the new ones cover are not "outside".
            outside = [(r, c) for (r, c) in outside if not inside_any(boxes, r, c)]
            if outside:
                r, c = outside[0]
                self.fault(where, f"drawn outside the box at row {r + 1} column {c + 1}: "
                           f"{after[r][c:c + 20].rstrip()!r}", after)
        for (r, c) in sorted(new):
            if c == C - 1 and after[r][c] not in FRAME and after[r][c] != " " and r != R - 1:
                if not inside_any(boxes, r, c):
                    self.fault(where, f"text at the screen edge in row {r + 1}: "
                               f"{after[r].rstrip()[-20:]!r}", after)
                    break
        text = "\n".join(after)
        if "??" in text:
            line = next(line for line in after if "??" in line)
            self.fault(where, f"doubled question mark: {line.strip()!r}", after)
        if "fehlt:" in text:
            self.fault(where, "a missing text (fehlt:)", after)
        words = set(re.findall(r"[A-Za-zÄÖÜäöüß]{4,}", text))
        alien = sorted(w for w in words if w in self.other_words)
        if alien:
            self.fault(where, f"words of the other language: {' '.join(alien[:6])}", after)
        if self.lang == "e":
            m = re.search(r"\S*[ÄÖÜäöüß]\S*", text)
            if m:
                self.fault(where, f"German on an English screen: {m.group(0)!r}", after)

    # ---- one step ---------------------------------------------------------
    def step(self, where, keys, depth_help=True):
        """Sends KEYS, checks the screen they open, its help page (F1), and
        that Esc brings back the screen beneath. Returns the screen opened
        (None when nothing opened)."""
        before = self.tm.screen()
        self.tm.keys(*keys)
        after = self.settle(before)
        if masked(after) == masked(before):
            return None
        self.check(where, before, after)
        # A help window (double frame) answers F1 with the help on help.
        if depth_help and not any("╔" in line for line in after):
            self.tm.keys("F1")
            helpscr = self.settle(after)
            under = self.ctxbase or self.base
            if masked(helpscr) in (masked(under), masked(before)):
                # A box any key closes (an error box with its countdown)
                # took F1 as its key: nothing to restore.
                return after
            if masked(helpscr) != masked(after):
                # A box that closed by itself (a progress box whose work
                # ended) before F1 came: the help stands over the screen
                # beneath it, which Esc must bring back.
                beneath = under if over(helpscr, under) and not over(helpscr, after) else after
                self.check(where + " › F1", beneath, helpscr)
                if any(MISSING_HELP[self.lang] in line for line in helpscr):
                    self.fault(where + " › F1", "no help page", helpscr)
                if not self.back_to(beneath, tries=2) and not self.left_window(self.tm.screen()):
                    self.fault(where + " › F1", "not restored after Esc", diff(beneath, self.tm.screen()))
                    return after
                if beneath is after:
                    self.fieldhelp(where, before, after)
        return after

    def fieldhelp(self, where, before, form):
        """F1 on every further field of the dialog FORM (a new box with the
        cursor in it), reached with Tab: each field's help page exists."""
        fresh = [b for b in findboxes(form) if b not in findboxes(before)]
        cur = self.tm.cursor()
        if not cur or not any(inside_any([b], cur[1], cur[0]) for b in fresh):
            return
        seen = {cur}
        for n in range(2, 60):
            here = self.tm.screen()
            self.tm.keys("Tab")
            scr = self.settle(here, appear=0.6)
            pos = self.tm.cursor()
            if [b for b in findboxes(scr) if b not in findboxes(here)] or not pos or pos in seen:
                # Back at the first field, or the field's check opened a box
                # (an error, a pick list): the walk ends there.
                if masked(scr) != masked(here):
                    self.back_to(here, tries=2)
                return
            seen.add(pos)
            self.tm.keys("F1")
            helpscr = self.settle(scr)
            if any(MISSING_HELP[self.lang] in line for line in helpscr):
                self.fault(f"{where} › field {n} › F1", "no help page for the field", helpscr)
            if masked(helpscr) != masked(scr) and not self.back_to(scr, tries=2):
                return

    def leaf(self, where, path, keys):
        """Opens an entry from the board list by PATH (keys to its menu), then
        KEYS; checks its screen and the menu's restoration."""
        self.home_screen()
        here = self.ctxbase or self.base
        for k in path:
            self.tm.keys(k)
        menu = self.settle(here) if path else here
        after = self.step(where, keys)
        if after is None:
            return
        if masked(after) == masked(here):
            # The entry closed its menu and showed nothing (the editor's
            # Write with no block): an Esc now would close the window.
            return
        self.tm.keys("Escape")
        back = self.settle(after, appear=2.0)
        ends = (masked(menu), masked(here), masked(self.base))
        if masked(back) not in ends:
            # A question or a second screen may need one more Esc; an entry
            # that did its work closes the menus (or the window).
            self.back_to(menu, tries=3, also=here)
            if masked(self.tm.screen()) not in ends and not self.left_window(self.tm.screen()):
                self.fault(where, "the screen beneath not restored after Esc",
                           diff(menu, self.tm.screen()))

    def walk(self, sample):
        """Every entry of the menu tree from the board list, then the windows
        (contexts) and their boxes; SAMPLE (I, K) takes every K-th."""
        if self.a.fido:
            fido, _, fidoname = self.hot("006")
            req, reqsub, reqname = self.hot("191")
            work = [(None, e) for e in self.entries(reqsub, ["F10", fido, req], [fidoname, reqname])]
            contexts = self.fidocontexts()
        else:
            work = [(None, e) for e in self.entries(0, ["F10"], [])]
            contexts = self.contexts()
        for ctx in contexts:
            work += [(ctx, e) for e in ctx["entries"]]
        if self.a.only:
            only = tuple(self.a.only.split("|"))
            work = [w for w in work if w[1][0].startswith(only)]
        if sample:
            i, k = sample
            work = work[i::k]
        current = None
        for ctx, (where, path, key) in work:
            t = time.time()
            try:
                if ctx is not current or (ctx and ctx.get("each")):
                    self.leave()
                    if ctx is not None:
                        self.enter(ctx)
                    current = ctx
                self.leaf(where, path, key if isinstance(key, list) else [key])
                if self.a.verbose:
                    print(f"{time.time() - t:5.1f} s {where}", flush=True)
            except Fault as e:
                self.fault(where, str(e))
                self.start(False)
                current = None
        self.leave()

    def enter(self, ctx):
        """Into a window from the board list: each group of keys opens a
        screen, checked like a menu entry's."""
        prev = self.base
        for label, keys in ctx["enter"]:
            if keys[0] == "TEXT":
                self.tm.text(keys[1])
                prev = self.settle(prev)
                continue
            self.tm.keys(*keys)
            scr = self.settle(prev)
            if masked(scr) == masked(prev):
                raise Fault(f"{label}: nothing opened")
            self.check(f"{ctx['name']} › {label}", prev, scr)
            prev = scr
        self.ctxbase = prev
        self.ctx = ctx

    def leave(self):
        """Back to the board list: Esc, answering a question to keep
        nothing; the program starts anew when that does not get there. A
        window that gives back what it covered must get there by Esc."""
        ctx, ctxbase = self.ctx, self.ctxbase
        self.ctxbase = self.ctx = None
        if ctx and ctx.get("leave") and self.back_to(ctxbase, tries=4):
            # A window that is a mode of the list: its keys switch it off.
            for key in ctx["leave"]:
                self.tm.keys(key)
            self.settle(ctxbase)
        for key in (self.no, "n", None):
            if self.back_to(self.base, tries=4):
                return
            if ctx and ctx.get("givesback"):
                self.fault(ctx["name"], "the board list not restored after Esc", diff(self.base, self.tm.screen()))
                ctx = None
            if key:
                self.tm.keys(key)
                time.sleep(0.3)
        if self.boardlist(self.tm.screen()):
            # The window changed the board's line (its messages read):
            # the board list as it is now is the one to come back to.
            self.base = self.settle()
            return
        if self.a.verbose:
            print("Esc does not get back to the board list: a new start\n"
                  + "\n".join("    |" + x.rstrip() for x in self.tm.screen()), flush=True)
        self.start(False)

    def entries(self, menu, path, names):
        """(where, keys to the menu, hot key) of every menu and entry."""
        for code, text, hot, sub in self.tree.get(menu, []):
            if code in SKIP or not hot:
                continue
            where = " › ".join(names + [text])
            yield where, path, hot
            if sub is not None:
                yield from self.entries(sub, path + [hot], names + [text])

    def hot(self, code):
        """The hot key of the menu entry CODE and its sub-menu."""
        for items in self.tree.values():
            for c, text, hot, sub in items:
                if c == code:
                    return hot, sub, text
        raise Fault(f"no menu entry {code}")

    def contexts(self):
        """The windows the sweep opens besides the menus: the message list
        (with the message and search menus over it), the editor (its local
        menu and the boxes it opens), the send dialog, the server editor,
        the extended board and user lists (their join dialogs), the archive
        viewer."""
        msg, msgsub, msgname = self.hot("003")
        srch, srchsub, srchname = self.hot("004")
        out = [{"name": "message list", "enter": [("message list", ["Enter"])],
                "entries": [("message list › F1", [], "F1")]
                + list(self.entries(msgsub, ["F10", msg], ["message list", msgname]))
                + list(self.entries(srchsub, ["F10", srch], ["message list", srchname]))}]
        block = editorblock(self.a.source, self.lang)
        out.append({"name": "editor",
                    "enter": [("subject box", ["b"]), ("subject", ["TEXT", "Sweep"]),
                              ("editor", ["Enter"])],
                    "entries": [("editor › local menu", [], "F10")]
                    + [(f"editor › local menu › {t}", ["F10"], h) for t, h in block]})
        out.append({"name": "send dialog",
                    "enter": [("subject box", ["b"]), ("subject", ["TEXT", "Sweep"]),
                              ("editor", ["Enter"]), ("text", ["TEXT", "Sweep 1234."]),
                              ("save question", ["Escape"]), ("send dialog", [self.yes_save])],
                    "entries": [("send dialog › F1", [], "F1")]})
        edit, editsub, _ = self.hot("007")
        servers, _, _ = self.hot("102")
        out.append({"name": "server editor", "each": True,
                    "enter": [("edit menu", ["F10", edit]), ("server list", [servers]),
                              ("topics", ["e"])],
                    "entries": [(f"server editor › topic {k + 1}", [], ["Down"] * k + ["Enter"])
                                for k in range(12)]})
        # The extended board and user lists and their join dialogs.
        out.append({"name": "extended board list", "enter": [("extended board list", ["s"])], "leave": ["s"],
                    "entries": [("extended board list › join boards", [], "v")]})
        out.append({"name": "extended user list", "enter": [("user list", ["Tab"]), ("extended user list", ["s"])],
                    "leave": ["s", "Tab"], "entries": [("extended user list › join users", [], "C-v")]})
        dunrik, _, _ = self.hot("001")
        extras, _, _ = self.hot("012")
        viewer, _, _ = self.hot("022")
        out.append({"name": "archive viewer", "givesback": True,
                    "enter": [("menu", ["F10", dunrik]), ("extras menu", [extras]), ("file name", [viewer]),
                              ("clear", ["C-y"]),
                              ("archive", ["TEXT", self.zipfile]), ("archive viewer", ["Enter"])],
                    "entries": [("archive viewer › F1", [], "F1")]})
        return out

    def fidocontexts(self):
        """The file-request dialog (Fido › Request › Request) and the lists
        its fields open with F2: the nodes with file lists, the node's file
        list."""
        fido, _, _ = self.hot("006")
        req, _, _ = self.hot("191")
        fr, _, _ = self.hot("1F1")
        dialog = [("request menu", ["F10", fido, req]), ("file request", [fr])]
        return [{"name": "file request", "each": True, "givesback": True, "enter": dialog,
                 "entries": [("file request › node field › F2", [], "F2")]},
                {"name": "file request", "each": True, "givesback": True,
                 "enter": dialog + [("file request › node", ["Enter"])],
                 "entries": [("file request › files field › F2", [], "F2")]}]

def over(scr, beneath):
    """SCR is BENEATH with boxes opened over it: every cell that differs
    lies inside a box BENEATH does not have."""
    boxes = [b for b in findboxes(scr) if b not in findboxes(beneath)]
    if not boxes:
        return False
    a, b = masked(scr), masked(beneath)
    return all(inside_any(boxes, r, c) for r in range(len(a)) for c in range(len(a[r]))
               if a[r][c] != b[r][c])


def inside_any(boxes, r, c):
    return any(b[0] <= r <= b[2] and b[1] <= c <= b[3] for b in boxes)


def boxcells(b):
    r1, c1, r2, c2 = b
    for c in range(c1, c2 + 1):
        yield (r1, c)
        yield (r2, c)
    for r in range(r1 + 1, r2):
        yield (r, c1)
        yield (r, c2)


def boxarea(b):
    r1, c1, r2, c2 = b
    for r in range(r1, r2 + 1):
        for c in range(c1, c2 + 1):
            yield (r, c)


def findboxes(scr):
    """Rectangles (top, left, bottom, right) whose four corners stand: a
    top-left corner, the next top-right corner on its row, the next
    bottom-left corner in its column."""
    boxes = []
    R = len(scr)
    for r, line in enumerate(scr):
        for c, ch in enumerate(line):
            if ch not in CORNERS_TL:
                continue
            c2 = next((x for x in range(c + 1, len(line)) if line[x] in CORNERS_TR), None)
            if c2 is None:
                continue
            r2 = next((y for y in range(r + 1, R) if scr[y][c] in CORNERS_BL), None)
            if r2 is None:
                continue
            boxes.append((r, c, r2, c2))
    return boxes


def framefaults(scr, b):
    r1, c1, r2, c2 = b
    out = []
    if scr[r2][c2] not in CORNERS_BR:
        out.append(f"box at row {r1 + 1} column {c1 + 1}: bottom right corner is {scr[r2][c2]!r}")
    for r in range(r1 + 1, r2):
        left, right = scr[r][c1], scr[r][c2]
        if left not in LEFT_EDGE:
            out.append(f"box at row {r1 + 1} column {c1 + 1}: left frame in row {r + 1} is {left!r}")
            break
        if right not in RIGHT_EDGE:
            out.append(f"box at row {r1 + 1} column {c1 + 1}: right frame in row {r + 1} is {right!r} "
                       f"({scr[r][c1:c2 + 3]!r})")
            break
        if (left in "├╟") != (right in "┤╢"):
            out.append(f"box at row {r1 + 1} column {c1 + 1}: separator in row {r + 1} "
                       f"ends in {right!r}")
            break
    # Text that runs up to the right frame has lost the column of room that
    # every box keeps there (a value cut, a label running on).
    for r in range(r1 + 1, r2):
        inner = scr[r][c1 + 1:c2]
        if c2 - c1 >= 4 and inner[-1] not in " " + "".join(FRAME) and inner[0] == " " \
                and inner[-2] != " " and scr[r][c2] in RIGHT_EDGE:
            out.append(f"box at row {r1 + 1} column {c1 + 1}: text up to the right frame in row {r + 1}: "
                       f"{inner.strip()!r}")
            break
    for r in (r1, r2):
        if c2 - c1 >= 3 and (scr[r][c1 + 1] not in FRAME_H or scr[r][c2 - 1] not in FRAME_H):
            out.append(f"box at row {r1 + 1} column {c1 + 1}: text on the frame corner in row {r + 1}: "
                       f"{scr[r][c1:c2 + 1]!r}")
    return out


def diff(a, b):
    out = []
    for r, (x, y) in enumerate(zip(masked(a), masked(b))):
        if x != y:
            out.append(f"row {r + 1}: was {x.rstrip()!r}")
            out.append(f"row {r + 1}:  is {y.rstrip()!r}")
    return out


def editorblock(source, lang):
    """(text, hot key) of the editor's local menu entries that open a box."""
    out = []
    for line in open(os.path.join(source, "res", "en" if lang == "e" else "de", "editor.txt"),
                     encoding="utf-8"):
        m = re.match(r"2503\.(3[4-9]|4[0-5]) (.*)$", line.rstrip("\n"))
        if m and "^" in m.group(2) and m.group(1) not in ("40", "42", "43"):
            t = m.group(2)
            out.append((re.sub(r"\s+\S+$", "", t.replace("^", "")).strip(), t[t.index("^") + 1].lower()))
    return out


def menutree(path):
    """menu number -> [(code, text, hot key, sub-menu number or None)]."""
    tree = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r"10\.(\d+) ([^,]*),(.*)$", line.rstrip("\n"))
        if not m or int(m.group(1)) >= 100:
            continue
        items = []
        for e in m.group(3).split(","):
            if e == "-" or len(e) < 4:
                continue
            code, rest = e[:3], e[3:].lstrip("!")
            sub = None
            if "∙" in rest:
                rest, s = rest.split("∙", 1)
                sub = int(s)
            hot = ""
            if "^" in rest:
                hot = rest[rest.index("^") + 1].lower()
            items.append((code, rest.replace("^", ""), hot, sub))
        tree[int(m.group(1))] = items
    return tree


def words_of(folder):
    ws = set()
    for root, _, files in os.walk(folder):
        for f in files:
            if not f.endswith(".txt"):
                continue
            for line in open(os.path.join(root, f), encoding="utf-8", errors="replace"):
                if line.startswith("#") or line.startswith("%"):
                    continue
                ws |= set(re.findall(r"[A-Za-zÄÖÜäöüß]{4,}", line))
    return ws


def wordsets(source, lang):
    en = words_of(os.path.join(source, "res", "en"))
    de = words_of(os.path.join(source, "res", "de"))
    # Words of user data and names the sweep's program directory shows.
    common = {"Dunrik", "Tamrix", "Greeting", "example", "maja", "user", "DUNRIK", "TALK",
              "Sweep", "sweep", "home", "TEMP", "first", "message", "Euro",
              "beta", "invalid", "https",
              # Commands in the default program settings (a shell's words).
              "echo"}
    if lang == "e":
        return (de - en) - common, en
    return (en - de) - common, de


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--lang", choices="ed", required=True)
    p.add_argument("--size", default="80x25")
    p.add_argument("--sample", default="")
    p.add_argument("--known", default="")
    p.add_argument("--keep", action="store_true")
    p.add_argument("--list", action="store_true")
    p.add_argument("--verbose", action="store_true")
    p.add_argument("--fido", action="store_true")
    p.add_argument("--only", default="", help="only the entries whose place starts so (several: a|b)")
    a = p.parse_args()
    sample = tuple(map(int, a.sample.split("/"))) if a.sample else None
    s = Sweep(a)
    if a.list:
        for where, path, key in s.entries():
            print(where, path, key)
        return 0
    t0 = time.time()
    try:
        s.setup()
        s.walk(sample)
    except Fault as e:
        s.fault("setup", str(e))
    finally:
        s.close()
    known = []
    if a.known:
        known = [k.strip() for k in open(a.known, encoding="utf-8")
                 if k.strip() and not k.startswith("#")]
    bad = 0
    seen = set()
    for line, scr in s.faults:
        if line in seen:
            continue
        seen.add(line)
        isknown = any(re.search(k, line) for k in known)
        print(("known: " if isknown else "FAULT: ") + line)
        if not isknown:
            bad += 1
            if scr:
                print("\n".join("    |" + x.rstrip() for x in scr))
    print(f"[{a.lang} {a.size}] {s.screens} screens checked in {time.time() - t0:.0f} s, "
          f"{bad} faults" + (f", {len(seen) - bad} known" if seen else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
