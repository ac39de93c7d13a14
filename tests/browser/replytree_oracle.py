#!/usr/bin/env python3
"""The reply tree as it should look, from a list of messages.

Input lines: "id ref date board" (ref "-" for none; date a sortable
number; one line per stored copy, crosspost copies next to each other with
the same id, first copy first), in the order the messages were stored.
Arguments: the input file, then pairs of the id a tree is opened on and
the board it lies in. Output per pair: a line "== id", then one line
"level id board" per tree line, in display order. Each message is linked to its last reference; answers are listed
oldest first, sorted in groups of 205 in storage order; of a crossposted
answer the copy in the board the tree was opened on, else its first copy.
A parent missing from the base stands at level 0 unseen, and its answers
appear on level 1. Levels stop at 511."""
import sys

BMAX = 205
MAXLEVEL = 512

def main():
    path = sys.argv[1]
    msgs = []
    for line in open(path):
        mid, ref, date, board = line.split()
        msgs.append((mid, None if ref == "-" else ref, int(date), board))
    for i in range(2, len(sys.argv), 2):
        print("==", sys.argv[i])
        tree(msgs, sys.argv[i], sys.argv[i + 1])

def tree(msgs, opened, openboard):
    ids = {m[0] for m in msgs}
    byid = {}
    for m in msgs:
        byid.setdefault(m[0], m)
    # Climb to the root.
    cur = byid[opened]
    missing = None
    for _ in range(MAXLEVEL):
        if cur[1] is None:
            break
        if cur[1] not in ids:
            missing = cur[1]
            break
        cur = byid[cur[1]]
    # Answers of an id, grouped by message id in storage order.
    answers = {}
    for m in msgs:
        if m[1] is not None:
            answers.setdefault(m[1], [])
            groups = answers[m[1]]
            if groups and groups[-1][0][0] == m[0]:
                groups[-1].append(m)
            else:
                groups.append([m])

    def kids(mid):
        taken = []
        for g in answers.get(mid, []):
            here = [c for c in g if c[3] == openboard]
            taken.append(here[0] if len(g) > 1 and here else g[0])
        out = []
        for i in range(0, len(taken), BMAX):
            out += sorted(taken[i:i + BMAX], key=lambda c: c[2])
        return out

    lines = []
    stack = []
    if missing is None:
        lines.append((0, cur[0], cur[3]))
        stack.append((1, iter(kids(cur[0]))))
    else:
        stack.append((1, iter(kids(missing))))
    while stack:
        level, it = stack[-1]
        nxt = next(it, None)
        if nxt is None:
            stack.pop()
            continue
        if level >= MAXLEVEL:
            continue
        lines.append((level, nxt[0], nxt[3]))
        stack.append((level + 1, iter(kids(nxt[0]))))
    for level, mid, board in lines:
        print(level, mid, board)

main()
