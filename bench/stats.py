#!/usr/bin/env python3
"""Medians and ratios of interleaved rounds, for the scripts of bench/.

As a module (sys.path.insert(0, "bench")):
  median(xs)          the median (of an even count, the mean of the middle two)
  paired(a, b)        the median of the rounds' own ratios a[i] / b[i] (nan
                      where b took no measurable time in any round)
  column(file, col)   the numbers of column col (from 1) of a rounds file
  alternate(n, a, b)  runs a() and b() once untimed (the page cache), then n
                      rounds of both, the order turned every round; returns
                      the lists of a's and b's results
  line(label, unit, ours, peers)
                      one result line: both sides' medians and the ratio
                      of each peer, ours / peer, the median of the rounds'
                      own ratios; ours and each peer are (name, values)

As a command, for the shell scripts (one line a round in each file):
  stats.py row LABEL UNIT OURNAME FILE[:COL] PEERNAME FILE[:COL]...
prints line(...) for the named columns (1 unless given); UNIT names the
unit the values are in (s, ms).
"""
import sys


def median(xs):
    v = sorted(xs)
    n = len(v)
    if n == 0:
        raise SystemExit("no rounds to take the median of")
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def paired(a, b):
    # a round in which the peer took no measurable time has no ratio
    r = [x / y for x, y in zip(a, b) if y > 0]
    return median(r) if r else float("nan")


def alternate(n, a, b):
    a(), b()
    ra, rb = [], []
    for r in range(n):
        for side in ((a, b) if r % 2 == 0 else (b, a)):
            (ra if side is a else rb).append(side())
    return ra, rb


def column(path, col=1):
    return [float(l.split()[col - 1]) for l in open(path) if l.strip()]


def fmt(v, unit):
    return f"{v:.3f} {unit}" if unit == "s" else f"{v:.1f} {unit}"


def line(label, unit, ours, peers):
    name, o = ours
    parts = [f"{name} {fmt(median(o), unit)}"]
    parts += [f"{p} {fmt(median(v), unit)}" for p, v in peers]
    ratios = [f"{name}/{p} {paired(o, v):.2f}" for p, v in peers]
    return f"{label}: " + ", ".join(parts) + "; " + ", ".join(ratios) + f" (medians of {len(o)} rounds)"


def _spec(s):
    path, _, col = s.rpartition(":") if ":" in s else (s, "", "1")
    return column(path or s, int(col or 1))


def main(argv):
    if len(argv) < 8 or argv[1] != "row" or len(argv) % 2 != 0:
        raise SystemExit(__doc__)
    label, unit = argv[2], argv[3]
    pairs = [(argv[i], _spec(argv[i + 1])) for i in range(4, len(argv), 2)]
    print(line(label, unit, pairs[0], pairs[1:]))


if __name__ == "__main__":
    main(sys.argv)
