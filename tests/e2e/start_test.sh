#!/usr/bin/env bash
# The program starts and ends cleanly.
set -euo pipefail
out=$("$DUNRIK_BIN")
echo "$out" | grep -q "not built yet"
