#!/usr/bin/env bash
# Phone zones on a real terminal (tmux, UTF-8, 80x25, English): Config,
# Charges, Zones opens the list editor on the default zones; a new zone
# with two prefixes is saved into gebuehr.dat. Then the fee test of the
# command line (/g1 /g2) finds the new zone of a number and prices a call.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram phonezones

firstserverstart

# Config, Charges, Zones: the default zones.
tm send-keys -t demo F10 c c z
waitfor "Fernzone"
waitfor "City"
# New zone: the name as offered, the prefixes 0621 and 030, Ctrl-Enter.
tm send-keys -t demo n
waitfor "Prefixes, page 1"
tm send-keys -t demo Enter
sleep 0.2
tm send-keys -t demo -l "0621"
tm send-keys -t demo Enter
sleep 0.2
tm send-keys -t demo -l "030"
sleep 0.2
tm send-keys -t demo C-j
gone "Prefixes, page 1"
waitfor "neue Zone"
pane | grep -q "neue Zone  *2 prefixes" || fail "the list does not show the new zone's prefixes"
# Save, then OK.
tm send-keys -t demo s
sleep 0.3
tm send-keys -t demo o
gone "Fernzone"
zones=$(find "$work/home" -maxdepth 1 -iname gebuehr.dat)
[ -n "$zones" ] || fail "gebuehr.dat was not written"
tr -d '\r' < "$zones" | grep -A2 -x "Zone=neue Zone" > "$work/block" || fail "no block of the new zone"
printf 'Zone=neue Zone\n030 0621 \n\n' | cmp -s - "$work/block" || { cat "$work/block"; fail "the zone block differs"; }
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3
quitprogram

# The fee test: the zone of a number, then the cost of a call.
runprogram "$home" "$DUNRIK_BIN" /g1 /g2
waitfor "Nummer im Nodelist-Format:"
tm send-keys -t demo -l "49-30-1234"
tm send-keys -t demo Enter
waitfor "Zone                     : neue Zone"
waitfor "Zone:"
tm send-keys -t demo -l "City"
tm send-keys -t demo Enter
waitfor "Datum:"
tm send-keys -t demo -l "07.01.2025"
tm send-keys -t demo Enter
waitfor "Zeit:"
tm send-keys -t demo -l "10:00:00"
tm send-keys -t demo Enter
waitfor "Sekunden:"
tm send-keys -t demo -l "180"
tm send-keys -t demo Enter
waitfor "SANE="
pane | grep -q "Gebühren:   0.24" || fail "the cost is not shown"
pane | grep -q "EXIT=0" || fail "exit code"
pane | grep -q "SANE=yes" || fail "terminal not restored"
echo "phone zones: a zone made in the list editor is saved, the fee test finds it and prices a call: all checks passed"
