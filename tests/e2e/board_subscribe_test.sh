#!/usr/bin/env bash
# Subscribing areas on a real terminal (tmux, 80x25, English): a Fido
# server 2:5020/999 with an area-manager password and its stored area list.
# Netcall, Maps, Subscribe: the server is picked, two areas are marked,
# Enter and yes; the outgoing buffer then holds one private mail to the
# area manager whose subject is the password and whose text holds the two
# "+TAG" lines and the end line.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram boardsubscribe

firstservertypestart Fido 2:5020/999 "Max Muster"

bfg=$(ls "$home" | grep -i '\.bfg$' | head -1)
[ -n "$bfg" ] || fail "no server file"
base=${bfg%.*}
sed -i -e '/^AreaPasswort=/d' -e '/^FidoArea+=/d' "$home/$bfg"
printf 'AreaPasswort=Geheim\r\nFidoArea+=J\r\n' >> "$home/$bfg"
printf 'Areas of the uplink\r\n\r\nECHO.ONE     the first area\r\nECHO.TWO     the second area\r\nECHO.THREE   the third area\r\n' > "$home/$base.BL"

runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"
sleep 0.5

# Netcall, Maps, Subscribe; the only server is offered first.
tm send-keys -t demo F10 t
waitfor "Single"
tm send-keys -t demo m
waitfor "Subscribe"
tm send-keys -t demo s
# With one server the list opens at once; otherwise pick the first.
for i in $(seq 50); do pane | grep -qF "ECHO.THREE" && break; sleep 0.1; done
pane | grep -qF "ECHO.THREE" || tm send-keys -t demo Enter
waitfor "ECHO.THREE"
tm send-keys -t demo Down Down Space Space
sleep 0.3
tm send-keys -t demo Enter
waitfor "Subscribe to 2 boards at 2:5020/999"
tm send-keys -t demo Enter
gone "ECHO.THREE"

pp=""
for i in $(seq 50); do pp=$(outbuffer); [ -n "$pp" ] && break; sleep 0.1; done
[ -n "$pp" ] || fail "no outgoing buffer"
python3 - "$pp" <<'EOF' || fail "the buffer"
import sys
data = open(sys.argv[1], 'rb').read()
msgs, pos = [], 0
while pos < len(data):
    head, body = {}, b''
    while True:
        e = data.index(b'\r\n', pos)
        line, pos = data[pos:e], e + 2
        if not line:
            break
        k, _, v = line.partition(b':')
        head.setdefault(k.decode().upper(), []).append(v.strip().decode('cp437'))
    n = int(head['LEN'][0])
    body, pos = data[pos:pos + n], pos + n
    msgs.append((head, body))
assert len(msgs) == 1, len(msgs)
head, body = msgs[0]
emp = head['EMP'][0]
assert emp.lower().startswith('areafix@2:5020/999'), emp
assert head['BET'][0] == 'Geheim', head['BET']
assert body.startswith(b'+ECHO.ONE\r\n+ECHO.TWO\r\n---\r\n'), body
EOF
quitprogram
echo "board subscribe: two areas marked, one request to the area manager queued: all checks passed"
