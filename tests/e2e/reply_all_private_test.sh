#!/usr/bin/env bash
# Reply to all on a private mail, on a real terminal (tmux, UTF-8, 80x25),
# in English and in German: the mail went to the user and to bob and carl,
# with copies to dora and emil. "p" opens the list of recipients: everyone
# but the user. "Reply to all" answers maja with every other candidate as
# further recipient and never the user's own address; the answer is in the
# outgoing buffer. A second answer with carl and emil marked and "Reply to
# the marked addresses" goes to these two only. No error box, nothing
# written over the screen.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram replyallpm

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("user@example.org", "maja@example.org", "Hello", "20261205110000", "h1@example.org", "Hi.\r\n")
msg("user@example.org", "maja@example.org", "Party", "20261205120000", "p1@example.org", "Who brings what?\r\n",
    ["EMP: bob@example.net", "EMP: carl@example.net", "KOP: dora@example.net", "KOP: emil@example.net"])
write()
PY

# recipients N: the recipients (EMP and KOP, lower case) of the N-th entry
# of the outgoing buffer, one a line, sorted.
recipients() {
  python3 - "$(outbuffer)" "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
n = int(sys.argv[2])
pos, entries = 0, []
while pos < len(data):
    head, rest = data[pos:].split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    size = next(int(l[4:]) for l in lines if l.upper().startswith("LEN:"))
    entries.append(lines)
    pos += len(head) + 4 + size
print("\n".join(sorted(l[5:].strip().lower() for l in entries[n - 1] if l[:4].upper() in ("EMP:", "KOP:"))))
PY
}

# answer TEXT: the subject box, the editor with TEXT, the send dialog.
answer() {
  waitfor "Re: Party"
  tm send-keys -t demo Enter
  waitfor "Re: Party"
  sleep 0.3
  tm send-keys -t demo -l "$1"
  savesend
  waitfor "Party"
}

# ontoparty: the cursor onto "Party" in the message list.
ontoparty() {
  tm send-keys -t demo Home
  sleep 0.3
  local r
  r=$(pane | grep -nF "Party" | grep -vF "Re: Party" | head -1 | cut -d: -f1)
  local h
  h=$(pane | grep -nF "Hello" | head -1 | cut -d: -f1)
  [ "$r" -gt "$h" ] && tm send-keys -t demo Down
  sleep 0.2
}

run() {
  local lang=$1
  if [ "$lang" = d ]; then
    w_notice="Testversion"; w_save="Speichern?"; w_senddialog="Abbruch"; w_all="Antwort an alle"
    w_marked="Antwort an die markierten"; w_unknown="unbekannten Empf"; w_yes=j
  else
    w_notice="test version"; w_save="Save it?"; w_senddialog="Abort"; w_all="Reply to all"
    w_marked="Reply to the marked"; w_unknown="unknown recipient"; w_yes=y
  fi
  firststart "$work/FIX.ZER" "/user/" "$lang" "$w_notice" "$work/home-$lang"
  ontoboard "/user/"
  tm send-keys -t demo Enter
  waitfor "Party"
  ontoparty

  # The pick list: every candidate, not the own address.
  tm send-keys -t demo p
  waitfor "$w_all"
  waitfor "emil@example.net"
  local list
  list=$(pane)
  for a in maja@example.org bob@example.net carl@example.net dora@example.net emil@example.net; do
    grep -qF "$a" <<<"$list" || fail "the list lacks $a"
  done
  grep -qF "user@example.org" <<<"$list" && fail "the list offers the own address"

  # Reply to all; the unknown recipients become users.
  tm send-keys -t demo Enter
  waitfor "$w_unknown"
  tm send-keys -t demo "$w_yes"
  answer "All of you."
  pane | grep -qF "DB Error" && fail "a database error"
  [ -n "$(outbuffer)" ] || fail "no outgoing buffer"
  [ "$(recipients 1)" = "$(printf '%s\n' bob@example.net carl@example.net dora@example.net emil@example.net maja@example.org)" ] ||
    fail "reply to all went to: $(recipients 1)"

  # Carl and emil marked, the answer to the marked addresses.
  ontoparty
  tm send-keys -t demo p
  waitfor "$w_marked"
  waitfor "emil@example.net"
  local row
  for a in carl@example.net emil@example.net; do
    tm send-keys -t demo Home
    row=$(pane | grep -nF "$w_all" | head -1 | cut -d: -f1)
    local target
    target=$(pane | grep -nF "$a" | head -1 | cut -d: -f1)
    for _ in $(seq $((target - row))); do tm send-keys -t demo Down; done
    tm send-keys -t demo Space
    sleep 0.3
  done
  tm send-keys -t demo Home Down
  tm send-keys -t demo Enter
  answer "Just you two."
  pane | grep -qF "DB Error" && fail "a database error"
  [ "$(recipients 2)" = "$(printf '%s\n' carl@example.net emil@example.net)" ] ||
    fail "the marked answer went to: $(recipients 2)"
  tm send-keys -t demo Escape
  sleep 0.3
  quitprogram
}

run e
run d
echo "reply to all on a private mail: all checks passed"
