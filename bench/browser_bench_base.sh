# Shared by the browser's benchmarks beside neomutt (sourced, not run):
# with $count (messages) set, builds the release tree in $build, makes
# $work (gone at exit) with tm for a private tmux server, and a program
# directory $work/home filled from one board of generated messages
# "Msg 00001" .. dated one minute apart (so that both programs keep the
# buffer's order), which $work/base.mbox holds as an mbox as well; and
# ourconfig, below.
set -euo pipefail
"$(dirname "${BASH_SOURCE[0]}")/../scripts/setup" bench
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs=${RUNS:-3}
command -v neomutt >/dev/null || { echo "neomutt is not installed (scripts/setup bench)"; exit 1; }
bench_build dunrik dunrik_bench dunrik_res

work=$(mktemp -d)
sock="dunrik-bench-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$count" "$work/base.zer" "$work/base.mbox" <<'PY'
import sys, datetime
count, zer, mbox = int(sys.argv[1]), sys.argv[2], sys.argv[3]
t0 = datetime.datetime(2026, 1, 1, 0, 0)
with open(zer, "wb") as z, open(mbox, "wb") as m:
    for n in range(1, count + 1):
        t = t0 + datetime.timedelta(minutes=n)
        body = f"Message number {n}.\r\n".encode()
        subj = f"Msg {n:05d}"
        z.write((f"EMP: /BENCH/BOARD\r\nABS: user{n % 97}@example.org\r\nBET: {subj}\r\n"
                 f"EDA: {t:%Y%m%d%H%M%S}W+0\r\nMID: b{n}@example.org\r\nLEN: {len(body)}\r\n\r\n").encode() + body)
        m.write((f"From user{n % 97}@example.org {t:%a %b %d %H:%M:%S %Y}\n"
                 f"From: user{n % 97}@example.org\nTo: bench@example.org\nNewsgroups: bench.board\n"
                 f"Subject: {subj}\nDate: {t:%a, %d %b %Y %H:%M:%S} +0000\nMessage-ID: <b{n}@example.org>\n\n"
                 f"Message number {n}.\n\n").encode())
PY
mkdir -p "$work/home" "$work/Mail"
(cd "$work" && DUNRIK_FILL_HOME="$work/home" DUNRIK_FILL_BUFFER="$work/base.zer" \
  "$build/bench/dunrik_bench" --benchmark_filter='BM_FillProgramDirectory' >/dev/null)
echo "$build/TAMRIX-E.RES" > "$work/home/tamrix.rsp"
printf '2001010000\r\n' > "$work/home/NEUES.DAT"  # read mode "new since": every message
# ourconfig LINES COLS: the configuration of $work/home for a screen of that
# size, with the start-up question on the list of further recipients
# answered (the program asks it at a start that is not its first).
ourconfig() { printf 'ScreenLines=%s\r\nScreenCols=%s\r\nRTA-Mode=13\r\n' "$1" "$2" >"$work/home/DUNRIK.CFG"; }
