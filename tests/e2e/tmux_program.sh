# Shared by the tmux runs of the real program (sourced, not a test).
# tmuxprogram NAME: $work a scratch directory, tm runs tmux on a private
# server, a session "demo" of 80x25 whose pane keeps what ran in it; both
# go at exit. runprogram HOME BINARY [ARGS]: the program in the pane on a
# UTF-8 terminal, afterwards "EXIT=" its exit code and "SANE=yes" when the
# terminal's mode is what it was before (the shell survives a Ctrl-C that
# ends the program: a trap, not an ignored signal, so the program gets the
# default action). waitfor TEXT: waits (at most 15 s) until the pane shows
# TEXT; gone TEXT: until it no longer does (5 s). fail MESSAGE: says it,
# shows the pane and ends the test (with KEEP set, the scratch directory is
# kept there first).
# A key sent after Escape before the program has taken the Escape reaches
# it as one Alt key: after an Escape, tm waits (at most 3 s) until the
# screen shows it was taken.
tm() {
  if [ "$1" = send-keys ] && [ "${!#}" = Escape ]; then
    local before i
    before=$(tmux -L "$sock" -f /dev/null capture-pane -p -t demo)
    tmux -L "$sock" -f /dev/null "$@"
    for i in $(seq 30); do
      [ "$(tmux -L "$sock" -f /dev/null capture-pane -p -t demo)" = "$before" ] || return 0
      sleep 0.1
    done
    return 0
  fi
  tmux -L "$sock" -f /dev/null "$@"
}
pane() { tm capture-pane -p -t demo; }
fail() { echo "$1"; pane; [ -z "${KEEP:-}" ] || cp -r "$work" "$KEEP/"; exit 1; }
tmuxprogram() {
  work=$(mktemp -d)
  sock="dunrik-$1-$$-$RANDOM"
  trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
  tm new-session -d -x 80 -y 25 -s demo "sleep 600"
  tm set -g remain-on-exit on
  tm set -g window-size manual
}
runprogram() {
  local home=$1 bin=$2; shift 2
  tm respawn-pane -k -t demo "trap : INT; cd $work; s=\$(stty -g); env DUNRIK_HOME=$home DEBUG='*$work/debug.txt' TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $bin $*; echo EXIT=\$?; if [ \"\$(stty -g)\" = \"\$s\" ]; then echo SANE=yes; else echo SANE=no; fi; sleep 600"
}
# The bounds are generous: on two busy cores a screen can take many seconds.
waitfor() {
  local text=$1 i
  for i in $(seq 400); do
    if pane | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $text"; pane; exit 1
}
gone() {
  local text=$1 i
  for i in $(seq 200); do
    pane | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  echo "still shown: $text"; pane; exit 1
}
# firstserver [ADDRESS]: answers a first start's first-server dialog (it
# shows once the welcome notice is gone) with a client server "Box" and the
# address (default user@example.org), and waits until it has closed.
firstserver() {
  waitfor "RFC/Client"
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "Box"
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "${1:-user@example.org}"
  tm send-keys -t demo Enter
  gone "RFC/Client"
}
# firstserverstart [LANG [HOME]]: a first start in a new home (HOME,
# default $work/home) in the language LANG (e, default, or d) with the
# first server "Box" answered, up to the empty board list.
firstserverstart() {
  home="${2:-$work/home}"
  mkdir -p "$home"
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "${1:-e}"
  firstserver
  waitfor "$(notice "${1:-e}")"
  tm send-keys -t demo Enter
  if [ "${1:-e}" = d ]; then waitfor "Kein Brett hat Nachrichten"; else waitfor "No board has messages"; fi
}
# firststart BUFFER BOARD [LETTER NOTICE HOME]: a first start of the program
# in a new home (HOME, default $work/home) that imports the ZConnect buffer,
# answers the language (LETTER, default e: English) and the first-server
# dialog and the notice (whose text holds NOTICE, default "test version"),
# and waits for the board list (BOARD).
firststart() {
  home="${5:-$work/home}"
  mkdir -p "$home"
  printf '2001010000\r\n' > "$home/NEUES.DAT"
  runprogram "$home" "$DUNRIK_BIN" "/ip:$1"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "${3:-e}"
  firstserver
  waitfor "${4:-test version}"
  tm send-keys -t demo Enter
  waitfor "$2"
}
# discardform [LANG]: Esc on a form whose fields were changed; its
# question in the language LANG (e, default, or d) is answered Yes: the
# form closes and keeps nothing.
discardform() {
  tm send-keys -t demo Escape
  if [ "${1:-e}" = d ]; then
    waitfor "Ihre Änderungen verwerfen?"
    tm send-keys -t demo j
  else
    waitfor "Throw away your changes?"
    tm send-keys -t demo y
  fi
}
# quitprogram: Q ends the program (answering a quit question); the exit
# code must be 0 and the terminal restored.
quitprogram() {
  tm send-keys -t demo q
  sleep 0.5
  pane | grep -q "SANE=" || tm send-keys -t demo Enter
  waitfor "SANE="
  pane | grep -q "EXIT=0" || { echo "exit code"; pane; exit 1; }
  pane | grep -q "SANE=yes" || { echo "terminal not restored"; pane; exit 1; }
}
# firstservertypestart NETTYPE NAME USER [LANG]: a first start in a new
# home ($home, default $work/home) whose first server is of the net type
# NETTYPE (typed into the list), named NAME for the user USER, in the
# language LANG (e, default, or d); the program ends afterwards.
firstservertypestart() {
  home="${home:-$work/home}"
  mkdir -p "$home"
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "${4:-e}"
  waitfor "RFC/Client"
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "$3"
  tm send-keys -t demo Enter
  gone "RFC/Client"
  waitfor "$(notice "${4:-e}")"
  tm send-keys -t demo Enter
  waitfor "F1-H"
  quitprogram
}
# menupath LETTER TEXT [LETTER TEXT ...]: F10, then each LETTER typed and
# its TEXT waited for (Search, Full text: menupath s "Full text" f
# "Search for").
menupath() {
  tm send-keys -t demo F10
  sleep 0.3
  while [ $# -ge 2 ]; do
    tm send-keys -t demo -l "$1"
    waitfor "$2"
    shift 2
  done
}
# fileviewer FILE TEXT: Dunrik, Extras, File viewer on FILE (English),
# until the viewer shows TEXT.
fileviewer() {
  menupath d "Extras" e "File viewer" f "View file or archive"
  tm send-keys -t demo C-y
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter
  waitfor "$2"
}
# xinto DIR: X on the viewer's entry under the bar, into the directory
# offered (DIR, as it is shown), until the question has gone.
xinto() {
  tm send-keys -t demo X
  waitfor "$1"
  tm send-keys -t demo Enter
  gone "$1"
}
# newsystemform NAME FILESERVER: Edit, Systems, New (English); the form
# gets the system's NAME, no comment and the FILESERVER's name, and stays
# open in the field after it (the password or index file).
newsystemform() {
  tm send-keys -t demo F10 e
  waitfor "Systems"
  tm send-keys -t demo y
  waitfor "New"
  tm send-keys -t demo n
  waitfor "File server"
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter Enter
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo Enter
}
# notice LANG: a word of the start-up notice in the language LANG (e, d).
notice() { if [ "$1" = d ]; then echo Testversion; else echo "test version"; fi; }
# netcallsingle [LANG]: starts the program in $home and calls Netcall,
# Single (the only server is called at once); LANG d: in German.
netcallsingle() {
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "$(notice "${1:-e}")"
  tm send-keys -t demo Enter
  gone "$(notice "${1:-e}")"
  tm send-keys -t demo F10
  tm send-keys -t demo t
  if [ "${1:-e}" = d ]; then
    waitfor "Einzeln"
    tm send-keys -t demo e
  else
    waitfor "Single"
    tm send-keys -t demo s
  fi
}

# zbuffer FILE [ARGS]: runs the Python on standard input with FILE and ARGS
# as its arguments and zbuffer.py beside this file at hand ("from zbuffer
# import msg, write"): a ZConnect buffer for the program to import. The
# same with spool.py ("from spool import mails") reads a converted spool.
zbuffer() { PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$(dirname "${BASH_SOURCE[0]}")${PYTHONPATH:+:$PYTHONPATH}" python3 - "$@"; }

# greetingfixture FILE: a ZConnect buffer holding one message ("Greeting",
# from maja@example.org) in the board /DUNRIK/TALK.
greetingfixture() {
  zbuffer "$1" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org", "A first message.\r\n")
write()
PY
}

# ontoboard NAME: the cursor of the board list onto the board NAME.
ontoboard() {
  tm send-keys -t demo Home
  sleep 0.3
  local r
  r=$(pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true)
  [ -n "$r" ] || { echo "no board $1"; pane; exit 1; }
  for _ in $(seq $((r - 4))); do tm send-keys -t demo Down; done
  sleep 0.2
}

# writetodialog TITLE SUBJECT TEXT: "b" on the line under the cursor; the
# subject box (TITLE) gets SUBJECT (empty: the offered one is taken), the
# editor the TEXT (Esc, "s" saves it); returns with the send dialog open.
writetodialog() {
  tm send-keys -t demo b
  waitfor "$1"
  [ -z "$2" ] || tm send-keys -t demo -l "$2"
  tm send-keys -t demo Enter
  waitfor "${w_subject:-Subject}: ${2:-$1}"
  tm send-keys -t demo -l "$3"
  tm send-keys -t demo Escape
  waitfor "${w_save:-Save it?}"
  tm send-keys -t demo s
  waitfor "${w_senddialog:-Recipient}"
}

# outbuffer: the server's outgoing buffer, the one *.PP of the program
# directory.
outbuffer() { find "$home" -maxdepth 1 -iname '*.PP' | head -1; }

# torvikzu BUF: `dunrik Torvik -zu` converts the outgoing buffer BUF into
# the UUCP spool $work/spool.
torvikzu() {
  mkdir -p "$work/spool"
  (cd "$work" && "$DUNRIK_BIN" Torvik -zu "$1" spool mypoint uucpserver > torvik.log 2>&1) ||
    { cat "$work/torvik.log"; fail "Torvik -zu failed"; }
}

# savesend: Esc ends the editor, its question saves the text, and "S" in
# the send dialog sends.
savesend() {
  tm send-keys -t demo Escape
  waitfor "${w_save:-Save it?}"
  tm send-keys -t demo s
  waitfor "${w_senddialog:-Recipient}"
  tm send-keys -t demo S
  gone "${w_senddialog:-Recipient}"
}

# unsentmenu KEY: Message > Unsent on the newest message of the list (its
# last line), then KEY there (w withdraw, e edit, ...).
unsentmenu() {
  tm send-keys -t demo End
  sleep 0.3
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo -l m
  waitfor "Unsent"
  tm send-keys -t demo -l u
  waitfor "Withdraw"
  tm send-keys -t demo -l "$1"
}

# gpgring UID [encr]: a throw-away GnuPG ring in $GNUPGHOME (exported)
# holding a key of UID without pass phrase, with an encryption subkey when
# asked; cleanup_ring stops its agent and removes it.
gpgring() {
  command -v gpg >/dev/null || { echo "gpg missing"; exit 1; }
  export GNUPGHOME
  GNUPGHOME=$(mktemp -d)
  gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "$1" ed25519 sign,cert never 2>/dev/null
  if [ "${2:-}" = encr ]; then
    local fpr
    fpr=$(gpg --batch --with-colons --list-keys | awk -F: '/^fpr/{print $10; exit}')
    gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-add-key "$fpr" cv25519 encr never 2>/dev/null
  fi
}
cleanup_ring() { gpgconf --kill all >/dev/null 2>&1 || true; rm -rf "$GNUPGHOME"; }

# nodeliststart HOME BIN: starts the program past its greeting and waits
# until the start-up has built the nodelist index.
nodeliststart() {
  runprogram "$1" "$2"
  waitfor "$(notice "${3:-e}")"
  tm send-keys -t demo Enter
  gone "$(notice "${3:-e}")"
  for i in $(seq 300); do [ -f "$1/FIDO/NODELIST.IDX" ] && break; sleep 0.1; done
  [ -f "$1/FIDO/NODELIST.IDX" ] || fail "no nodelist index"
  sleep 0.5
}

# uucpfarend DIR SYSTEM: Taylor uucico's own copy (with uux and uuxqt), its
# configuration, spool and log in DIR for the far end "farend", which
# takes calls from SYSTEM over its standard input and output; the jobs it
# runs go to stub rmail and rnews, which record each one in DIR/rec
# ("rmail.PID", "rnews.PID"; "args-rmail.PID" the arguments).
uucpfarend() {
  local far=$1 cmd
  mkdir -p "$far/spool" "$far/pub" "$far/log" "$far/lock" "$far/bin" "$far/rec"
  cp /usr/lib/uucp/uucico /usr/bin/uux /usr/sbin/uuxqt "$far/"
  printf 'nodename farend\nspool %s/spool\npubdir %s/pub\nlogfile %s/log/Log\nstatfile %s/log/Stats\nlockdir %s/lock\nsysfile %s/sys\nportfile %s/port\n' \
    "$far" "$far" "$far" "$far" "$far" "$far" "$far" > "$far/config"
  printf 'system %s\ncalled-login ANY\nprotocol t\ncommands rmail rnews\ncommand-path %s/bin\nlocal-send /\nlocal-receive %s/pub\nremote-send %s/pub\nremote-receive %s/pub\n' \
    "$2" "$far" "$far" "$far" "$far" > "$far/sys"
  printf 'port stdinport\ntype stdin\nreliable true\nprotocol t\n' > "$far/port"
  for cmd in rmail rnews; do
    printf '#!/bin/sh\n/bin/cat > %s/rec/%s.$$\necho "$@" > %s/rec/args-%s.$$\n' "$far" "$cmd" "$far" "$cmd" > "$far/bin/$cmd"
    chmod 755 "$far/bin/$cmd"
  done
  chmod -R a+rwX "$far"
}
# uucpacceptor DIR N: a loopback listener on a free port ($uucpport) that
# hands each of N connections in turn to the uucico of DIR; $accpid ends it.
uucpacceptor() {
  python3 - "$1" "$2" > "$1/acceptor.port" <<'PY' &
import os, socket, sys
far, n = sys.argv[1], int(sys.argv[2])
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(120)
for _ in range(n):
    c, _ = s.accept()
    pid = os.fork()
    if pid == 0:
        os.dup2(c.fileno(), 0)
        os.dup2(c.fileno(), 1)
        os.chdir(far)
        os.execv(far + "/uucico", ["uucico", "-I", far + "/config", "-p", "stdinport", "-q"])
    c.close()
    os.waitpid(pid, 0)
PY
  accpid=$!
  local i
  for i in $(seq 100); do [ -s "$1/acceptor.port" ] && break; sleep 0.1; done
  uucpport=$(cat "$1/acceptor.port")
}
# uucpcalls DIR N: waits (at most 60 s) until the uucico of DIR has logged
# N complete calls; fails on a failed call or when time is up.
uucpcalls() {
  local i n
  for i in $(seq 600); do
    n=$(grep -c "Call complete" "$1/log/Log" 2>/dev/null || true)
    [ "${n:-0}" -ge "$2" ] && return 0
    grep -q "Call failed" "$1/log/Log" 2>/dev/null && break
    sleep 0.1
  done
  echo "uucico: not $2 complete calls"; cat "$1/log/Log" 2>/dev/null; pane; exit 1
}
# formfield VALUE: in a form, the text of the field under the cursor
# replaced by VALUE, then on to the next field.
formfield() {
  # shellcheck disable=SC2046
  tm send-keys -t demo End $(printf 'BSpace %.0s' $(seq 40))
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Down
}
# servereditor: starts the program in $home and opens Edit, Servers, Edit
# on the (only) server: its topic menu.
servereditor() {
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "test version"
  tm send-keys -t demo Enter
  gone "test version"
  tm send-keys -t demo F10 e
  waitfor "Servers"
  tm send-keys -t demo s
  waitfor "Net type"
  tm send-keys -t demo e
  waitfor "Names"
}
# intoboard BOARD SUBJECT: from the board list into BOARD, the cursor on
# its first message, once SUBJECT shows.
intoboard() {
  ontoboard "$1"
  tm send-keys -t demo Enter
  waitfor "$2"
  tm send-keys -t demo Home
  sleep 0.2
}
# sigcheckmenu LANG BOARD SUBJECT BOX VERDICT: in the language LANG (e, d)
# the signature check of the message menu on the only message of BOARD
# (once SUBJECT shows); gpg's output waits for a key, then the program's
# box (BOX); the reader opens and shows VERDICT on its PGP line.
sigcheckmenu() {
  local wait menu i
  # The German prompt now and then takes a playful form.
  if [ "$1" = d ]; then wait="weiter mit einer Taste|Pressen Sie einen"; menu="n"; else wait="press a key"; menu="m"; fi
  intoboard "$2" "$3"
  tm send-keys -t demo F10 "$menu"
  sleep 0.3
  tm send-keys -t demo p
  sleep 0.3
  tm send-keys -t demo "$([ "$1" = d ] && echo p || echo c)"
  for i in $(seq 400); do
    pane | grep -qE -- "$wait" && break
    sleep 0.1
  done
  pane | grep -qE -- "$wait" || fail "timed out waiting for: $wait"
  tm send-keys -t demo Enter
  waitfor "$4"
  tm send-keys -t demo Enter
  gone "$4"
  tm send-keys -t demo Enter
  waitfor "$5"
}
# codingform: Ctrl-T on the message under the cursor of a message list
# (English): the coding form of its sender, who is made a user first when
# asked; waits until the form is open.
codingform() {
  tm send-keys -t demo C-t
  for _ in $(seq 100); do
    pane | grep -qF "Encode private mail by default" && break
    if pane | grep -qF "does not exist"; then tm send-keys -t demo Enter; sleep 0.3; fi
    sleep 0.1
  done
  waitfor "Encode private mail by default"
  sleep 0.5
}
# ontomessage SUBJECT: in a message list (its first message on the fifth
# row), the cursor onto the first line that shows SUBJECT.
ontomessage() {
  tm send-keys -t demo Home
  sleep 0.3
  local r
  r=$(pane | grep -nF -- "$1" | head -1 | cut -d: -f1)
  [ -n "$r" ] || fail "no message $1"
  for _ in $(seq $((r - 5))); do tm send-keys -t demo Down; done
  sleep 0.2
}
# forwardedit BOARD [LANG]: Message > Forward > Edit on the message under
# the cursor, to BOARD typed in (LANG d: in German); returns once the
# editor is open.
forwardedit() {
  local k=(m f e Forward Edit "Forward the message to" t Recipient)
  [ "${2:-e}" = d ] && k=(n w e Weiterleiten Editieren "weiterleiten an" d "Empfänger")
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo -l "${k[0]}"
  waitfor "${k[3]}"
  tm send-keys -t demo -l "${k[1]}"
  waitfor "${k[4]}"
  tm send-keys -t demo -l "${k[2]}"
  waitfor "${k[5]}"
  tm send-keys -t demo -l "${k[6]}"
  waitfor "${k[7]}"
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter
  sleep 0.3
  tm send-keys -t demo Enter
}
# firsthead: the header lines of the first entry of the outgoing buffer.
firsthead() {
  python3 - "$(outbuffer)" <<'PY'
import sys
data = open(sys.argv[1], "rb").read().decode("latin-1")
print(data.split("\r\n\r\n", 1)[0])
PY
}
# replytoall SUBJECT TEXT: in the open list of recipients, "Reply to all"
# with the unknown recipients created, the subject box (SUBJECT offered),
# the editor with TEXT, and the send dialog's Send.
replytoall() {
  tm send-keys -t demo Enter
  waitfor "unknown recipient"
  tm send-keys -t demo y
  waitfor "$1"
  tm send-keys -t demo Enter
  waitfor "Subject: $1"
  tm send-keys -t demo -l "$2"
  savesend
  sleep 0.5
}

# setkey FILE KEY VALUE: the line KEY=VALUE in a settings file, in place of
# the one there.
setkey() { sed -i "/^$2=/d" "$1"; printf '%s=%s\n' "$2" "$3" >> "$1"; }
# binkdpoint BFG PORT: the Fido server's settings for the point 1 of the
# binkd of tests/transport/binkd_env.sh on loopback PORT (password
# "secret"), zip as its packer and unzip as its unpacker.
# newdistributionlist NAME SERVER: from the board list, the extended lists'
# user list, where "v" makes the distribution list NAME on SERVER; ends
# once the list shows "[NAME]".
newdistributionlist() {
  tm send-keys -t demo s
  sleep 0.3
  tm send-keys -t demo Tab
  sleep 0.5
  tm send-keys -t demo v
  waitfor "New distribution list"
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Down Down
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo C-j
  gone "New distribution list"
  waitfor "[$1]"
}
# binkdfidopoint NAME: a tmux run NAME whose program in $home is the
# point 2:5020/999.1 of a binkd node ($node, $port) on loopback, up to the
# board list; $bfg is its server file.
binkdfidopoint() {
  tmuxprogram "$1"
  home="$work/home"
  mkdir -p "$home"
  binkdnode
  firstservertypestart Fido 2:5020/999 "Max Muster"
  bfg="$home/$(ls "$home" | grep -i '\.bfg$' | head -1)"
  binkdpoint "$bfg" "$port"
}
binkdpoint() {
  local kv
  for kv in Pointname=1 Passwort=secret Fido4Dadr=J Netcall-Mode=2 IP-Host=127.0.0.1 "IP-Port=$2" ConnWait=10 \
    'UpArc=zip -q $UPFILE $PUFFER' 'DownArc=unzip -o -q $DOWNFILE'; do
    setkey "$1" "${kv%%=*}" "${kv#*=}"
  done
}
# Killing the program at a chosen moment. killgate writes $work/gate.sh
# NAME, a step for a program the program runs (an unpacker, a filter):
# armed ($work/NAME.armed) it says it was reached and holds the program
# there until the program is gone; else it lets the program go on.
# programpid: the program's process in the pane, into $work/pid. killat
# NAME: arms the gate, calls Netcall, Single and kills the program
# (SIGKILL) once the gate holds it. restartprogram TEXT: the program again,
# past its notice, up to its main window showing TEXT (what its start-up
# did comes before that).
killgate() {
  cat > "$work/gate.sh" <<GATE
[ -e "$work/\$1.armed" ] || exit 0
rm -f "$work/\$1.armed"
touch "$work/\$1.reached"
for i in \$(seq 300); do
  p=\$(cat "$work/pid" 2>/dev/null || true)
  [ -n "\$p" ] && ! kill -0 "\$p" 2>/dev/null && exit 1
  sleep 0.1
done
exit 1
GATE
}
programpid() {
  local panepid i p=""
  panepid=$(tm display -p -t demo '#{pane_pid}')
  for i in $(seq 50); do p=$(pgrep -P "$panepid" | head -1 || true); [ -n "$p" ] && break; sleep 0.1; done
  [ -n "$p" ] || fail "no program process"
  echo "$p" > "$work/pid"
}
killat() {
  local i
  touch "$work/$1.armed"
  rm -f "$work/$1.reached"
  netcallsingle
  programpid
  for i in $(seq 400); do [ -e "$work/$1.reached" ] && break; sleep 0.1; done
  [ -e "$work/$1.reached" ] || fail "the call never got to the $1 step"
  kill -9 "$(cat "$work/pid")"
  waitfor "EXIT=137"
}
restartprogram() {
  runprogram "$home" "$DUNRIK_BIN"
  programpid
  waitfor "test version"
  tm send-keys -t demo Enter
  gone "test version"
  waitfor "$1"
}
# onceinstore SUBJECT N: each message with the subject SUBJECT and a number
# of 01 to N once in the message stores of $home, and no other.
onceinstore() {
  local i got want
  want=$(for n in $(seq 1 "$2"); do printf '1 %02d\n' "$n"; done)
  for i in $(seq 100); do
    got=$(find "$home" -maxdepth 1 -iname 'mpuffer.*' -exec cat {} + | grep -ao "BET: $1 [0-9]*" | sort | uniq -c |
      awk '{print $1 " " $NF}' || true)
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  echo "\"$1\" in the message stores (count, number):"; echo "$got"
  fail "not every \"$1\" of 1 to $2 once"
}
# binkdnode: binkd (tests/transport/binkd_env.sh) as the node 2:5020/999 of
# the point 1 (password "secret"), in $node ($work/node) on a free loopback
# port ($port); it stops when the test ends.
binkdnode() {
  . "$(dirname "${BASH_SOURCE[0]}")/../transport/binkd_env.sh"
  node="$work/node"
  port=$(binkd_freeport)
  binkd_config "$node" "$port" secret 7
  binkd_start "$node"
  trap 'binkd_stop; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}

# fidonodelist HOME: the one-node test nodelist (2:5020/999, "Binkd_Test")
# and its configuration in HOME/FIDO.
fidonodelist() {
  mkdir -p "$1/FIDO"
  printf 'Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n' > "$1/FIDO/NODELIST.045"
  printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$1/FIDO/NODELST.CFG"
}
# connlistener SECONDS: a loopback listener on a free port ($work/port)
# that notes every connection as a line in $work/conns and closes it; it
# ends after SECONDS without one, or with the test ($lpid).
connlistener() {
  python3 - "$work/conns" "$1" > "$work/port" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print(s.getsockname()[1], flush=True)
s.settimeout(int(sys.argv[2]))
try:
    while True:
        c, _ = s.accept()
        open(sys.argv[1], "a").write("call\n")
        c.close()
except socket.timeout:
    pass
PY
  lpid=$!
  trap 'kill $lpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
  for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
}
# binkpto BFG: the server file BFG calls point 1 over binkp to the
# listener's port.
binkpto() {
  local kv k
  for kv in "Pointname=1" "Netcall-Mode=2" "IP-Host=127.0.0.1" "IP-Port=$(cat "$work/port")" "ConnWait=5"; do
    k=${kv%%=*}
    if grep -q "^$k=" "$1"; then sed -i "s|^$k=.*|$kv|" "$1"; else printf '%s\r\n' "$kv" >> "$1"; fi
  done
}
# servertopics: from the board list, Edit, Servers, Edit on the server
# under the bar (in either language): its topic menu.
servertopics() {
  tm send-keys -t demo F10 e
  sleep 0.5
  tm send-keys -t demo s
  sleep 1
  tm send-keys -t demo e
  sleep 1
}

# zcboxscript: the login script of the scripted ZConnect box (user,
# password, then the serial number prompt) as the server's BOX.SCR.
zcboxscript() {
  cat > "$home/BOX.SCR" <<'SCR'
# log in to the test box
WAITFOR "username:"
SEND $USER CR
WAITFOR "password:"
SEND $PASSWORD CR
WAITFOR "serial:"
END
SCR
}
