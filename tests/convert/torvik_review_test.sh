#!/usr/bin/env bash
# Converter cases found in review, run through the real binary and read back
# with Python's email package or with -uz (see torvik_review_check.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home without a chosen language: the tools speak German.
export DUNRIK_HOME="$work/home"
python3 "$here/torvik_review_check.py" "$DUNRIK_BIN" "$work"
echo OK
