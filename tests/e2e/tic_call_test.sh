#!/usr/bin/env bash
# TIC files of a Fido call (tmux, 80x25, English) against binkd on
# loopback, with the archive unpacker "unzip $ARCHIV $DATEI" that the
# settings offer (unzip asks before it replaces a file): binkd sends two
# TIC archives that both carry a DATA.ZIP, and a TIC XT.TIC with its file
# while an XT.TIC of an earlier call still waits for its own. The call
# ends without a key pressed (no unzip question on the screen); both
# DATA.ZIP are kept, each announcement names its own; the second XT.TIC
# (stored as XT.TIC.1) is announced; the waiting one stays for its file.
set -euo pipefail

[ -x /usr/sbin/binkd ] || { echo "binkd not installed: skipped"; exit 0; }
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
binkdfidopoint ticcall
pw=$(grep -i '^FilescanPW=' "$bfg" | cut -d= -f2 | tr -d '\r' || true)
sed -i '/^UnZIP=/d' "$home/DUNRIK.CFG"
printf 'UnZIP=unzip $ARCHIV $DATEI\r\n' >> "$home/DUNRIK.CFG"
dl="$home/FILES"
mkdir -p "$dl"

tic() { printf 'Area TESTAREA\r\nFile %s\r\nDesc %s\r\nOrigin 2:5020/999\r\nPw %s\r\n' "$1" "$2" "$pw"; }
# Two TIC archives, each with a DATA.ZIP of its own.
for n in 1 2; do
  mkdir -p "$work/arc$n"
  tic DATA.ZIP "Data number $n" > "$work/arc$n/T$n.TIC"
  printf 'content %s\n' "$n" > "$work/arc$n/DATA.ZIP"
  (cd "$work/arc$n" && zip -q "$node/obox/0000FFF$n.ZIP" "T$n.TIC" DATA.ZIP)
done
# A TIC of an earlier call waits for WAIT.ZIP; this call brings another
# XT.TIC with its file.
tic WAIT.ZIP "Waited for" > "$dl/XT.TIC"
tic NOW.ZIP "Came at once" > "$node/obox/XT.TIC"
printf 'now\n' > "$node/obox/NOW.ZIP"

called() { grep -q "NETCALL " "$home/TIMING.DAT" 2>/dev/null; }
netcallsingle
for i in $(seq 300); do
  called && break
  pane | grep -qi "replace" && fail "the call waits for an answer to the unpacker"
  sleep 0.1
done
called || fail "the call did not end"
waitfor "F1-H"
pane | grep -qi "replace" && fail "the unpacker asked"

# announced FILE DESC: an announcement of FILE (a path) with DESC is in the
# message store, and FILE holds what DESC says.
stores() { find "$home" -maxdepth 1 -iname 'mpuffer.*' -exec cat {} + | tr -d '\r'; }
announced() {
  stores | python3 -c '
import sys
want_file, want_desc = sys.argv[1], sys.argv[2]
heads = [b.split("\n") for b in sys.stdin.read().split("\n\n")]
for h in heads:
    bet = [l[5:] for l in h if l.startswith("BET: ")]
    summ = [l.split(": ", 1)[1] for l in h if l.lower().startswith("zusammenfassung: ")]
    if bet and summ and bet[0].endswith(want_file) and summ[0] == want_desc:
        sys.exit(0)
sys.exit(1)' "$1" "$2"
}
for n in 1 2; do
  stored=""
  for f in "$dl/TICK/DATA.ZIP" "$dl/TICK/DATA.ZIP.1"; do
    [ "$(cat "$f" 2>/dev/null)" = "content $n" ] && stored=$f
  done
  [ -n "$stored" ] || { ls -l "$dl/TICK" || true; fail "DATA.ZIP of archive $n is not kept"; }
  announced "/TICK/$(basename "$stored")" "Data number $n" || { stores | grep -a 'BET:' || true; fail "archive $n: no announcement of its own file"; }
done
announced "/NOW.ZIP" "Came at once" || fail "the second XT.TIC was not announced"
[ -e "$dl/XT.TIC.1" ] && fail "the second XT.TIC was left"
[ -e "$dl/XT.TIC" ] || fail "the waiting XT.TIC went"
ontoboard "/FIDO/FILES/TESTAREA"

quitprogram
echo "TIC files of a Fido call against binkd: all checks passed"
