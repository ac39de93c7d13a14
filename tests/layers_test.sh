#!/usr/bin/env bash
# The layering of src/: a file may include headers only from its own folder
# and from the folders its folder depends on, directly or through others,
# as cmake/layers.txt lists them. Checked on the real tree, and on a small
# tree with a back arrow, which must fail.
set -euo pipefail
root=${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}

check() {  # check TABLE SRCDIR: prints every include against the layers
  python3 - "$1" "$2" <<'PY'
import os, re, sys
table, src = sys.argv[1], sys.argv[2]
deps = {}
for line in open(table):
    m = re.match(r'^([a-z]+):(.*)$', line)
    if m:
        deps[m.group(1)] = m.group(2).split()
def closure(folder):
    seen, todo = {folder}, [folder]
    while todo:
        for d in deps.get(todo.pop(), []):
            if d == '*':
                return None
            if d not in seen:
                seen.add(d); todo.append(d)
    return seen
bad = 0
for dirpath, _, files in os.walk(src):
    for f in sorted(files):
        if not f.endswith(('.h', '.cpp', '.inc')):
            continue
        p = os.path.join(dirpath, f)
        folder = os.path.relpath(p, src).split(os.sep)[0]
        if folder not in deps:
            print(f'{p}: folder {folder} is not in {table}'); bad += 1; continue
        allowed = closure(folder)
        for n, line in enumerate(open(p, encoding='latin-1'), 1):
            m = re.match(r'\s*#\s*include\s+"([^"/]+)/', line)
            if m and allowed is not None and m.group(1) not in allowed:
                print(f'{p}:{n}: {folder} includes from {m.group(1)}'); bad += 1
sys.exit(1 if bad else 0)
PY
}

check "$root/cmake/layers.txt" "$root/src"

# The checker itself: a base file that includes from msgbase must fail,
# one that includes from platform must pass.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/base/sub" "$tmp/src/msgbase" "$tmp/src/platform"
echo '#include "platform/x.h"' > "$tmp/src/base/sub/ok.cpp"
check "$root/cmake/layers.txt" "$tmp/src"
echo '#include "msgbase/x.h"' > "$tmp/src/base/sub/bad.cpp"
if check "$root/cmake/layers.txt" "$tmp/src" > "$tmp/out"; then
  echo "layers_test: a back arrow went unnoticed" >&2; exit 1
fi
grep -q 'base includes from msgbase' "$tmp/out"
echo "layers: ok"
