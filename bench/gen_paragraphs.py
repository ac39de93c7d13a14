#!/usr/bin/env python3
# Writes the paragraph text the line breaker is timed and checked on: 10 MB
# (or SIZE bytes) of German paragraphs of 20 to 200 words, UTF-8.
#   bench/gen_paragraphs.py OUT [SIZE]
import random, sys
out = sys.argv[1]
size = int(sys.argv[2]) if len(sys.argv) > 2 else 10 << 20
words = "Grüße aus München über die Straße, wo Ärger und Öl (nicht) fließen – sagt man; 1,5 km weit".split()
r = random.Random(2)
paras = []
while sum(map(len, paras)) < size:
    paras.append(" ".join(r.choice(words) for _ in range(r.randint(20, 200))) + "\n\n")
open(out, "wb").write("".join(paras).encode("utf-8")[:size].decode("utf-8", "ignore").encode("utf-8"))
