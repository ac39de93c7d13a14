#!/usr/bin/env bash
# `dunrik Torvik -uz` over a spool as a UUCP peer leaves it: an rmail job, an
# rnews batch compressed by the real gzip, compress and bzip2, dot-stuffed
# batched SMTP and a client ".mail" file; the buffer is checked against
# Python's email package. Then a ZConnect buffer goes out by -zu and comes
# back by -uz.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$DUNRIK_SOURCE_DIR/tests/data/torvik_uz"
check="$here/torvik_uz_check.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

mkdir orig sp
python3 "$data/mkinput.py" spool orig
cp orig/D-C00030 orig/X-0001 orig/bsmtp1 orig/client.mail sp/
# The same batch three ways, each behind its unbatch line.
{ echo '#! gunbatch'; gzip -c orig/news.batch; } >sp/newsg
{ echo '#! cunbatch'; compress -c orig/news.batch; } >sp/newsc
{ echo '#! bunbatch'; bzip2 -c orig/news.batch; } >sp/newsb
# A job asking for another command, and one naming a data file outside.
printf 'U uucp gate\nF D.gateC0009\nC uux /bin/sh -c evil\n' >sp/X-0002
echo "data of the job" >sp/D-C00090
printf 'U uucp gate\nF ../../etc/passwd\nC rmail point\n' >sp/X-0003
# Our own backups and outgoing files are never read.
echo "#! rnews 5" >sp/OLD.BAK
echo "#! rnews 5" >sp/D-0001.OUT

"$DUNRIK_BIN" Torvik -uz 'sp/*' out.zc my.site >run.log || { cat run.log; fail "run"; }
grep -q '^Mails:     5$' run.log || { cat run.log; fail "mail count"; }
grep -q '^News :    60$' run.log || { cat run.log; fail "news count"; }
python3 "$check" inputs orig out.zc 3
[ ! -e OUT.ZC ] || fail "the buffer name was upper-cased"
[ -f BAD/X-0002 ] && [ -f BAD/D-C00090 ] || fail "forbidden command not set aside"
[ -f BAD/X-0003 ] || fail "unsafe data file name not set aside"
[ -f sp/OLD.BAK ] && [ -f sp/D-0001.OUT ] || fail "backups touched"
grep -q 'unzul' run.log || fail "unsafe name not reported"

# A compressed batch whose decompressor fails is kept and reported.
mkdir bin sp2
printf '#!/bin/sh\nexit 1\n' >bin/gzip
chmod +x bin/gzip
{ echo '#! gunbatch'; gzip -c orig/news.batch; } >sp2/newsg
PATH="$work/bin:$PATH" "$DUNRIK_BIN" Torvik -uz 'sp2/*' out2.zc >run2.log || { cat run2.log; fail "run2"; }
grep -q '^News :     0$' run2.log || { cat run2.log; fail "news of a failed batch"; }
[ -s BAD/newsg ] || fail "failed batch not kept"
[ "$(gzip -dc <BAD/newsg 2>/dev/null | head -c 9 || true)" = "#! rnews " ] ||
  [ "$(tail -c +13 BAD/newsg | gzip -dc | head -c 9)" = "#! rnews " ] || fail "failed batch damaged"

# Round trip: ZConnect -> RFC (UUCP spool) -> ZConnect.
mkdir zu back
python3 "$data/mkzc.py" rt.zc
"$DUNRIK_BIN" Torvik -zu -1522 rt.zc zu mypoint uucpserver >zu.log || { cat zu.log; fail "-zu"; }
python3 "$check" stage zu back
"$DUNRIK_BIN" Torvik -uz 'back/*' rt_back.zc >uz.log || { cat uz.log; fail "-uz back"; }
python3 "$check" roundtrip rt.zc rt_back.zc
echo OK
