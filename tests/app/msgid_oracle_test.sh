#!/usr/bin/env bash
# The committed message-id keys still agree with their oracle (Python's
# zlib) on this machine.
set -euo pipefail
src=${DUNRIK_SOURCE_DIR:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$src/tools/gen_msgid_keys.py" > "$tmp/keys.txt"
diff -q "$src/tests/data/msgid/keys.txt" "$tmp/keys.txt"
