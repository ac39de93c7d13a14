#!/usr/bin/env bash
# The nodelists on a real terminal (tmux, UTF-8, 80x25, English): Fido,
# Nodelists, Configuration opens the list editor; New picks NODELIST.045
# in the download directory and its row appears; OK rebuilds the index
# (its progress box shows). A restart opens the index without building it
# again; Fido, Nodelists, Read diff applies the week's difference file.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram nodelists
# The menu comes back after a dialog: Esc closes it.
# The index build ends (its box closes) within 60 s.
indexed() {
  for i in $(seq 600); do
    pane | grep -qF "Building the nodelist index" || return 0
    sleep 0.1
  done
  fail "the index build did not end"
}
closemenu() {
  for i in 1 2 3; do
    pane | grep -qF "Read diff" || break
    tm send-keys -t demo Escape
    sleep 0.3
  done
  gone "Read diff"
}

firstserverstart
mkdir -p "$home/FILES"
python3 "$DUNRIK_SOURCE_DIR/tests/nodelist/nodediff_gen.py" "$work" 3000 0.05 >/dev/null
cp "$work/NODELIST.045" "$work/NODEDIFF.052" "$home/FILES/"

# Fido, Nodelists, Configuration: the empty list editor.
tm send-keys -t demo F10 f n c
waitfor "Info"
tm send-keys -t demo n
waitfor "Add a nodelist"
tm send-keys -t demo -l "$home/FILES/NODELIST.045"
tm send-keys -t demo Enter
waitfor "NODELIST.###  045"
pane | grep -q "NODEDIFF.###  NODEDIFF.Z##  Diff  nodelist" || fail "the row of the new list"
[ -f "$home/FIDO/NODELIST.045" ] || fail "the list was not copied into the Fido directory"
# OK saves the configuration and builds the index behind a progress box.
# The box may come and go between two looks at the pane, so what the
# program writes to the terminal is recorded too.
tm pipe-pane -t demo -o "cat >> $work/tty.out"
tm send-keys -t demo o
for i in $(seq 600); do [ -f "$home/FIDO/NODEUSER.IDX" ] && break; sleep 0.1; done
indexed
sleep 0.5
tm pipe-pane -t demo
grep -qaF "Building the nodelist index" "$work/tty.out" || fail "no progress box while the index was built"
[ -f "$home/FIDO/NODELIST.IDX" ] && [ -f "$home/FIDO/NODEUSER.IDX" ] || fail "no index files"
grep -q "^Listfile=NODELIST.###" "$home/FIDO/NODELST.CFG" || fail "NODELST.CFG"
grep -q "^Number=45" "$home/FIDO/NODELST.CFG" || fail "the list's number"
closemenu
quitprogram

# A restart keeps the index it finds up to date.
stamp=$(stat -c %Y.%s "$home/FIDO/NODEUSER.IDX")
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "No board has messages"
[ "$(stat -c %Y.%s "$home/FIDO/NODEUSER.IDX")" = "$stamp" ] || fail "the start rebuilt an index that was up to date"

# Fido, Nodelists, Read diff: the difference file of the next week.
tm send-keys -t demo F10 f n r
waitfor "Read a nodelist update"
tm send-keys -t demo -l "$home/FILES/NODEDIFF.052"
tm send-keys -t demo Enter
for i in $(seq 150); do [ -f "$home/FIDO/NODELIST.052" ] && grep -q "^Number=52" "$home/FIDO/NODELST.CFG" && break; sleep 0.1; done
indexed
head -c -1 "$work/NODELIST.052" | cmp - "$home/FIDO/NODELIST.052" || fail "the difference file was not applied"
[ ! -f "$home/FIDO/NODELIST.045" ] || fail "the old issue was kept"
[ -f "$home/FILES/NODEDIFF.052" ] || fail "a manual run deleted the difference file"
grep -q "NODELIST.045 + .*NODEDIFF.052 -> NODELIST.052" "$home/LOG/NODELIST.LOG" || fail "NODELIST.LOG"
closemenu
quitprogram
echo "nodelists: added from the download directory, indexed, kept at a restart, updated by its difference file: all checks passed"
