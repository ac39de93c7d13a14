#!/usr/bin/env bash
# Checks that the line breaker of the working tree emits exactly the lines
# of a reference version: builds bench/linebreak_compare.cpp once against
# the reference's src/dwlib/unicode and once against the working tree's,
# runs both (class and width of every code point, the benchmark paragraphs
# at several widths, every case of the Unicode LineBreakTest.txt at every
# width, random mixed texts and random bytes) and compares the output.
#   bench/linebreak_compare.sh [REF [ROUNDS [SIZE]]]
# REF is a git revision (default: the breaker before its fast paths);
# ROUNDS the number of random texts (default 300000), SIZE that of the
# paragraphs in bytes (default 2 MiB; the benchmark's are 10 MiB). Not
# part of CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
ref=${1:-b41d392}
rounds=${2:-300000}
size=${3:-$((2 << 20))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/ref/dwlib/unicode"
for f in $(git -C "$root" ls-tree --name-only "$ref" src/dwlib/unicode/); do
  git -C "$root" show "$ref:$f" >"$work/ref/dwlib/unicode/$(basename "$f")"
done
cxx=${CXX:-g++}
flags=(-std=c++20 -O2 -g ${DUNRIK_COMPARE_FLAGS:-})
build() {  # build OUT INCLUDEDIR SOURCES...
  local out=$1 inc=$2
  shift 2
  "$cxx" "${flags[@]}" -I"$inc" "$root/bench/linebreak_compare.cpp" "$@" -o "$out"
}
build "$work/ref.bin" "$work/ref" "$work"/ref/dwlib/unicode/*.cpp &
a=$!
build "$work/new.bin" "$root/src" "$root"/src/dwlib/unicode/*.cpp &
b=$!
wait $a
wait $b

python3 "$root/bench/gen_paragraphs.py" "$work/paragraphs.txt" "$size"
lbt=/usr/share/unicode/auxiliary/LineBreakTest.txt
[ -f "$lbt" ] || { echo "no $lbt (unicode-data): its cases are left out" >&2; lbt=/dev/null; }
# Each case as a line "BYTES CHARACTERS" followed by its UTF-8 bytes.
python3 - "$lbt" >"$work/cases.bin" <<'PY'
import sys
out = sys.stdout.buffer
for line in open(sys.argv[1], encoding="utf-8"):
    codes = [int(w, 16) for w in line.split("#")[0].split() if w not in ("\u00d7", "\u00f7")]
    if codes:
        text = "".join(map(chr, codes)).encode("utf-8", "surrogatepass")
        out.write(b"%d %d\n" % (len(text), len(codes)) + text)
PY
lbt="$work/cases.bin"
"$work/ref.bin" "$work/paragraphs.txt" "$lbt" "$rounds" >"$work/ref.out" &
a=$!
"$work/new.bin" "$work/paragraphs.txt" "$lbt" "$rounds" >"$work/new.out" &
b=$!
wait $a
wait $b
if cmp -s "$work/ref.out" "$work/new.out"; then
  echo "same lines ($(wc -c <"$work/ref.out") bytes of output, $rounds random texts)"
else
  echo "DIFFERENT lines:" >&2
  cmp "$work/ref.out" "$work/new.out" >&2 || true
  diff -a <(tr -c '[:print:]\n' '?' <"$work/ref.out") <(tr -c '[:print:]\n' '?' <"$work/new.out") | head -20 >&2 || true
  exit 1
fi
