#!/usr/bin/env bash
# A timing list of three servers of three net types, on a real terminal
# (tmux, 80x25): the first start's "Box" becomes a POP3/SMTP server for
# dovecot and aiosmtpd (journey_lib.sh), the new-server wizard adds an
# RFC/UUCP server "farend" (Taylor uucico behind a loopback acceptor) and
# the Fido node 2:5020/999 (binkd, our point 2:5020/999.1). The list calls
# all three at once and then ends the program (QUIT). It runs from the
# command line ("/t:1") and again from the Netcall menu (Timed): each time
# every server is called and recorded, the program ends with exit code 0,
# no ERROR.TXT is written and no marker file stays.
set -euo pipefail

[ -x /usr/lib/uucp/uucico ] && [ -x /usr/sbin/uuxqt ] || { echo "uucico not installed: skipped"; exit 0; }
[ -x /usr/sbin/binkd ] || { echo "binkd not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/../transport/binkd_env.sh"
tmuxprogram timingthree
. "$(dirname "$0")/journey_lib.sh"
trap 'binkd_stop 2>/dev/null || true; kill ${accpid:-} 2>/dev/null || true; stoppeers; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# enterthrough TITLE: Enter through a form until the form titled TITLE
# has gone.
enterthrough() {
  local i
  for i in 1 2 3 4 5 6 7 8; do
    pane | grep -qF -- "$1" || break
    tm send-keys -t demo Enter
    sleep 0.3
  done
  gone "$1"
}
# newserver DOWNS TITLE NAME USER: the wizard of Edit, Servers, New with
# the net type DOWNS lines below the first of the chooser.
newserver() {
  tm send-keys -t demo n
  waitfor "New server"
  tm send-keys -t demo F2
  waitfor "ZConnect"
  tm send-keys -t demo Home
  for _ in $(seq "$1"); do tm send-keys -t demo Down; done
  tm send-keys -t demo Enter
  sleep 0.3
  tm send-keys -t demo Enter
  waitfor "$2"
  tm send-keys -t demo -l "$3"
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "$4"
  enterthrough "$2"
  waitfor "$3"
}
# setkey FILE KEY VALUE: a line of a server's settings.
setkey() {
  if grep -q "^$2=" "$1"; then sed -i "s|^$2=.*|$2=$3|" "$1"; else printf '%s=%s\r\n' "$2" "$3" >> "$1"; fi
}
# bfgof NAME: the settings file of the server NAME.
bfgof() {
  local f
  for f in $(find "$home" -maxdepth 1 -iname '*.bfg'); do
    tr -d '\r' < "$f" | grep -qix "Boxname=$1" && { echo "$f"; return 0; }
  done
  return 0
}

pop3peers
firstserverstart
tm send-keys -t demo F10 e
waitfor "Servers"
tm send-keys -t demo s
waitfor "Net type"
newserver 1 "New RFC/UUCP server" farend joe
newserver 2 "New Fido server" 2:5020/999 "Max Muster"
tm send-keys -t demo o
gone "Net type"
quitprogram
pop3server

# UUCP: uucico's own copy behind an acceptor for the two runs.
far="$work/far"
uucpfarend "$far" dunrik
uucpacceptor "$far" 2
: > "$home/FAREND.SCR"
ubfg=$(bfgof farend)
[ -n "$ubfg" ] || fail "no settings of farend"
for kv in "Pointname=dunrik" "Netcall-Mode=2" "IP-Host=127.0.0.1" "IP-Port=$uucpport" "UU-protocols=t" "UpArc=" \
  "NetcallScript=$home/FAREND.SCR"; do
  setkey "$ubfg" "${kv%%=*}" "${kv#*=}"
done

# Fido: binkd as the node, our point 2:5020/999.1 with password "secret".
node="$work/node"
binkd_config "$node" "$(binkd_freeport)" secret 4
binkd_start "$node" || fail "binkd did not start"
fbfg=$(bfgof 2:5020/999)
[ -n "$fbfg" ] || fail "no settings of the Fido server"
for kv in "Pointname=1" "Passwort=secret" "Fido4Dadr=J" "Netcall-Mode=2" "IP-Host=127.0.0.1" \
  "IP-Port=$(awk '$1 == "iport" { print $2 }' "$node/binkd.cfg")" "ConnWait=10"; do
  setkey "$fbfg" "${kv%%=*}" "${kv#*=}"
done

# The list: the three netcalls due now, then QUIT. Not across midnight.
while [ "$(date +%H%M)" -ge 2355 ]; do sleep 5; done
writelist() {
  local now
  now=$(date +%H:%M)
  { for a in "NETCALL BOX" "NETCALL FAREND" "NETCALL 2:5020/999" "QUIT"; do
      printf '+ %s 23:59 01.01. 31.12. \xfe\xfe\xfe\xfe\xfe\xfe\xfe %s\r\n' "$now" "$a"
    done; } > "$home/TIMING.1"
  rm -f "$home/TIMING.DAT"
}
# ranall HOW CALLS: the three calls recorded, exit code 0, nothing left.
ranall() {
  waitlong "EXIT=" 180
  pane | grep -q "EXIT=0" || fail "$1: the run did not end with exit code 0"
  [ ! -e "$home/ERROR.TXT" ] || fail "$1: ERROR.TXT: $(cat "$home/ERROR.TXT")"
  local b
  for b in "NETCALL BOX=" "NETCALL FAREND=" "NETCALL 2:5020/999="; do
    grep -q "^$b" "$home/TIMING.DAT" 2>/dev/null || fail "$1: not called: $b ($(cat "$home/TIMING.DAT" 2>/dev/null))"
  done
  uucpcalls "$far" "$2"
  grep -q "2:5020/999.1" "$node/binkd.log" || { cat "$node/binkd.log"; fail "$1: binkd saw no call"; }
  ls "$home" | grep -qi '^netcall\.\(all\|end\)$' && fail "$1: a marker file stayed"
  return 0
}

# From the command line: the mails waiting at dovecot come in too.
writelist
runprogram "$home" "$DUNRIK_BIN" "/t:1"
ranall "/t:1" 1
[ -z "$(waiting)" ] || fail "the POP3 call fetched nothing: $(waiting)"

# From the menu: Netcall, Timed, list 1.
writelist
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"
tm send-keys -t demo F10 t
waitfor "Single"
tm send-keys -t demo d
waitfor "Timing list no."
tm send-keys -t demo Enter
ranall "menu" 2
echo "timing list of three servers: POP3/SMTP, UUCP and Fido called in one run, from the command line and the menu: all checks passed"
