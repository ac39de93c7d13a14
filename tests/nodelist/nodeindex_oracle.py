#!/usr/bin/env python3
"""Writes the node index and the sysop-name index that a set of lists should
give, from the rules of the two file formats, for the tests to compare with
what the program writes.

usage: nodeindex_oracle.py OUTDIR DEFAULTZONE FORMAT:ZONE:NET:NODE:PATH ...
The lists are given in index order (list number 0 first); a missing file is
skipped. OUTDIR receives NODELIST.IDX and NODEUSER.IDX.
"""
import os
import re
import struct
import sys

MAX_NODES, MAX_POINTS, MAX_LINE = 3000, 700, 255
CHUNK = 2566


def number(text):
    m = re.fullmatch(r' *([+-]?)(\d+)', text)
    if not m:
        return 0
    return 0 if m.group(1) == '-' else min(int(m.group(2)), 65535)


def address(text, zone):
    """zone, net, node of "zone:net/node" (".point" ignored); zeros if it is none."""
    text = text.split('@')[-1].strip()
    m = re.fullmatch(r'(?:([^:/]*):)?([^:/]*)/([^:/.,]*)(?:[.,].*)?', text)
    if not m or ('.' in text and text.index('.') < text.index('/')):
        return 0, 0, 0
    z = number(m.group(1)) if m.group(1) is not None else zone
    return z, number(m.group(2)), number(m.group(3))


def lines_of(data):
    """(offset, text) of each line; CR LF, LF and CR end a line."""
    out = []
    for m in re.finditer(rb'([^\r\n]*)(\r\n|\n|\r|$)', data):
        if m.start() == len(data) and not m.group(0):
            break
        out.append((m.start(), m.group(1)[:MAX_LINE].decode('latin-1')))
        if not m.group(2):
            break
    return out


def sysop(line):
    parts = line.split(',')
    if len(parts) < 6:
        return None
    s = parts[4]
    last = s.rfind('_')
    if last > 0:
        s = s[last + 1:] + ' ' + s[:last]
    s = ''.join(' ' if c == '_' else (c.upper() if 'a' <= c <= 'z' else c) for c in s)
    return s[:30]


def qsort(a, key, l, r):
    i, j = l, r
    x = key(a[(l + r) // 2])
    while True:
        while key(a[i]) < x:
            i += 1
        while x < key(a[j]):
            j -= 1
        if i <= j:
            a[i], a[j] = a[j], a[i]
            i += 1
            j -= 1
        if i > j:
            break
    if l < j:
        qsort(a, key, l, j)
    if i < r:
        qsort(a, key, i, r)


class Index:
    def __init__(self):
        self.body = bytearray(64)
        self.nets = []   # (net, zone, count, fnr, flags, adr)
        self.names = []  # (name, zone, net, node, point, fnr, offset)


def read_list(idx, fnr, fmt, fzone, fnet, fnode, data, defzone):
    st = {'zone': fzone or (defzone if fmt == 1 else 0), 'net': fnet if fmt == 3 else 0,
          'nodes': [], 'boss': None, 'points': [], 'last': 0, 'known': True}

    def name(node, point, off, line):
        s = sysop(line)
        if s is not None:
            idx.names.append((s, st['zone'], st['net'], node, point, fnr, off))

    def addnode(n, adr):
        if len(st['nodes']) < MAX_NODES:
            st['nodes'].append((n, adr))

    def start_boss(n):
        st['boss'], st['points'] = n, []

    def close_boss():
        if st['boss'] is not None and st['points']:
            pos = len(idx.body)
            idx.body += struct.pack('<H', len(st['points']))
            for p, a in st['points']:
                idx.body += struct.pack('<Hi', p, a)
            addnode(st['boss'], pos)
        st['boss'], st['points'] = None, []

    def close_net():
        if fmt != 1:
            close_boss()
        if st['nodes']:
            idx.nets.append((st['net'], st['zone'], len(st['nodes']), fnr, 0 if fmt == 1 else 1, len(idx.body)))
            nodes = st['nodes']
            qsort(nodes, lambda e: e[0], 0, len(nodes) - 1)
            for n, a in nodes:
                idx.body += struct.pack('<Hi', n, a)
        st['nodes'] = []

    def point(p, off, line):
        if st['boss'] is None:
            return
        name(st['boss'], p, off, line)
        if len(st['points']) < MAX_POINTS:
            st['points'].append((p, off))

    if fmt == 3:
        start_boss(fnode)
    for off, line in lines_of(data):
        if line.startswith(';') or ',' not in line:
            continue
        fields = line.split(',')
        kw = '' if fmt == 3 or not fields[0] else fields[0][0].upper() + fields[0][1:].lower()
        opens = kw in ('Zone', 'Region', 'Host')
        if fmt == 5:
            if kw == 'Boss':
                if '/' not in fields[1]:
                    close_boss()
                    st['known'] = False
                    continue
                z, n_, nd = address(fields[1], st['zone'])
                if z != st['zone'] or n_ != st['net']:
                    close_net()
                    st['zone'], st['net'] = z, n_
                    start_boss(nd)
                elif not st['known'] or nd != st['last']:
                    close_boss()
                    start_boss(nd)
                st['last'], st['known'] = nd, True
            elif opens:
                close_net()
                st['known'] = False
            elif kw in ('', 'Point', 'Pvt', 'Down', 'Hold'):
                n = number(fields[1])
                if n:
                    point(n, off, line)
            continue
        if fmt == 2 and kw == 'Host':
            z, n_, nd = address(fields[1], st['zone'])
            if '/' not in fields[1] or n_ == 0:
                close_boss()
                continue
            if n_ != st['net']:
                close_net()
            else:
                close_boss()
            st['net'] = n_
            start_boss(nd)
            continue
        n = number(fields[1])
        if n == 0:
            continue
        if opens:
            close_net()
            if kw == 'Zone':
                st['zone'] = n
            st['net'] = n
            if fmt == 1:
                name(0, 0, off, line)
                addnode(0, off)
            else:
                start_boss(0)
        elif fmt == 1:
            name(n, 0, off, line)
            addnode(n, off)
        elif fmt == 4 and kw != 'Point':
            close_boss()
            start_boss(n)
        else:
            point(n, off, line)
    close_net()


def ranges_of(nets):
    out, pos, adr = [], 0, 0
    key = lambda r: (r[1], r[0])
    while pos < len(nets):
        blk = min(200, len(nets) - pos)
        if blk == 200:
            k = 1
            while k < blk and key(nets[pos + blk - 1 - k]) == key(nets[pos + blk - 1]):
                k += 1
            blk -= 1 if k == blk else k
        out.append((nets[pos][0], nets[pos][1], blk, adr))
        adr += 12 * blk
        pos += blk
    return out or [(0, 0, 0, 0)]


def encode(rec, prev):
    name, zone, net, node, point, fnr, off = rec
    pre = 0
    while pre < min(len(prev), len(name)) and prev[pre] == name[pre]:
        pre += 1
    flags = (zone << 4) if 1 <= zone <= 15 else 0
    flags |= (net < 256) | (node < 256) << 1 | (point == 0) << 2 | (0 < point < 256) << 3
    suffix = name[pre:].encode('latin-1')
    ln = len(suffix) | (fnr == 0) << 6 | (off < 1 << 24) << 7
    b = bytes([pre, flags, ln]) + suffix
    if not 1 <= zone <= 15:
        b += struct.pack('<H', zone)
    b += bytes([net]) if net < 256 else struct.pack('<H', net)
    b += bytes([node]) if node < 256 else struct.pack('<H', node)
    if point:
        b += bytes([point]) if point < 256 else struct.pack('<H', point)
    if fnr:
        b += bytes([fnr])
    b += struct.pack('<I', off)[:3 if off < 1 << 24 else 4]
    return b


def user_index(names):
    # Sorted by name; equal names: a later chunk of 2566 first, in a chunk
    # in the order they came.
    order = sorted(range(len(names)), key=lambda i: (names[i][0].encode('latin-1'), -(i // CHUNK), i))
    blocks, block, prev = [], b'', ''
    for i in order:
        rec = encode(names[i], prev)
        if len(block) + len(rec) + 1 > 1024:
            blocks.append((block + b'\xff').ljust(1024, b'\0'))
            block, prev = b'', ''
            rec = encode(names[i], prev)
        block += rec
        prev = names[i][0]
    if block:
        blocks.append((block + b'\xff').ljust(1024, b'\0'))
    head = (b'IDX\x1a' + struct.pack('<iiH', len(names), len(blocks), 0)).ljust(1024, b'\0')
    return head + b''.join(blocks)


def main():
    outdir, defzone = sys.argv[1], int(sys.argv[2])
    idx = Index()
    for fnr, spec in enumerate(sys.argv[3:]):
        fmt, zone, net, node, path = spec.split(':', 4)
        if not os.path.exists(path):
            continue
        with open(path, 'rb') as f:
            read_list(idx, fnr, int(fmt), int(zone), int(net), int(node), f.read(), defzone)
    nets = idx.nets
    if nets:
        signed = lambda r: struct.unpack('<i', struct.pack('<HH', r[0], r[1]))[0]
        qsort(nets, signed, 0, len(nets) - 1)
    ranges = ranges_of(nets)
    beradr = len(idx.body)
    for r in ranges:
        idx.body += struct.pack('<HHHi', *r)
    for r in nets:
        idx.body += struct.pack('<HHHBBi', *r)
    idx.body[0:14] = b'IDX\x1a' + struct.pack('<iHi', beradr, len(ranges), beradr + 10 * len(ranges))
    with open(os.path.join(outdir, 'NODELIST.IDX'), 'wb') as f:
        f.write(idx.body)
    with open(os.path.join(outdir, 'NODEUSER.IDX'), 'wb') as f:
        f.write(user_index(idx.names))


if __name__ == '__main__':
    sys.setrecursionlimit(100000)
    main()
