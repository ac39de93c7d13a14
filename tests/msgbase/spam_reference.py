#!/usr/bin/env python3
"""Reference model of the statistical spam filter, written from its rules
and independent of the C++ code: word extraction, the word-count table,
registration of verdicts, the running mean ROBX and the rating by
geometric means of the words' probabilities.

Usage: spam_reference.py SCENARIO

The scenario is a text file of operations, one a line ('#' starts a
comment); file names are relative to the scenario's directory:

    ham FILE             register FILE as wanted (previous verdict unknown)
    spam FILE            register FILE as spam (previous verdict unknown)
    move FILE OLD NEW    register FILE anew; OLD and NEW are ham/spam/unknown
    rate FILE            rate FILE with a calculator of its own
    import FILE...       rate the files with one calculator, as an import

Output, one line each:

    rate FILE SPAMICITY ROBX ROBX_CNT   (floats in repr form)
    row HEXWORD GOODCNT BADCNT          every table row at the end, by word
"""
import math
import os
import sys

MAX_COUNT = 1073741823
MAX_BYTES = 20001
ROBX_WORD = b"!ROBX"
ROBX_DEFAULT = 0.415
ROBX_CNT_DEFAULT = 500000

DELIMITERS = set(range(0, 15)) | {18, 20} | set(range(23, 35)) | {39, 40, 41, 44, 46, 47} \
    | set(range(58, 65)) | {91, 92, 93, 96, 123, 124, 125}

# Folding for the order of a message's words: ASCII capitals and the
# capitals of code page 437 that have a small letter there.
FOLD = bytes(
    (c + 32 if 65 <= c <= 90 else c) for c in range(256)
)
FOLD = bytearray(FOLD)
for cap, small in ((0x80, 0x87), (0x8E, 0x84), (0x8F, 0x86), (0x90, 0x82),
                   (0x92, 0x91), (0x99, 0x94), (0x9A, 0x81), (0xA5, 0xA4)):
    FOLD[cap] = small
FOLD = bytes(FOLD)


def fold(word):
    return word.translate(FOLD)


def words_of(content):
    """The message's words in list order with their counts (1 or 2)."""
    limited = len(content) >= MAX_BYTES
    data = content[:MAX_BYTES]
    found = {}  # folded word -> [word as first met, count]

    def add(word):
        word = bytes((c - 32 if 97 <= c <= 122 else c) for c in word)[:7]
        key = fold(word)
        if key in found:
            found[key][1] = min(found[key][1] + 1, 2)
        else:
            found[key] = [word, 1]

    current = bytearray()
    for c in data:
        if c in DELIMITERS:
            if len(current) > 2:
                add(bytes(current))
            current = bytearray()
        else:
            current.append(c)
    if not limited and len(current) > 2:
        add(bytes(current))
    return [tuple(found[k]) for k in sorted(found)]


class Table:
    def __init__(self):
        self.rows = {}  # word -> [good, bad]

    def register(self, content, new, old):
        if new == old:
            return
        for word, c in words_of(content):
            g, b = self.rows.get(word, [0, 0])
            if old == "spam":
                b -= c
            if old == "ham":
                g -= c
            if new == "spam":
                b += c
            if new == "ham":
                g += c
            self.rows[word] = [min(max(g, 0), MAX_COUNT), min(max(b, 0), MAX_COUNT)]


class Calculator:
    def __init__(self, table):
        self.table = table
        self.open = False
        self.robx = 0.0
        self.robx_cnt = 0

    def probability(self, word):
        g, b = self.table.rows.get(word, [0, 0])
        p = (0.001 * self.robx + g) / (g + 0.001 + b)
        add = min(int(math.floor(math.log2(max(1, g + b)))) + 1, MAX_COUNT)
        self.robx_cnt = max(1, min(MAX_COUNT, self.robx_cnt + add))
        self.robx = ((self.robx_cnt - add) * self.robx + add * p) / self.robx_cnt
        return p

    def rate(self, content):
        if not self.open:
            self.open = True
            row = self.table.rows.get(ROBX_WORD)
            self.robx, self.robx_cnt = ROBX_DEFAULT, ROBX_CNT_DEFAULT
            if row is not None:
                x = row[0] / 100000000.0
                if 0 <= x <= 1 and row[1] >= 1:
                    self.robx, self.robx_cnt = x, row[1]
        pm, pe, qm, qe, n = 1.0, 0, 1.0, 0, 0
        for word, _ in words_of(content):
            p = self.probability(word)
            dev = abs(p - 0.5)
            if dev < 0.1:
                continue
            pm *= (1 - p) ** dev
            if pm < 1e-200:
                pm *= 1e200
                pe -= 200
            qm *= p ** dev
            if qm < 1e-200:
                qm *= 1e200
                qe -= 200
            n += 1
        if n == 0:
            return self.robx
        r = 1.0 / n
        p1 = 1 - 10.0 ** (pe * r) * pm ** r
        q1 = 1 - 10.0 ** (qe * r) * qm ** r
        s = (p1 - q1) / (p1 + q1)
        return 1 - (1 + s) / 2

    def close(self):
        if self.open:
            self.table.rows[ROBX_WORD] = [int(math.trunc(self.robx * 100000000.0)), self.robx_cnt]
            self.open = False


def main():
    scenario = sys.argv[1]
    base = os.path.dirname(scenario)
    table = Table()

    def content(name):
        with open(os.path.join(base, name), "rb") as f:
            return f.read()

    out = []
    for line in open(scenario, encoding="ascii"):
        line = line.split("#", 1)[0].split()
        if not line:
            continue
        op, args = line[0], line[1:]
        if op in ("ham", "spam"):
            table.register(content(args[0]), op, "unknown")
        elif op == "move":
            table.register(content(args[0]), args[2], args[1])
        elif op in ("rate", "import"):
            calc = Calculator(table)
            for name in args:
                s = calc.rate(content(name))
                out.append("rate %s %r %r %d" % (name, s, calc.robx, calc.robx_cnt))
            calc.close()
        else:
            raise SystemExit("unknown operation " + op)
    for word in sorted(table.rows):
        g, b = table.rows[word]
        out.append("row %s %d %d" % (word.hex(), g, b))
    print("\n".join(out))


if __name__ == "__main__":
    main()
