#!/usr/bin/env bash
# A tariff file with a line the program cannot read, on a real terminal
# (tmux, UTF-8, 80x25, English): Config, Charges, Tariffs saves the
# default tables once; then the "[" of the weekend table's header is taken
# out of tarife.dat. Opened again, the editor names the lines it could not
# read (the header and its four windows); saving keeps the old file whole
# as tarife.BAK.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram tariffunread

firstserverstart

tm send-keys -t demo F10 c c t
waitfor "Table 1"
tm send-keys -t demo s
sleep 0.3
tm send-keys -t demo o
gone "Table 1"
tariffs=$(find "$home" -maxdepth 1 -iname tarife.dat)
[ -n "$tariffs" ] || fail "tarife.dat was not written"
grep -qaF "[Sa,So]" "$tariffs" || fail "no weekend table in tarife.dat"
sed -i 's/^\[Sa,So\]/Sa,So]/' "$tariffs"
cp "$tariffs" "$work/broken"
# The header is line 15, its windows 16 to 19.
[ "$(sed -n 15p "$tariffs" | tr -d '\r')" = "Sa,So]" ] || fail "the header is not line 15"

tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo F10 c c t
waitfor "15, 16, 17, 18, 19"
tm send-keys -t demo Enter
waitfor "Table 1"
tm send-keys -t demo s
sleep 0.3
tm send-keys -t demo o
gone "Table 1"
bak=$(find "$home" -maxdepth 1 -iname tarife.bak)
[ -n "$bak" ] || fail "no tarife.BAK: $(ls "$home")"
cmp -s "$bak" "$work/broken" || fail "tarife.BAK is not the old file"
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "tariff unreadable: the lines are named, the old file is kept as tarife.BAK: all checks passed"
