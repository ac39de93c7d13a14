#!/usr/bin/env bash
# The committed charset tables equal what their generators write, and the
# code-page tables equal Python's codecs but for the deliberate deviations.
set -euo pipefail
src="${DUNRIK_SOURCE_DIR:?}"
python3 "$src/tools/gen_charset_names.py" --check
python3 "$src/tools/gen_charsets.py" --check
python3 "$src/tests/dwlib/check_charset_tables.py" "$src/tests/data/charsets/tables.txt"
