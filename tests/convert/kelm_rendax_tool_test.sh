#!/usr/bin/env bash
# The real binary as the checker and the marker: buffers that `dunrik Torvik
# -uz` writes from mail, news, batched SMTP and client files pass `dunrik
# Kelm` clean, with and without the strict checks; a damaged copy is
# repaired in place with its backup; `dunrik Rendax` marks the private mails
# of such a buffer once; texts reach a UTF-8 console as UTF-8.
set -euo pipefail
data="$DUNRIK_SOURCE_DIR/tests/data/torvik_uz"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home without a chosen language: the tools speak German.
export DUNRIK_HOME="$work/home"
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }
# The tool's output without the program's build line, which every run
# writes first.
run() {
  rc=0
  "$DUNRIK_BIN" "$@" >out.raw 2>&1 || rc=$?
  grep -Ev '^(Compiled at|Übersetzt um) .* (with|mit) Compiler ' out.raw >out.log || true
}

mkdir orig sp
python3 "$data/mkinput.py" spool orig
cp orig/* sp/
{ echo '#! gunbatch'; gzip -c orig/news.batch; } >sp/newsg
"$DUNRIK_BIN" Torvik -uz 'sp/*' OUT.ZC my.site >uz.log || { cat uz.log; fail "Torvik -uz"; }
mkdir sp2
python3 "$data/mkinput.py" articles 200 sp2/news.batch 30
"$DUNRIK_BIN" Torvik -uz 'sp2/*' NEWS.ZC >uz2.log || { cat uz2.log; fail "Torvik -uz news"; }

for buf in OUT.ZC NEWS.ZC; do
  for sw in -w -h; do
    run Kelm "$sw" "$buf"
    [ "$rc" = 0 ] || { cat out.log; fail "Kelm $sw $buf: exit $rc"; }
    grep -q '^davon fehlerhaft:        0$' out.log || { cat out.log; fail "Kelm $sw $buf: defects"; }
    # Nothing but warnings (-h holds addresses like "karl@gate" against the
    # ZConnect rules; -w silences them).
    if awk 'NR > 3 && /^Nachrichten gesamt:/ { exit } NR > 3' out.log | grep -v '^$\|Warnung: ' | grep -q .; then
      cat out.log; fail "Kelm $sw $buf: reports"
    fi
    [ "$sw" = -h ] || [ "$(sed -n 4p out.log | cut -c1-19)" = "Nachrichten gesamt:" ] || fail "Kelm -w $buf: warnings"
  done
done

# On a terminal the progress shows, rewritten in place, and is cleared.
script -qec "$DUNRIK_BIN Kelm OUT.ZC" /dev/null >tty.log
grep -q $'\r   0%\r' tty.log && grep -q $'%\r      \rNachrichten gesamt:' tty.log || { cat -A tty.log; fail "progress"; }

# A copy cut short: the last message is shortened in place, the old file
# stays as the backup, and the result checks clean.
size=$(stat -c %s OUT.ZC)
head -c $((size - 10)) OUT.ZC >dmg.zc
cp dmg.zc dmg.orig
LC_ALL=C.UTF-8 run kelm -r dmg.zc
[ "$rc" = 1 ] || { cat out.log; fail "repair exit $rc"; }
grep -q 'Nachricht gekürzt$' out.log || { cat out.log; fail "UTF-8 report"; }
cmp -s dmg.BAK dmg.orig || fail "backup"
[ ! -e 'dmg$$$' ] || fail "temporary file left"
run Kelm dmg.zc
[ "$rc" = 0 ] || { cat out.log; fail "repaired copy not clean"; }
LC_ALL=C run kelm dmg.orig
[ "$rc" = 1 ] || fail "check exit $rc"
grep -q $'Nachricht w\x81rde gek\x81rzt$' out.log || { cat out.log; fail "code page 437 report"; }

# The private mails of the buffer are marked once.
cp OUT.ZC before.zc
run Rendax OUT.ZC
[ "$rc" = 0 ] || { cat out.log; fail "Rendax exit $rc"; }
marked=$(sed -n 's/^\([0-9]*\) Nachrichten wurden konvertiert\.$/\1/p' out.log)
[ "$marked" -gt 0 ] || { cat out.log; fail "nothing marked"; }
[ "$(grep -c '^X-DW-ARC:' OUT.ZC)" = "$marked" ] || fail "marker lines"
cmp -s OUT.BAK before.zc || fail "Rendax backup"
run Rendax OUT.ZC
grep -q '^0 Nachrichten wurden konvertiert\.$' out.log || { cat out.log; fail "second run marked"; }
run Kelm OUT.ZC
[ "$rc" = 0 ] || { cat out.log; fail "marked buffer not clean"; }

# The help pages and their exit codes.
run Kelm
[ "$rc" = 2 ] && grep -q '^Syntax:    dunrik Kelm' out.log || fail "Kelm help"
run Rendax
[ "$rc" = 1 ] && grep -q 'dunrik Rendax <Puffer> \[Username\]' out.log || fail "Rendax help"
run Rendax fehlt.pp
[ "$rc" = 1 ] && grep -q '^Puffer nicht vorhanden!' out.log || fail "Rendax without buffer"
echo OK
