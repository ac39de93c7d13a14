#!/usr/bin/env python3
"""Writes a nodelist and a pointlist (boss lines) of the given sizes, CR LF
line ends, fixed seed: gen_nodelist.py DIR NODES NETS POINTS
DIR/nodelist.001 holds NODES nodes in NETS nets of zone 2 (Region lines
every tenth net, Host lines otherwise); DIR/points.001 holds POINTS points
under boss lines of those nodes."""
import random
import sys

out, nodes, nets, points = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(20261215)
first = ['Anna', 'Bert', 'Carl', 'Dora', 'Emil', 'Frida', 'Gerd', 'Hanna', 'Ilse', 'Jan', 'Karl', 'Lena']
last = ['Berg', 'Cook', 'Doe', 'Fischer', 'Graf', 'Hahn', 'Klein', 'Lang', 'Meier', 'Neumann', 'Otto', 'Roth']
towns = ['Hamburg', 'Bremen', 'Kiel', 'Berlin', 'Koeln', 'Bonn', 'Mainz', 'Ulm']
kws = ['', '', '', '', 'Hub', 'Pvt', 'Hold', 'Down']


def sysop():
    return f'{rng.choice(first)}_{rng.choice(last)}'


def line(kw, nr, i):
    return (f'{kw},{nr},System_{i},{rng.choice(towns)},{sysop()},49-{rng.randint(10, 99)}-{rng.randint(1000, 99999)},'
            f'33600,CM,XA,V34,IBN,U,ENC\r\n')


bosses = []
with open(f'{out}/nodelist.001', 'w', newline='') as f:
    f.write(';A generated nodelist\r\nZone,2,Zone_2,Europe,Zed_Zone,0,0\r\n')
    i = 0
    for k in range(nets):
        net = 100 + k
        f.write(line('Region' if k % 10 == 0 else 'Host', net, i))
        here = nodes // nets + (1 if k < nodes % nets else 0)
        for n in range(1, here + 1):
            f.write(line(rng.choice(kws), n, i))
            bosses.append((net, n))
            i += 1
    f.write('\x1a')

with open(f'{out}/points.001', 'w', newline='') as f:
    f.write(';A generated pointlist\r\n')
    made = 0
    while made < points:
        net, node = rng.choice(bosses)
        bosses.remove((net, node))
        f.write(f'Boss,2:{net}/{node}\r\n')
        for p in range(1, rng.randint(1, 30) + 1):
            if made == points:
                break
            f.write(line(rng.choice(['', 'Point', 'Pvt']), p, made))
            made += 1
