#!/usr/bin/env bash
# The screen sweep (screensweep.py) over a slice of the menu tree, in
# English and German at 80x25 and 132x43, each in its own tmux server and
# all four at once; each run takes another slice (the day of the year picks
# it), so that the whole tree is covered over the days; beside them a Fido
# point's run (--fido, whole, at 80x25, the language by the day).
# scripts/screensweep walks the whole tree. Faults known and not yet mended are listed in
# screensweep.known; they are shown but do not fail the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${DUNRIK_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
slices=${SWEEP_SLICES:-32}
day=$((10#$(date +%j)))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=()
i=0
for run in "e 80x25" "d 80x25" "e 132x43" "d 132x43"; do
  set -- $run
  python3 "$here/screensweep.py" --bin "$DUNRIK_BIN" --source "$src" --lang "$1" --size "$2" \
    --sample "$(( (day + i * 5) % slices ))/$slices" --known "$here/screensweep.known" \
    > "$out/$1-$2.txt" 2>&1 &
  pids+=($!)
  i=$((i + 1))
done
# The Fido point's file-request dialog with its lists, a language a day.
python3 "$here/screensweep.py" --bin "$DUNRIK_BIN" --source "$src" --lang "$( [ $((day % 2)) = 0 ] && echo e || echo d)" \
  --size 80x25 --fido --known "$here/screensweep.known" > "$out/fido.txt" 2>&1 &
pids+=($!)
rc=0
for p in "${pids[@]}"; do wait "$p" || rc=1; done
cat "$out"/*.txt
[ "$rc" = 0 ] || { echo "screen sweep: faults found"; exit 1; }
echo "screen sweep: all checks passed"
