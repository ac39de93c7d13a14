#!/usr/bin/env python3
"""An independent model of the private-mail DES coder, written with bit
arrays as the coded format defines it: bit j of byte m is position
8(m-1)+j+1 counting j from the least significant bit, and S-box k is read
at row 2*b6+b1, column 8*b5+4*b4+2*b3+b2, its value placed least
significant bit first. The textbook setting (most significant bit first,
row 2*b1+b6) is checked against the FIPS 46 examples first.

  des_oracle.py IN OUT
IN holds lines "password-hex block-hex decode(0/1)"; OUT gets the coded
8-byte block (hex) of each line, with the mail variant.
"""
import sys

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
PI = [40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
      38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
      36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
      34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27,
       19, 11, 3, 60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
L = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
S = [
    [[14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7], [0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8],
     [4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0], [15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13]],
    [[15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10], [3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5],
     [0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15], [13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9]],
    [[10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8], [13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1],
     [13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7], [1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12]],
    [[7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15], [13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9],
     [10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4], [3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14]],
    [[2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9], [14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6],
     [4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14], [11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3]],
    [[12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11], [10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8],
     [9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6], [4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13]],
    [[4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1], [13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6],
     [1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2], [6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12]],
    [[13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7], [1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2],
     [7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8], [2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11]],
]


def make_stream(data, lsb):
    """Bit array, index 0 standing for position 1."""
    bits = []
    for byte in data:
        for j in range(8):
            bits.append((byte >> (j if lsb else 7 - j)) & 1)
    return bits


def make_comp(bits, lsb):
    out = bytearray(len(bits) // 8)
    for i, b in enumerate(bits):
        j = i % 8
        out[i // 8] |= b << (j if lsb else 7 - j)
    return bytes(out)


def permutate(bits, table):
    return [bits[t - 1] for t in table]


def xs(a, b):
    return [x ^ y for x, y in zip(a, b)]


def create_keys(key, lsb):
    cd = permutate(make_stream(key, lsb), PC1)
    c, d = cd[:28], cd[28:]
    keys = []
    for n in L:
        for _ in range(n):
            c = c[1:] + c[:1]
            d = d[1:] + d[:1]
        keys.append(permutate(c + d, PC2))
    return keys


def f(r, k, mail):
    x = xs(permutate(r, E), k)
    out = []
    for g in range(8):
        b1, b2, b3, b4, b5, b6 = x[6 * g:6 * g + 6]
        if mail:
            row, col = 2 * b6 + b1, 8 * b5 + 4 * b4 + 2 * b3 + b2
        else:
            row, col = 2 * b1 + b6, 8 * b2 + 4 * b3 + 2 * b4 + b5
        v = S[g][row][col]
        if mail:
            out += [(v >> j) & 1 for j in range(4)]
        else:
            out += [(v >> (3 - j)) & 1 for j in range(4)]
    return permutate(out, P)


def code_block(block, keys, decode, lsb, mail):
    bits = permutate(make_stream(block, lsb), IP)
    left, right = bits[:32], bits[32:]
    for k in (reversed(keys) if decode else keys):
        left, right = right, xs(left, f(right, k, mail))
    return make_comp(permutate(right + left, PI), lsb)


def fold(password):
    key = bytearray(8)
    for i, c in enumerate(password):
        key[i % 8] ^= c
    return bytes(key)


def check_fips():
    vectors = [("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"),
               ("0E329232EA6D0D73", "8787878787878787", "0000000000000000")]
    for key, plain, coded in vectors:
        keys = create_keys(bytes.fromhex(key), False)
        got = code_block(bytes.fromhex(plain), keys, False, False, False)
        assert got.hex().upper() == coded, (key, got.hex())
        assert code_block(got, keys, True, False, False) == bytes.fromhex(plain)


def main():
    check_fips()
    with open(sys.argv[1]) as fin, open(sys.argv[2], "w") as fout:
        for line in fin:
            pw, block, decode = line.split()
            keys = create_keys(fold(bytes.fromhex(pw)), True)
            fout.write(code_block(bytes.fromhex(block), keys, decode == "1", True, True).hex() + "\n")


if __name__ == "__main__":
    main()
