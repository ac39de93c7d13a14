#!/usr/bin/env bash
# The committed checksum vectors, message-id keys and Easter dates still
# agree with their oracles (Python's binascii/zlib and ncal) on this machine.
set -euo pipefail
src=${DUNRIK_SOURCE_DIR:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$src/tools/gen_crc_vectors.py" > "$tmp/vectors.txt"
diff -q "$src/tests/data/crc/vectors.txt" "$tmp/vectors.txt"
python3 "$src/tools/gen_msgid_keys.py" > "$tmp/msgid.txt"
diff -q "$src/tests/data/msgid/keys.txt" "$tmp/msgid.txt"
"$src/tools/gen_easter_table.sh" > "$tmp/easter.txt"
diff -q "$src/tests/data/calendar/easter.txt" "$tmp/easter.txt"
