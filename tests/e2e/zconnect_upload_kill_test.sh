#!/usr/bin/env bash
# A ZConnect call killed (SIGKILL) around the box's confirmation of the
# upload (tmux, 80x25, English), against the scripted box on a pty
# (tests/netcall/zc_box.py, lrzsz): while rz's confirmation is held back,
# once it reached the program but the closing exchange is held, and once
# rz ended OK. The next call (a new start) sends the two mails again only
# when the confirmation had not arrived: a confirmed upload is never sent
# twice, an unconfirmed one never lost. The mails are written in the
# program (a board message each), so that they are in its base.
set -euo pipefail

command -v sz >/dev/null && command -v rz >/dev/null || { echo "lrzsz not installed: skipped"; exit 0; }
src="${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram zcupkill
firstservertypestart ZConnect Box me

zcboxscript
setkey "$home/BOX.BFG" Pointname pt
setkey "$home/BOX.BFG" Passwort secret
setkey "$home/BOX.BFG" Telefon 0123
setkey "$home/BOX.BFG" ZerbID ABCD
setkey "$home/BOX.BFG" UpArc 'tar cf $UPFILE $PUFFER'
setkey "$home/BOX.BFG" DownArc 'tar xf $DOWNFILE'
setkey "$home/BOX.BFG" UpArcExt TAR
setkey "$home/BOX.BFG" Port 1
setkey "$home/BOX.BFG" RedialMax 1
setkey "$home/BOX.BFG" RedialWait 1
setkey "$home/BOX.BFG" ConnWait 10
setkey "$home/BOX.BFG" NetcallScript "$home/BOX.SCR"
sed -i -e "s|^COM1-Device=.*|COM1-Device=$work/modem|" -e 's/^COM1-Dial=.*/COM1-Dial=ATD/' \
  -e 's/^COM1-CommInit=.*/COM1-CommInit=Serial Port:1 Speed:57600 IgnoreCD/' "$home/DUNRIK.CFG"
quitprogram

# A board to write to: a start that imports a greeting into /DUNRIK/TALK.
greetingfixture "$work/FIX.ZER"
runprogram "$home" "$DUNRIK_BIN" "/ip:$work/FIX.ZER"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "/DUNRIK/TALK"
quitprogram

# The box's packet: nothing for the point.
mkdir -p "$work/pk"
(cd "$work/pk" && : > PUFFER && tar cf "$work/EMPTY.TAR" PUFFER)

# box NAME [ARGS]: a run of the box in $work/NAME on a new pty.
boxpid=""
box() {
  local name=$1
  shift
  [ -z "$boxpid" ] || { kill "$boxpid" 2>/dev/null || true; wait "$boxpid" 2>/dev/null || true; }
  rm -f "$work/modem"
  mkdir -p "$work/$name"
  (cd "$work/$name" && exec python3 "$src/tests/e2e/pty_link.py" "$work/modem" python3 "$src/tests/netcall/zc_box.py" \
    --record "$work/$name.rec" --packet "$work/EMPTY.TAR" --max-real 60 "$@") &
  boxpid=$!
  for i in $(seq 100); do [ -e "$work/modem" ] && break; sleep 0.1; done
}
trap 'kill $boxpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# mails TAG: the program writes the board messages "TAG 1" and "TAG 2"
# and ends; both are queued for the box.
mails() {
  local n
  restartprogram "/DUNRIK/TALK"
  for n in 1 2; do
    ontoboard "/DUNRIK/TALK"
    writetodialog "Board message" "$1 $n" "Text $n."
    tm send-keys -t demo S
    gone "Recipient"
  done
  quitprogram
  [ "$(grep -ac "^BET: $1 " "$home/BOX.PP")" = 2 ] || fail "the two mails \"$1\" are not queued"
}
# upload NAME: the mails of the upload box run NAME received.
upload() {
  local f
  f=$(find "$work/$1" -maxdepth 1 -iname 'caller.tar' | head -1)
  [ -n "$f" ] || { cat "$work/$1.rec"; fail "box run $1 received no upload"; }
  rm -rf "$work/up" && mkdir "$work/up" && (cd "$work/up" && tar xf "$f")
  cat "$work/up/"* | grep -a "^BET: " | sort || true
}
# call NAME: a whole call (a new start of the program) to box run NAME.
call() {
  netcallsingle
  for i in $(seq 900); do grep -q "^sz=" "$work/$1.rec" 2>/dev/null && break; sleep 0.1; done
  grep -qx "rz=0" "$work/$1.rec" || { cat "$work/$1.rec"; fail "box run $1: rz did not end OK"; }
  for i in $(seq 100); do pane | grep -qF "ZConnect mailer" || break; sleep 0.1; done
  quitprogram
}

for moment in confirm confirmed rzdone; do
  mails "Mail $moment"
  box "$moment" --hold "$moment" --reached "$work/$moment.reached"
  killat "$moment"
  grep -qx "held=$moment" "$work/$moment.rec" || { cat "$work/$moment.rec"; fail "the box did not hold at $moment"; }
  box "after-$moment"
  call "after-$moment"
  got=$(upload "after-$moment")
  if [ "$moment" = confirm ]; then
    # Not confirmed: what the box holds from the killed call is not taken
    # as delivered; the next call brings both.
    all=$got
  else
    all=$( (upload "$moment"; [ -z "$got" ] || echo "$got") | sort)
  fi
  want=$(printf 'BET: Mail %s 1\r\nBET: Mail %s 2\r' "$moment" "$moment")
  [ "$all" = "$want" ] || fail "killed at $moment: the box got \"$all\" over both calls, not each mail once"
  for f in BOX.PP BOX.SPP; do ! ls "$home" | grep -qix "$f" || fail "$f left after the call after $moment"; done
done

echo "ZConnect uploads killed around the box's confirmation: sent again only when unconfirmed"
