#!/usr/bin/env bash
# A bundle the unpacker cannot unpack without asking (tmux, 80x25,
# English): binkd on loopback sends the point an ARCmail bundle made with
# "zip -P", and the server's unpacker is "unzip -o -q $DOWNFILE", which
# asks for the password on the terminal. Programs of a call have none:
# the call ends without a key pressed and no question on the screen, the
# bundle lies in BAD, and the report and ERRORS.LOG give the reason
# (unzip's exit code and its own last words).
set -euo pipefail

[ -x /usr/sbin/binkd ] || { echo "binkd not installed: skipped"; exit 0; }
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
binkdfidopoint pwbundle

mkdir -p "$work/arc"
printf 'not a real packet\n' > "$work/arc/0A0B0C0D.PKT"
(cd "$work/arc" && zip -q -P secret "$node/obox/0000FFF1.MO0" 0A0B0C0D.PKT)

called() { grep -q "NETCALL " "$home/TIMING.DAT" 2>/dev/null; }
netcallsingle
for i in $(seq 300); do
  called && break
  pane | grep -qi "password" && fail "the call waits for the unpacker's question"
  sleep 0.1
done
called || fail "the call did not end"
waitfor "F1-H"
pane | grep -qi "password" && fail "the unpacker's question reached the screen"

ls "$home/BAD" 2>/dev/null | grep -qi '^0000FFF1\.' || { ls -lR "$home" | head -40; fail "the bundle is not in BAD"; }
grep -a "could not be unpacked" "$home/LOG/ERRORS.LOG" | grep -q "0000FFF1.MO0.*exit code [1-9]" ||
  fail "ERRORS.LOG does not give the reason"
grep -a "could not be unpacked" "$home/LOG/ERRORS.LOG" | grep -qi "password" || fail "ERRORS.LOG lacks unzip's own words"
# The report: the netcall report in the message store names the bundle.
for i in $(seq 50); do
  find "$home" -maxdepth 1 -iname 'mpuffer.*' -exec cat {} + | grep -aq "0000FFF1.MO0 could not be unpacked" && break
  sleep 0.1
done
find "$home" -maxdepth 1 -iname 'mpuffer.*' -exec cat {} + | grep -aq "0000FFF1.MO0 could not be unpacked" ||
  fail "the netcall report does not give the reason"

quitprogram
echo "a password-protected bundle of a Fido call: all checks passed"
