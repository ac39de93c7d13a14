#!/usr/bin/env bash
# `dunrik Torvik -zu` on a hand-written ZConnect buffer (news, a file-server
# request, mail, a binary mail): the spool files are taken apart by the real
# gzip, bzip2 and compress and parsed by Python's email package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
buffer="$DUNRIK_SOURCE_DIR/tests/data/torvik_zu/buffer.zc"
check="$here/torvik_zu_check.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home without a chosen language: the tools speak German.
export DUNRIK_HOME="$work/home"
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

# Usage text and exit code 1 without arguments and with bad ones.
set +e
out=$("$DUNRIK_BIN" Torvik); rc=$?
set -e
[ $rc -eq 1 ] || fail "usage exit code $rc"
grep -q '^dunrik Torvik -zu \[Schalter\] <Quelldatei> <Spoolverz.> <fromSite> <toSite> \[Nummer\]$' <<<"$out" || fail "usage text"
if "$DUNRIK_BIN" torvik -zu a b c >/dev/null; then fail "too few arguments accepted"; fi
# A missing buffer is a failure, not a success.
mkdir spool0
if "$DUNRIK_BIN" Torvik -zu missing.zc spool0 mypoint uucpserver >/dev/null; then fail "missing buffer"; fi

run() {  # run DIR SWITCHES...
  local dir=$1; shift
  mkdir -p "$dir"
  "$DUNRIK_BIN" Torvik -zu -1522 "$@" "$buffer" "$dir" mypoint uucpserver 4C >"$dir.log" ||
    { cat "$dir.log"; fail "run $dir"; }
}

run plain
python3 "$check" plain plain

run packed -gnews -bsmtp -s
python3 "$check" packed packed

# compress(1) for news, gzip for SMTP.
run cz -cnews -gsmtp
head -c 12 cz/D-004D.OUT | grep -q '^#! cunbatch$' || fail "cunbatch line"
tail -c +13 cz/D-004D.OUT | compress -dc | head -c 9 | grep -q '^#! rnews ' || fail "compress -dc"
gzip -dc <cz/D-004F.OUT | head -n 1 | grep -q '^HELO box.zer' || fail "gzip'ed SMTP"
grep -q 'C rgsmtp' cz/X-0050.OUT || fail "rgsmtp"

# A spool directory whose name holds a quote, ";" and "$(...)": the name
# reaches the compressor as a name and runs nothing else.
evil="sp'o;ol\$(touch PWNED)\`touch PWNED2\`"
run "$evil" -gnews
[ ! -e PWNED ] && [ ! -e PWNED2 ] && [ ! -e "$evil/PWNED" ] || fail "a file name ran a command"
head -c 12 "$evil/D-004D.OUT" | grep -q '^#! gunbatch$' || fail "quoted name not compressed"

# A compressor that fails leaves the batch uncompressed, queued as such,
# and says so.
mkdir bin
printf '#!/bin/sh\nexit 1\n' >bin/gzip
chmod +x bin/gzip
PATH="$work/bin:$PATH" run broken -gnews -gsmtp
head -c 9 broken/D-004D.OUT | grep -q '^#! rnews ' || fail "news batch must stay uncompressed"
head -c 5 broken/D-004F.OUT | grep -q '^HELO' || fail "SMTP batch must stay uncompressed"
grep -q 'C rsmtp' broken/X-0050.OUT || fail "uncompressed SMTP batch needs rsmtp"
grep -q 'fehlgeschlagen' broken.log || fail "the failure is not reported"
echo OK
