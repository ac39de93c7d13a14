#!/usr/bin/env python3
"""Holds the generated code-page tables (tests/data/charsets/tables.txt)
against Python's codecs. Every difference must be one of the deliberate
ones listed here; ISO646-DE, which Python lacks, is checked byte by byte."""
import sys

DATA = sys.argv[1]

CODECS = {
    "IBM437": "cp437", "IBM850": "cp850", "IBM857": "cp857", "IBM858": "cp858",
    "IBM866": "cp866", "windows-1250": "cp1250", "windows-1251": "cp1251",
    "windows-1252": "cp1252", "windows-1255": "cp1255",
}
CODECS.update({f"ISO-8859-{n}": f"iso8859_{n}" for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16)})

GLYPHS = {0x0F: 0x263C, 0x10: 0x25BA, 0x11: 0x25C4, 0x13: 0x203C, 0x16: 0x25AC}
EXPECTED_DEVIATIONS = {
    # screen glyphs in place of control codes
    "IBM437": {**GLYPHS, 0x15: 0x00A7},
    "IBM850": GLYPHS,
    "IBM858": GLYPHS,
    # ... and the euro sign where code page 858 has it
    "IBM857": {**GLYPHS, 0xD5: 0x20AC},
    # the 1987 edition
    "ISO-8859-7": {0xA4: 0, 0xA5: 0, 0xAA: 0},
}

ISO646_DE = list(range(128)) + [0] * 128
for byte, ch in zip(b"@[\\]{|}~", "§ÄÖÜäöüß"):
    ISO646_DE[byte] = ord(ch)


def python_cp(codec, byte):
    try:
        cp = ord(bytes([byte]).decode(codec))
    except UnicodeDecodeError:
        return 0
    return 0 if cp == 0xFFFE else cp


def main():
    failures = []
    seen = set()
    with open(DATA, encoding="ascii") as f:
        for line in f:
            name, *cells = line.split()
            seen.add(name)
            table = [int(c, 16) for c in cells]
            if len(table) != 256:
                failures.append(f"{name}: {len(table)} entries")
                continue
            if name == "ISO646-DE":
                if table != ISO646_DE:
                    failures.append("ISO646-DE differs from DIN 66003")
                continue
            deviations = {}
            for byte in range(256):
                ref = python_cp(CODECS[name], byte)
                if table[byte] != ref:
                    deviations[byte] = table[byte]
            if deviations != EXPECTED_DEVIATIONS.get(name, {}):
                failures.append(f"{name}: deviations {sorted((hex(b), hex(c)) for b, c in deviations.items())}")
    missing = (set(CODECS) | {"ISO646-DE"}) - seen
    if missing:
        failures.append(f"missing tables: {sorted(missing)}")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
