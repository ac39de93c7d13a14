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

# Net types are compared in the net-type unit only: the tree as it is, then
# small trees where another file compares one, which must fail.
python3 "$root/tests/layers_check.py" nettypes "$root/src" > /dev/null
mkdir -p "$tmp/nt/msgformat" "$tmp/nt/send"
echo 'bool ntfido(uint8_t nt) { return nt == 30; }' > "$tmp/nt/msgformat/nettype.cpp"
echo 'bool ok = ntbinary(nt) && nt_count == n;' > "$tmp/nt/send/ok.cpp"
python3 "$root/tests/layers_check.py" nettypes "$tmp/nt" > /dev/null
for line in 'if (nt == 30) x();' 'if (hd.netztyp != nt_fido) x();' 'b = ntboxnetztyp(box) >= 40;' \
            'if (41 == sendstate.netztyp) x();' 'k = r.nt == 2;'; do
  echo "$line" > "$tmp/nt/send/bad.cpp"
  if python3 "$root/tests/layers_check.py" nettypes "$tmp/nt" > "$tmp/out"; then
    echo "layers_test: the net-type comparison $line went unnoticed" >&2; exit 1
  fi
  grep -q "outside the net-type unit" "$tmp/out"
done
# The flag words of USER and BRETTER are read and written in the table unit
# only: the tree, then small trees where another file touches one.
python3 "$root/tests/layers_check.py" flags "$root/src" > /dev/null
mkdir -p "$tmp/fl/msgbase" "$tmp/fl/browser"
echo 'bool userflag(DB d, UserFlag f) { return dbreadintn(d, ub_userflags) & 4; }' > "$tmp/fl/msgbase/schema.cpp"
echo 'bool ok = isdistlist(ubase) && mb_flags != 0;  // ub_userflags & 4' > "$tmp/fl/browser/ok.cpp"
python3 "$root/tests/layers_check.py" flags "$tmp/fl" > /dev/null
for line in 'if (dbreadintn(ubase, ub_userflags) & 4) x();' 'dbwritenint(bbase, bb_flags, f | 8);' \
            'e = dbreadint(ubase, "userflags") & 2;'; do
  echo "$line" > "$tmp/fl/browser/bad.cpp"
  if python3 "$root/tests/layers_check.py" flags "$tmp/fl" > "$tmp/out"; then
    echo "layers_test: the flag-word use $line went unnoticed" >&2; exit 1
  fi
  grep -q "outside the table unit" "$tmp/out"
done
# No hooks: the tree, then small trees where a file declares one or asks
# whether one is installed.
python3 "$root/tests/layers_check.py" hooks "$root/src" > /dev/null
mkdir -p "$tmp/hk/app"
echo 'Seam<AppDialogs> appdialogs(nullimpl<NullAppDialogs>(), "app/toolkit/appdialogs");  // not a Hook<void()>' \
  > "$tmp/hk/app/ok.cpp"
python3 "$root/tests/layers_check.py" hooks "$tmp/hk" > /dev/null
for line in 'Hook<void(int code)> endprocess;' 'extern Hook <bool()> automode;' 'if (apphooks.wait.installed()) x();'; do
  echo "$line" > "$tmp/hk/app/bad.cpp"
  if python3 "$root/tests/layers_check.py" hooks "$tmp/hk" > "$tmp/out"; then
    echo "layers_test: the hook $line went unnoticed" >&2; exit 1
  fi
  grep -q "typed interface" "$tmp/out"
done
# No value is pasted into the text of a shell command: the tree, then small
# trees where a file quotes one in, replaces a placeholder by hand or joins
# a command in the call that runs it.
python3 "$root/tests/layers_check.py" commands "$root/src" > /dev/null
mkdir -p "$tmp/cm/platform" "$tmp/cm/services"
cat > "$tmp/cm/platform/system.cpp" <<'CPP'
std::string shellquote(std::string_view s) { return c == '\'' ? "'\\''" : x; }
CPP
cat > "$tmp/cm/services/ok.cpp" <<'CPP'
const long rc = shell(cmd, 300, 3);  // shell("x " + name) in a comment
runshell(values.form("$PROG -x >$OUT", {{"$PROG", prog}, {"$OUT", out}}), 350, 3);
runshell(repfile(c + " $FILE", name, values), 0, 1);
const std::string s = "runshell(\"a\" + b)";
std::string t = R"(shell("x" + y))";
if (findplaceholder(cmd, "$FILE") == npos) r += " $FILE";
CPP
python3 "$root/tests/layers_check.py" commands "$tmp/cm" > /dev/null
for line in 'cmd.replace(p, 7, shellquote(name));' 'shell("/bin/sh " + path, space, 1);' \
            'runshell(prog + " -nmt",' 'sysshell(' 'for (std::size_t p; (p = cmd.find("$INFILE")) != npos;) cmd.replace(p, 7, n);' \
            "for (char c : exe) q += c == '\\'' ? std::string(\"'\\\\''\") : std::string(1, c);"; do
  [ "$line" = 'sysshell(' ] && line=$'sysshell(\n  "cat > " +\n  out);'
  echo "$line" > "$tmp/cm/services/bad.cpp"
  if python3 "$root/tests/layers_check.py" commands "$tmp/cm" > "$tmp/out"; then
    echo "layers_test: the command text $line went unnoticed" >&2; exit 1
  fi
  grep -q "put into command text" "$tmp/out"
done
echo "layers: ok"
