# Taylor uucico as the far end of the UUCP runs over TCP (sourced, not a
# test). uucicofar DIR [USER PASSWORD]: uucico's own copy, configuration,
# spool and log in DIR for the system "farend" that knows "dunrik" (t
# protocol, rmail and rnews); with USER and PASSWORD it asks for a login
# and takes only that one. uucicoaccept DIR [OPTION]: one connection on a
# free loopback port (printed to DIR/port, $uucicoport), handed to uucico
# (with OPTION, "-l" for the login, say; "pace": uucico behind a relay
# that hands on what it sends at about 100 kB/s); $uucicopid is the
# acceptor's process. uucpserver PORT: the server FAREND of $home calls it by RAWIP
# on loopback at PORT with the login script $home/FAREND.SCR (empty unless
# there is one), as the point "dunrik" with the t protocol and no packer.
# serverkey KEY VALUE: a line of $home/FAREND.BFG.
uucicofar() {
  local far=$1
  mkdir -p "$far/spool" "$far/pub" "$far/log" "$far/lock"
  cp /usr/lib/uucp/uucico /usr/bin/uux "$far/"
  printf 'nodename farend\nspool %s/spool\npubdir %s/pub\nlogfile %s/log/Log\nstatfile %s/log/Stats\nlockdir %s/lock\nsysfile %s/sys\nportfile %s/port\n' \
    "$far" "$far" "$far" "$far" "$far" "$far" "$far" > "$far/config"
  printf 'system dunrik\ncalled-login ANY\nprotocol t\ncommands rmail rnews\nlocal-send /\nlocal-receive %s/pub\nremote-send %s/pub\nremote-receive %s/pub\n' \
    "$far" "$far" "$far" > "$far/sys"
  printf 'port stdinport\ntype stdin\nreliable true\nprotocol t\n' > "$far/port"
  if [ $# -ge 3 ]; then
    printf 'passwdfile %s/passwd\n' "$far" >> "$far/config"
    printf '%s %s\n' "$2" "$3" > "$far/passwd"
  fi
  chmod -R a+rwX "$far"
}
uucicoaccept() {
  local far=$1 i
  rm -f "$far/port.tcp"
  python3 - "$far" ${2:+"$2"} > "$far/port.tcp" <<'PY' &
import os, select, socket, sys, time
far = sys.argv[1]
pace = sys.argv[2:] == ["pace"]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(60)
c, _ = s.accept()
s.close()
if pace:
    mine, theirs = socket.socketpair()
    if os.fork() != 0:
        theirs.close()
        end = time.monotonic() + 60
        try:
            while time.monotonic() < end:
                r, _, _ = select.select([c, mine], [], [], 1)
                if c in r:
                    data = c.recv(4096)
                    if not data:
                        break
                    mine.sendall(data)
                if mine in r:
                    data = mine.recv(1024)
                    if not data:
                        break
                    c.sendall(data)
                    time.sleep(0.01)
        except OSError:
            pass
        sys.exit(0)
    c = theirs
os.dup2(c.fileno(), 0)
os.dup2(c.fileno(), 1)
c.close()
os.chdir(far)
os.execv(far + "/uucico", ["uucico", "-I", far + "/config", "-p", "stdinport", "-q"] + ([] if pace else sys.argv[2:]))
PY
  uucicopid=$!
  for i in $(seq 100); do [ -s "$far/port.tcp" ] && break; sleep 0.1; done
  uucicoport=$(cat "$far/port.tcp")
  [ -n "$uucicoport" ]
}
serverkey() {
  if grep -q "^$1=" "$home/FAREND.BFG"; then sed -i "s|^$1=.*|$1=$2\r|" "$home/FAREND.BFG"
  else printf '%s=%s\r\n' "$1" "$2" >> "$home/FAREND.BFG"; fi
}
uucpserver() {
  [ -e "$home/FAREND.SCR" ] || : > "$home/FAREND.SCR"
  serverkey Pointname dunrik
  serverkey Netcall-Mode 2
  serverkey IP-Host 127.0.0.1
  serverkey IP-Port "$1"
  serverkey UU-protocols t
  serverkey UpArc ""
  serverkey NetcallScript "$home/FAREND.SCR"
}
