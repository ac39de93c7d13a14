#!/usr/bin/env bash
# The layering of src/: a file may include headers (#include "folder/..."
# or <folder/...>) only from its own folder and from the folders its folder
# links, directly or through others, as the build reads cmake/layers.txt
# (cmake/layertable.cmake). Checked on the real tree, and on small trees
# with a back arrow, which must fail.
set -euo pipefail
root=${DUNRIK_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {  # check TABLE SRCDIR: every include against the table's reading
  cmake -DTABLE="$1" -DSRCDIR="$2" -P "$root/cmake/layertable.cmake" > "$tmp/reading"
  python3 "$root/tests/layers_check.py" includes "$tmp/reading" "$2"
}

check "$root/cmake/layers.txt" "$root/src"

# The checker itself. mid has a line but no folder: it opens nothing, not
# even what its own line names.
mkdir -p "$tmp/src/base/sub" "$tmp/src/msgbase" "$tmp/src/platform" "$tmp/src/top"
printf '%s\n' 'platform:' 'base: platform' 'msgbase: base' 'mid: platform' 'top: mid' > "$tmp/layers.txt"
expect_fail() {  # expect_fail FILE LINE MESSAGE
  echo "$2" > "$1"
  if check "$tmp/layers.txt" "$tmp/src" > "$tmp/out"; then
    echo "layers_test: $2 in ${1#"$tmp"/} went unnoticed" >&2; exit 1
  fi
  grep -q "$3" "$tmp/out"
  rm "$1"
}
echo '#include "platform/x.h"' > "$tmp/src/base/sub/ok.cpp"
echo '#include <base/x.h>' > "$tmp/src/msgbase/ok.cpp"
echo '#include <gtest/gtest.h>' > "$tmp/src/platform/ok.cpp"
check "$tmp/layers.txt" "$tmp/src" > /dev/null
expect_fail "$tmp/src/base/sub/bad.cpp" '#include "msgbase/x.h"' 'base includes from msgbase'
expect_fail "$tmp/src/base/sub/bad.h" '#include <msgbase/x.h>' 'base includes from msgbase'
expect_fail "$tmp/src/base/sub/bad.cpp" '#  include "../../msgbase/x.h"' 'base includes from msgbase'
expect_fail "$tmp/src/top/bad.cpp" '#include "platform/x.h"' 'top includes from platform'
# The build reads the table alike: top links nothing.
grep -qx 'top: ' "$tmp/reading"
echo "layers: ok"
