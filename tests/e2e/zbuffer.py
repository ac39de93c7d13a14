# ZConnect buffers for the tmux runs to import (imported by the Python
# that zbuffer in tmux_program.sh runs, not a test).
# msg(...) adds one message; write() saves those added, in order, to the
# file named by the first argument (or PATH).
import sys

out = []


def msg(emp, abs_, bet, eda, mid, body="text\r\n", extra=()):
    """One message to EMP from ABS; EDA is the date without its zone, BODY
    text or bytes, EXTRA further header lines."""
    if isinstance(body, str):
        body = body.encode()
    h = [f"EMP: {emp}", f"ABS: {abs_}", f"BET: {bet}", f"EDA: {eda}W+0", f"MID: {mid}", *extra,
         f"LEN: {len(body)}"]
    out.append(("\r\n".join(h) + "\r\n\r\n").encode() + body)


def write(path=None):
    with open(path or sys.argv[1], "wb") as f:
        f.write(b"".join(out))
