#!/usr/bin/env python3
"""Writes src/dwlib/unicode/dwunicode_tables.cpp: the line-break class table
of Unicode 4.1.0.

Input: the Unicode 4.1.0 character database as the npm package
"@unicode/unicode-4.1.0" (version 2.0.7) ships it: per Line_Break value a
file Line_Break/<Name>/ranges.mjs holding the code point ranges in a
base64 run-length form. Fetch and unpack it with

    npm pack @unicode/unicode-4.1.0@2.0.7 && tar xzf unicode-unicode-4.1.0-2.0.7.tgz

and run  tools/gen_unicode_tables.py package  (the unpacked folder). Without
an argument the script runs npm pack itself in a temporary folder.

How the table is built:
- AI (ambiguous) is entered as AL.
- The code points are walked in order; every code point that has a class
  (unassigned ones, XX, have none) joins the previous record when that
  record has the same class, across any gap of classless code points.
  So a record may cover unassigned code points between two of its class.
- SA (complex context), SG (surrogates), CB (contingent) take part in that
  walk, so they end a run, but are left out of the table afterwards; so
  are XX (unassigned, private use).
The result is checked against the record count and a list of known rows.
"""
import os
import re
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'src', 'dwlib', 'unicode', 'dwunicode_tables.cpp')
NPM_PACKAGE = '@unicode/unicode-4.1.0@2.0.7'

# Our class order (the enum in dwunicode_lbr.h).
CLASSES = ['OP', 'CL', 'QU', 'GL', 'NS', 'EX', 'SY', 'IS', 'PR', 'PO', 'NU',
           'AL', 'ID', 'IN', 'HY', 'BA', 'BB', 'B2', 'ZW', 'CM', 'NL', 'JL',
           'JV', 'JT', 'WJ', 'H3', 'H2', 'CR', 'LF', 'SP', 'BK']

LONG_NAMES = {
    'Alphabetic': 'AL', 'Ambiguous': 'AI', 'Break_After': 'BA',
    'Break_Before': 'BB', 'Break_Both': 'B2', 'Break_Symbols': 'SY',
    'Carriage_Return': 'CR', 'Close_Punctuation': 'CL', 'Combining_Mark': 'CM',
    'Complex_Context': 'SA', 'Contingent_Break': 'CB', 'Exclamation': 'EX',
    'Glue': 'GL', 'H2': 'H2', 'H3': 'H3', 'Hyphen': 'HY', 'Ideographic': 'ID',
    'Infix_Numeric': 'IS', 'Inseparable': 'IN', 'JL': 'JL', 'JT': 'JT',
    'JV': 'JV', 'Line_Feed': 'LF', 'Mandatory_Break': 'BK', 'Next_Line': 'NL',
    'Nonstarter': 'NS', 'Numeric': 'NU', 'Open_Punctuation': 'OP',
    'Postfix_Numeric': 'PO', 'Prefix_Numeric': 'PR', 'Quotation': 'QU',
    'Space': 'SP', 'Surrogate': 'SG', 'Unknown': 'XX', 'Word_Joiner': 'WJ',
    'ZWSpace': 'ZW'}

BLOCKING_ONLY = {'SA', 'SG', 'CB'}   # end runs, but are not in the table

EXPECTED_RECORDS = 1458
# Rows the table must hold exactly as records (first, last, class).
KNOWN_ROWS = [
    (0x0000, 0x0008, 'CM'), (0x0009, 0x0009, 'BA'), (0x000A, 0x000A, 'LF'),
    (0x000B, 0x000B, 'CM'), (0x000C, 0x000C, 'BK'), (0x000D, 0x000D, 'CR'),
    (0x000E, 0x001F, 'CM'), (0x0020, 0x0020, 'SP'), (0x0021, 0x0021, 'EX'),
    (0x0022, 0x0022, 'QU'), (0x0024, 0x0024, 'PR'), (0x0025, 0x0025, 'PO'),
    (0x0028, 0x0028, 'OP'), (0x0029, 0x0029, 'CL'), (0x002C, 0x002C, 'IS'),
    (0x002D, 0x002D, 'HY'), (0x002E, 0x002E, 'IS'), (0x002F, 0x002F, 'SY'),
    (0x0030, 0x0039, 'NU'), (0x007C, 0x007C, 'BA'), (0x0085, 0x0085, 'NL'),
    (0x00A0, 0x00A0, 'GL'), (0x00AD, 0x00AD, 'BA'), (0x00B4, 0x00B4, 'BB'),
    (0x1806, 0x1806, 'BB'), (0x2007, 0x2007, 'GL'), (0x200B, 0x200B, 'ZW'),
    (0x2014, 0x2014, 'B2'), (0x2027, 0x2027, 'BA'),
    (0x2028, 0x2029, 'BK'), (0x2060, 0x2060, 'WJ'), (0xFEFF, 0xFEFF, 'WJ'),
    (0x20000, 0x2FA1D, 'ID'), (0xE0001, 0xE01EF, 'CM'),
    (0x1100, 0x115F, 'JL'), (0x1160, 0x11A2, 'JV'), (0x11A8, 0x11F9, 'JT'),
    (0xAC00, 0xAC00, 'H2'), (0xAC01, 0xAC1B, 'H3'),
]
# Single code points and the class the table must give them (None: absent).
KNOWN_POINTS = [
    (0x2024, 'IN'), (0x20AC, 'PR'), (0x3000, 'ID'), (0x3001, 'CL'),
    (0x0378, 'AL'), (0x00A7, 'AL'), (0x00A1, 'AL'), (0x2460, 'AL'),
    (0x4E00, 'ID'), (0x2E00, 'QU'), (0x1DC0, 'CM'), (0x1DC3, 'CM'),
    (0x07C0, None), (0xA840, None), (0x0E01, None), (0x0E81, None),
    (0x1780, None), (0x1000, None), (0xD800, None), (0xE000, None),
    (0xFFFC, None),
]

B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'
B64DEC = {c: i for i, c in enumerate(B64)}


def decode_deltas(text):
    """The package's variable-length (5/10/15/21-bit) base64 deltas."""
    out, i = [], 0
    while i < len(text):
        x = B64DEC[text[i]]
        i += 1
        kind = x & 56
        if kind in (32, 40):
            x = ((x & 15) << 6) | B64DEC[text[i]]
            i += 1
        elif kind == 48:
            x = ((x & 7) << 12) | (B64DEC[text[i]] << 6) | B64DEC[text[i + 1]]
            i += 2
        elif kind == 56:
            x = ((x & 7) << 18) | (B64DEC[text[i]] << 12) \
                | (B64DEC[text[i + 1]] << 6) | B64DEC[text[i + 2]]
            i += 3
        out.append(x)
    return out


def read_ranges(path):
    """Inclusive (first, last) ranges of one ranges.mjs file."""
    with open(path, encoding='utf-8') as f:
        m = re.search(r"decodeRanges\('([^']*)'\)", f.read())
    if not m:
        sys.exit(f'{path}: no range data found')
    deltas = decode_deltas(m.group(1))
    ranges, end = [], -1
    for i in range(1, len(deltas), 2):
        begin = end + 1 + deltas[i - 1]
        end = begin + 1 + deltas[i]
        ranges.append((begin, end - 1))
    return ranges


def load_classes(pkg):
    cls = {}
    folder = os.path.join(pkg, 'Line_Break')
    for name in sorted(os.listdir(folder)):
        short = LONG_NAMES.get(name)
        if short is None:
            sys.exit(f'unknown Line_Break value {name}')
        for first, last in read_ranges(os.path.join(folder, name, 'ranges.mjs')):
            for cp in range(first, last + 1):
                if cp in cls:
                    sys.exit(f'U+{cp:04X} has two classes')
                cls[cp] = short
    return cls


def build_records(cls):
    records = []
    for cp in range(0x110000):
        c = cls.get(cp, 'XX')
        if c == 'AI':
            c = 'AL'
        if c == 'XX':
            continue
        if records and records[-1][2] == c:
            records[-1][1] = cp
        else:
            records.append([cp, cp, c])
    return [tuple(r) for r in records if r[2] not in BLOCKING_ONLY]


def lookup(records, cp):
    for first, last, c in records:
        if first <= cp <= last:
            return c
    return None


def check(records):
    errors = []
    if len(records) != EXPECTED_RECORDS:
        errors.append(f'{len(records)} records, expected {EXPECTED_RECORDS}')
    rows = set(records)
    for row in KNOWN_ROWS:
        if row not in rows:
            errors.append('missing row U+%04X-U+%04X %s' % row)
    for cp, c in KNOWN_POINTS:
        got = lookup(records, cp)
        if got != c:
            errors.append(f'U+{cp:04X} is {got}, expected {c}')
    h2 = sum(1 for r in records if r[2] == 'H2')
    h3 = sum(1 for r in records if r[2] == 'H3')
    if h2 != 399 or h3 != 399:
        errors.append(f'{h2} H2 and {h3} H3 records, expected 399 each')
    for a, b in zip(records, records[1:]):
        if a[1] >= b[0]:
            errors.append('records overlap at U+%04X' % b[0])
    if errors:
        sys.exit('table check failed:\n  ' + '\n  '.join(errors))


def write(records):
    lines = [
        '// Generated by tools/gen_unicode_tables.py from the Unicode 4.1.0',
        '// line-break data; do not edit.',
        '#include "dwlib/unicode/dwunicode_lbr.h"',
        '',
        'namespace dunrik {',
        '',
        'const std::array<TUnicodeLineBreakRecord, %d> unicodelinebreaktypes{{'
        % len(records),
    ]
    for first, last, c in records:
        lines.append('    {0x%05X, 0x%05X, unicode_break_%s},' % (first, last, c.lower()))
    lines += ['}};', '', '}  // namespace dunrik', '']
    with open(OUT, 'w', encoding='ascii', newline='\n') as f:
        f.write('\n'.join(lines))


def main():
    if len(sys.argv) > 1:
        records = build_records(load_classes(sys.argv[1]))
    else:
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(['npm', 'pack', '--silent', NPM_PACKAGE], cwd=tmp,
                           check=True, stdout=subprocess.DEVNULL)
            tgz = [n for n in os.listdir(tmp) if n.endswith('.tgz')][0]
            with tarfile.open(os.path.join(tmp, tgz)) as tar:
                tar.extractall(tmp, filter='data')
            records = build_records(load_classes(os.path.join(tmp, 'package')))
    check(records)
    write(records)
    print(f'{len(records)} records written to {os.path.normpath(OUT)}')


if __name__ == '__main__':
    main()
