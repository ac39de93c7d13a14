#!/usr/bin/env bash
# The resource compiler: its errors, the format's limits, and its code page
# 437 table against Python's codec.
set -euo pipefail
rc="$DUNRIK_BINARY_DIR/tools/rescomp/rescomp"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf 'one\ntwo\nThree\n' > header
fails=0

# expect_error NAME PATTERN FILE...: compiling fails, no output is left,
# and the error output matches PATTERN.
expect_error() {
  local name=$1 pattern=$2; shift 2
  rm -f out.res
  if "$rc" --header header -o out.res "$@" 2> err; then
    echo "FAIL $name: compiled"; fails=$((fails + 1)); return
  fi
  if [ -e out.res ] || ! grep -qE -- "$pattern" err; then
    echo "FAIL $name:"; cat err; fails=$((fails + 1))
  fi
}

# blocks FILE: the block count of a compiled file.
blocks() { python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); print(d[128] | d[129] << 8)' "$1"; }

printf '1 a\n2 b\n' > a.txt
printf '# c\n\n3 c\n2 again\n' > b.txt
expect_error duplicate 'text 2 defined twice: a.txt:2 and b.txt:4' a.txt b.txt
printf '7.1 x\n7.1 y\n' > c.txt
expect_error duplicate-line 'line 7.1 defined twice: c.txt:1 and c.txt:2' c.txt
printf '7.1 x\n7 y\n' > c.txt
expect_error text-and-page 'c.txt:2: number 7 is both a text and a split page' c.txt
printf '8 Preis: 5 \xe2\x82\xac\n' > c.txt
expect_error not-cp437 "c.txt:1: character U\\+20AC '€' is not in code page 437" c.txt
printf '8 \xc3\x28\n' > c.txt
expect_error bad-utf8 'c.txt:1: invalid UTF-8' c.txt
printf '8 %0256d\n' 0 > c.txt
expect_error too-long 'c.txt:1: 256 bytes of text' c.txt
printf 'x text\n' > c.txt
expect_error no-number 'c.txt:1: a line must start with a text number' c.txt
printf '40000 text\n' > c.txt
expect_error big-number 'c.txt:1: a line must start with a text number' c.txt
printf '9\ttext\n' > c.txt
expect_error no-blank 'c.txt:1: expected a blank' c.txt
printf 'one\ntwo\n' > header2
"$rc" --header header2 -o out.res a.txt 2> err && { echo "FAIL header lines"; fails=$((fails + 1)); }
grep -q 'a header has three lines' err || { echo "FAIL header message"; cat err; fails=$((fails + 1)); }

# Limits: 4096 numbers a block, 65301 text bytes a block, 4 blocks.
python3 -c 'for n in range(1, 4097): print(n, "t")' > n4096.txt
"$rc" --header header -o out.res n4096.txt && [ "$(blocks out.res)" = 1 ] ||
  { echo "FAIL 4096 numbers in one block"; fails=$((fails + 1)); }
python3 -c 'for n in range(1, 4098): print(n, "t")' > n4097.txt
"$rc" --header header -o out.res n4097.txt && [ "$(blocks out.res)" = 2 ] ||
  { echo "FAIL 4097 numbers in two blocks"; fails=$((fails + 1)); }
# 256 texts of 255 bytes and one of 21: exactly 65301 bytes.
python3 -c '
for n in range(1, 257): print(n, "x" * 255)
print(257, "y" * 21)' > full.txt
"$rc" --header header -o out.res full.txt && [ "$(blocks out.res)" = 1 ] ||
  { echo "FAIL 65301 bytes in one block"; fails=$((fails + 1)); }
echo "258 z" >> full.txt
"$rc" --header header -o out.res full.txt && [ "$(blocks out.res)" = 2 ] ||
  { echo "FAIL 65302 bytes in two blocks"; fails=$((fails + 1)); }
python3 -c 'for n in range(1, 4 * 4096 + 2): print(n, "t")' > many.txt
expect_error five-blocks 'the texts need 5 blocks, more than the 4' many.txt
python3 -c 'for l in range(1, 300): print("5.%d" % l, "x" * 255)' > page.txt
expect_error big-page 'page 5 takes [0-9]+ bytes, more than the 65301 of a block' page.txt

# Every character of code page 437's upper half, and the control glyphs,
# compile to the bytes Python's codec and the screen glyph table give.
python3 - > cp.txt <<'PY'
glyphs = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
for b in range(0x80, 0x100):
    print(b, bytes([b]).decode("cp437"))
for i, g in enumerate(glyphs):
    print(1 + i, g)
print(127, "⌂")
PY
"$rc" --list cp.txt > list
python3 - list <<'PY' || fails=$((fails + 1))
import sys
bad = 0
for line in open(sys.argv[1]):
    nr, _, hexbytes = line.rstrip("\n").split("\t")
    if bytes.fromhex(hexbytes) != bytes([int(nr)]):
        print("FAIL code page 437 byte", nr, hexbytes)
        bad += 1
sys.exit(1 if bad else 0)
PY

# Texts keep their leading and trailing blanks; CR LF line ends are taken.
printf '1  two blanks \r\n2\n3 \n' > blanks.txt
"$rc" --list blanks.txt > list
printf '1\t\t2074776f20626c616e6b7320\n2\t\t\n3\t\t\n' | cmp -s - list ||
  { echo "FAIL blanks:"; cat list; fails=$((fails + 1)); }

[ "$fails" = 0 ] && echo "rescomp: all checks passed"
exit "$fails"
