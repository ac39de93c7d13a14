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
  waitfor "test version"
  tm send-keys -t demo Enter
  gone "test version"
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
