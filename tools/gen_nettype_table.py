#!/usr/bin/env python3
"""Writes the net-type capability matrix that tests/msgbase/nettype_test.cpp checks.

Input: a markdown file holding the capability table of the design documents
(the tables with the header "| Function | True for | Meaning |"). Output, on
stdout, a tab-separated matrix: one row per predicate (its name in lower
case), one column per net type, and a last column "others" that stands for
every number 0-255 not named in the header.

A cell is "1" or "0" when the answer does not depend on a setting, the name
of a setting when the answer is true only while that setting is on, and "!"
and the name when it is true only while the setting is off.

Usage: tools/gen_nettype_table.py DESIGN.md > tests/data/nettype/capabilities.tsv
"""

import re
import sys

# The net types named in the columns: every number a clause of the table
# mentions, the numbers next to its thresholds, and a few unassigned ones.
COLUMNS = list(range(0, 13)) + [20, 30, 31, 40, 41, 50, 51, 52, 90, 99, 255]

# What the table calls a setting, and its field in NetTypeSettings.
SETTINGS = {
    "fido-bin": "fidobin",
    "ZC-MIME": "zc_mime",
    "Kleinschreibung": "smallnames",
    "OmbrelVerkettung": "ombrelverkettung",
    "ZConnect crossposting switch": "zc_xposts",
    "AdrPMonly": "adrpmonly",
    "uucp-pgp": "pgp_uucp",
    "fido-pgp": "pgp_fido",
}

HEADER = re.compile(r"^\|\s*Function\s*\|\s*True for\s*\|\s*Meaning\s*\|\s*$")


def numbers(text):
    return {int(x) for x in re.split(r"\s*,\s*", text.strip())}


def condition(text):
    """(setting, wanted state) of a clause's condition."""
    for pattern, state in (
        (r'^when the file "([^"]+)" existed at start-up$', True),
        (r'^with the setting "([^"]+)"$', True),
        (r'^unless the setting "([^"]+)" is on$', False),
        (r"^while the (.+) is on$", True),
    ):
        m = re.match(pattern, text)
        if m:
            if m.group(1) not in SETTINGS:
                sys.exit(f"unknown setting: {m.group(1)!r}")
            return SETTINGS[m.group(1)], state
    sys.exit(f"cannot read the condition {text!r}")


def parse(text):
    """A list of (test(n), condition or None) for the text of a "True for" cell."""
    text = re.sub(r"\([^)]*\)", "", text)  # remarks in brackets say nothing of the set
    clauses = []
    for clause in (c.strip() for c in text.split(";")):
        m = re.match(r"^every number above (\d+)$", clause)
        if m:
            limit = int(m.group(1))
            clauses.append((lambda n, limit=limit: n > limit, None))
            continue
        m = re.match(r"^every number from (\d+)$", clause)
        if m:
            limit = int(m.group(1))
            clauses.append((lambda n, limit=limit: n >= limit, None))
            continue
        m = re.match(r"^every number except ([\d, ]+)$", clause)
        if m:
            excluded = numbers(m.group(1))
            clauses.append((lambda n, excluded=excluded: n not in excluded, None))
            continue
        m = re.match(r"^(\d+(?:\s*,\s*\d+)*)(?:\s+(.+))?$", clause)
        if m:
            included = numbers(m.group(1))
            cond = condition(m.group(2)) if m.group(2) else None
            clauses.append((lambda n, included=included: n in included, cond))
            continue
        sys.exit(f"cannot read the clause {clause!r}")
    return clauses


def cell(clauses, n):
    if any(test(n) for test, cond in clauses if cond is None):
        return "1"
    conds = [cond for test, cond in clauses if cond is not None and test(n)]
    if len(conds) > 1:
        sys.exit(f"net type {n} depends on two settings")
    if not conds:
        return "0"
    name, state = conds[0]
    return name if state else "!" + name


def rows(lines):
    """(name, true-for text) of every row of every capability table."""
    inside = False
    for line in lines:
        if HEADER.match(line):
            inside = True
            continue
        if inside:
            if not line.startswith("|"):
                inside = False
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if set(cells[0]) <= set("-: "):
                continue
            m = re.fullmatch(r"`([A-Z0-9_]+)`", cells[0])
            if not m:
                sys.exit(f"cannot read the function name {cells[0]!r}")
            yield m.group(1).lower(), cells[1]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        table = list(rows(f))
    if not table:
        sys.exit("no capability table found")
    others = [n for n in range(256) if n not in COLUMNS]
    print("# Net-type capabilities, written by tools/gen_nettype_table.py from the")
    print("# capability table of the design documents. Do not edit by hand.")
    print("\t".join(["predicate"] + [str(n) for n in COLUMNS] + ["others"]))
    for name, text in table:
        clauses = parse(text)
        rest = {cell(clauses, n) for n in others}
        if len(rest) != 1:
            sys.exit(f"{name}: the unnamed net types do not all answer alike")
        print("\t".join([name] + [cell(clauses, n) for n in COLUMNS] + [rest.pop()]))


if __name__ == "__main__":
    main()
