# Shell helpers for runs against binkd (sourced by the binkp scripts):
# binkd_config writes a configuration for node 2:5020/999 with our point
# 2:5020/999.1 into a directory, binkd_start starts binkd on it in the
# foreground on a free loopback port (waiting, bounded, until it listens),
# binkd_stop ends it. Nothing of the system's binkd is used.

binkd_freeport() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

binkd_listening() {  # port
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' /proc/net/tcp
}

# binkd_config DIR PORT PASSWORD [LOGLEVEL]: server config DIR/binkd.cfg,
# file box DIR/obox for what binkd sends to our point, inbound DIR/in.
binkd_config() {
  local dir=$1 port=$2 pwd=$3 level=${4:-2}
  mkdir -p "$dir"/{outb,in,inunsec,tmp,obox}
  cat >"$dir/binkd.cfg" <<EOF
domain fidonet $dir/outb 2
address 2:5020/999@fidonet
sysname "Binkd Bench"
location "Loopback"
sysop "Tester"
nodeinfo 115200,TCP,BINKP
iport $port
oport $port
listen 127.0.0.1
timeout 60s
pid-file $dir/binkd.pid
log $dir/binkd.log
loglevel $level
conlog 0
inbound $dir/in
inbound-nonsecure $dir/inunsec
temp-inbound $dir/tmp
node 2:5020/999.1@fidonet - $pwd i $dir/obox
EOF
}

# binkd_start DIR [binkd options...]: sets BINKD_PID.
binkd_start() {
  local dir=$1
  shift
  local port
  port=$(awk '$1 == "iport" { print $2 }' "$dir/binkd.cfg")
  /usr/sbin/binkd "$@" -s -q "$dir/binkd.cfg" </dev/null >"$dir/binkd.out" 2>&1 &
  BINKD_PID=$!
  for _ in $(seq 1 500); do
    binkd_listening "$port" && return 0
    sleep 0.01
  done
  echo "binkd did not start: $(cat "$dir/binkd.out")" >&2
  return 1
}

binkd_stop() {
  [ -n "${BINKD_PID:-}" ] || return 0
  kill "$BINKD_PID" 2>/dev/null || true
  for _ in $(seq 1 500); do
    kill -0 "$BINKD_PID" 2>/dev/null || break
    sleep 0.01
  done
  kill -9 "$BINKD_PID" 2>/dev/null || true
  wait "$BINKD_PID" 2>/dev/null || true
  BINKD_PID=
}
