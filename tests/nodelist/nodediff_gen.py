#!/usr/bin/env python3
"""Writes two issues of a nodelist and the difference file between them, in
the list formats' rules (CR LF lines, a header line with the day number and
the CRC-16 of the lines after it, ^Z at the end):
    nodediff_gen.py DIR NODES CHANGE [SEED]
DIR/NODELIST.045 holds about NODES node lines in nets of zones 1 to 3,
DIR/NODELIST.052 is that list with about CHANGE (a fraction) of its lines
deleted, changed or added, and DIR/NODEDIFF.052 turns the first into the
second (A, C and D commands)."""
import difflib
import random
import sys

out, nodes, change = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 4552)
first = ['Anna', 'Bert', 'Carl', 'Dora', 'Emil', 'Frida', 'Gerd', 'Hanna']
last = ['Berg', 'Cook', 'Fischer', 'Graf', 'Hahn', 'Klein', 'Meier', 'Roth']
towns = ['Hamburg', 'Bremen', 'Kiel', 'Berlin', 'Ulm', 'Toronto', 'Boston']
kws = ['', '', '', '', 'Hub', 'Pvt', 'Hold', 'Down']


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xffff
    return crc


def node(kw, nr, zone):
    phone = f'{zone * 10 + 9}-{rng.randint(10, 99)}-{rng.randint(1000, 99999)}'
    if kw == 'Pvt':
        phone = '-Unpublished-'
    return (f'{kw},{nr},System_{rng.randint(1, 99999)},{rng.choice(towns)},'
            f'{rng.choice(first)}_{rng.choice(last)},{phone},{rng.choice([300, 9600, 33600])},CM,XA')


def body():
    lines = [';S A generated nodelist', ';S']
    per_zone = (nodes + 2) // 3
    for zone in (1, 2, 3):
        lines.append(f'Zone,{zone},Zone_{zone},Somewhere,Zed_{zone},{zone}-0,300,CM')
        count = 0
        for region in range(1, 100):
            if count >= per_zone:
                break
            lines.append(f'Region,{zone * 100 + region},Region_{region},Here,Reg_Coord,{zone}-1,300,CM')
            for h in range(1, 10):
                if count >= per_zone:
                    break
                net = region * 100 + h
                lines.append(f'Host,{net},Net_{net},There,Host_{net},{zone}-2,9600,CM')
                for n in range(1, min(40, per_zone - count) + 1):
                    lines.append(node(rng.choice(kws), n, zone))
                    count += 1
    return lines


def issue(day, lines):
    data = ''.join(l + '\r\n' for l in lines).encode('cp437')
    head = f';A Friday, 14 February 2026 -- Day number {day:03d} : {crc16(data):05d}'
    return head, head.encode('cp437') + b'\r\n' + data + b'\x1a'


old = body()
new = []
for l in old:
    r = rng.random()
    isnode = not l.startswith((';', 'Zone', 'Region', 'Host'))
    if isnode and r < change / 3:
        continue
    if isnode and r < 2 * change / 3:
        l = node('', l.split(',')[1], 2)
    new.append(l)
    if isnode and rng.random() < change / 3:
        new.append(node('Pvt', rng.randint(1000, 1999), 1))
oldhead, olddata = issue(45, old)
newhead, newdata = issue(52, new)
open(f'{out}/NODELIST.045', 'wb').write(olddata)
open(f'{out}/NODELIST.052', 'wb').write(newdata)
a, b = [oldhead] + old, [newhead] + new
cmds = []
for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
    if tag == 'equal':
        cmds.append(f'C{i2 - i1}')
        continue
    if i2 > i1:
        cmds.append(f'D{i2 - i1}')
    if j2 > j1:
        cmds.append(f'A{j2 - j1}')
        cmds.extend(b[j1:j2])
diff = ''.join(l + '\r\n' for l in [oldhead] + cmds).encode('cp437')
open(f'{out}/NODEDIFF.052', 'wb').write(diff)
