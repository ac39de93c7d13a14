#!/usr/bin/env python3
"""Runs a peer program on a pty for a test of the real program: the pty's
far end (raw) is linked to the path given, so the program opens it as its
serial device; the peer gets the near end as standard input and output.
Usage: pty_link.py LINK COMMAND [ARG...]; ends with the peer's exit code."""
import os
import pty
import subprocess
import sys
import tty

link = sys.argv[1]
master, slave = pty.openpty()
tty.setraw(slave)
try:
    os.unlink(link)
except FileNotFoundError:
    pass
os.symlink(os.ttyname(slave), link)
peer = subprocess.Popen(sys.argv[2:], stdin=master, stdout=master)
os.close(master)
sys.exit(peer.wait())
