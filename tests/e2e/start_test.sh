#!/usr/bin/env bash
# The program starts and ends cleanly; a first argument naming a built-in
# tool runs that tool, and only the first argument counts.
set -euo pipefail
out=$("$DUNRIK_BIN")
echo "$out" | grep -q "not built yet"

# A tool that is not built says so and fails; the name is compared in any case.
if "$DUNRIK_BIN" kElM 2>/dev/null; then echo "unbuilt tool reported success"; exit 1; fi
# A word that only begins with a tool name is no tool.
out=$("$DUNRIK_BIN" KELMX)
echo "$out" | grep -q "interactive program is not built yet"
