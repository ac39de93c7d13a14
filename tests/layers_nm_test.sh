#!/usr/bin/env bash
# The layering at link level: every symbol a library dunrik_<folder> leaves
# undefined and another dunrik library defines must come from a library
# its folder links, directly or through others, as the build reads
# cmake/layers.txt. Checked on the built libraries (nm), and on two small
# libraries with a back arrow, which must fail naming the symbol and both
# folders.
set -euo pipefail
root=${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
build=${DUNRIK_BINARY_DIR:-$root/build/test}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {  # check TABLE SRCDIR LIBDIR
  cmake -DTABLE="$1" -DSRCDIR="$2" -P "$root/cmake/layertable.cmake" > "$tmp/reading"
  python3 "$root/tests/layers_check.py" symbols "$tmp/reading" "$3"
}

check "$root/cmake/layers.txt" "$root/src" "$build"

# The checker itself: base calls up into msgbase, past a line for a folder
# that does not exist (it opens nothing).
mkdir -p "$tmp/src/base" "$tmp/src/msgbase" "$tmp/lib"
printf '%s\n' 'base:' 'mid: base' 'msgbase: mid' > "$tmp/layers.txt"
lib() {  # lib FOLDER CODE: libdunrik_FOLDER.a of one object
  echo "$2" > "$tmp/$1.cpp"
  g++ -c -o "$tmp/$1.o" "$tmp/$1.cpp"
  rm -f "$tmp/lib/libdunrik_$1.a"
  ar rcs "$tmp/lib/libdunrik_$1.a" "$tmp/$1.o"
}
lib base 'int low(int x) { return x + 1; }'
lib msgbase 'int low(int); int high(int x) { return low(x) * 2; }'
printf '%s\n' 'base:' 'msgbase: base' > "$tmp/direct.txt"
check "$tmp/direct.txt" "$tmp/src" "$tmp/lib" > /dev/null
if check "$tmp/layers.txt" "$tmp/src" "$tmp/lib" > "$tmp/out"; then
  echo "layers_nm_test: msgbase's use of base across a missing folder went unnoticed" >&2; exit 1
fi
grep -qx 'msgbase uses low(int) from base, which it does not link' "$tmp/out"
lib base 'int high(int); int low(int x) { return high(x) + 1; }'
if check "$tmp/direct.txt" "$tmp/src" "$tmp/lib" > "$tmp/out"; then
  echo "layers_nm_test: base's use of msgbase went unnoticed" >&2; exit 1
fi
grep -qx 'base uses high(int) from msgbase, which it does not link' "$tmp/out"
echo "layers_nm: ok"
