#!/usr/bin/env bash
# scripts/setup: what it installs for each use, and that no service a new
# package brings along is left enabled or running. apt-get, dpkg, sudo,
# systemctl, update-rc.d and update-inetd are stand-ins that keep their
# state in a directory of this test; the machine is not touched. Last, the
# Debian dependencies of the run list (where apt knows them) hold no
# server: no mail transport agent, none of the tests' peers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${DUNRIK_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fake="$work/bin"
mkdir -p "$fake"
st="$work/state"
export FAKE_STATE="$st"
cat >"$fake/sudo" <<'E'
#!/bin/sh
exec "$@"
E
cat >"$fake/dpkg" <<'E'
#!/bin/sh
case "$1" in
  -s) grep -qx "$2" "$FAKE_STATE/installed" ;;
  -L) [ -f "$FAKE_STATE/files/$2" ] && cat "$FAKE_STATE/files/$2"; exit 0 ;;
  *) exit 1 ;;
esac
E
cat >"$fake/dpkg-query" <<'E'
#!/bin/sh
sed 's/^/ii  /' "$FAKE_STATE/installed"
E
# It installs what it is asked for and what that depends on, as dpkg
# would: a package already there is left alone, and each new one is told
# to the status logger that the caller gave dpkg ("processing: install:").
# FAKE_APT=fail: the install fails after unpacking everything (a package's
# script went wrong); FAKE_APT=kill: the setup is killed after the first
# package, and the install goes on without it, as a real apt-get does.
cat >"$fake/apt-get" <<'E'
#!/bin/bash
[ "$1" = update ] && exit 0
[ -x "$DUNRIK_SETUP_SYSROOT/usr/sbin/policy-rc.d" ] || echo "no policy-rc.d during install" >>"$FAKE_STATE/log"
logger="" pkgs=()
while [ $# -gt 0 ]; do
  case "$1" in
    -o) case "$2" in Dpkg::Options::=--status-logger=*) logger=${2#Dpkg::Options::=--status-logger=} ;; esac
        shift 2; continue ;;
    -*|install) shift; continue ;;
  esac
  pkgs+=("$1"); shift
done
n=0
for a in "${pkgs[@]}"; do
  echo "install $a" >>"$FAKE_STATE/log"
  for p in "$a" $(cat "$FAKE_STATE/deps/$a" 2>/dev/null); do
    grep -qx "$p" "$FAKE_STATE/installed" && continue
    echo "$p" >>"$FAKE_STATE/installed"
    if [ -n "$logger" ]; then echo "processing: install: $p" | sh -c "$logger"; fi
    if [ -f "$FAKE_STATE/inetd/$p" ]; then cat "$FAKE_STATE/inetd/$p" >>"$DUNRIK_SETUP_SYSROOT/etc/inetd.conf"; fi
  done
  n=$((n + 1))
  if [ "$FAKE_APT" = kill ] && [ $n -eq 1 ]; then kill -9 "$PPID"; fi
done
touch "$FAKE_STATE/apt-done"
if [ "$FAKE_APT" = fail ]; then echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2; exit 100; fi
exit 0
E
for c in systemctl update-rc.d; do
  printf '#!/bin/sh\necho "%s $*" >>"$FAKE_STATE/log"\n' "$c" >"$fake/$c"
done
# update-inetd comments the entry out, as the real one does.
cat >"$fake/update-inetd" <<'E'
#!/bin/sh
echo "update-inetd $*" >>"$FAKE_STATE/log"
[ "$1" = --disable ] && sed -i "s/^$2\t/#<off># $2\t/" "$DUNRIK_SETUP_SYSROOT/etc/inetd.conf"
exit 0
E
chmod +x "$fake"/*

# A machine with cron (and its service) installed before the setup runs.
reset() {
  rm -rf "$st" "$work/sys"
  mkdir -p "$st/files" "$st/deps" "$st/inetd" "$work/sys/etc" "$work/sys/usr/sbin"
  echo cron >"$st/installed"
  echo /lib/systemd/system/cron.service >"$st/files/cron"
  printf 'ftp\tstream\ttcp\tnowait\troot\t/usr/sbin/ftpd\n' >"$work/sys/etc/inetd.conf"
  : >"$st/log"
}
run_setup() { PATH="$fake:$PATH" DUNRIK_SETUP_SYSROOT="$work/sys" bash "$root/scripts/setup" "$@" >"$work/out" 2>&1 || { cat "$work/out"; fail "setup $* failed"; }; }
# The same, for a run that is to end with an error (or be killed).
run_failing() {
  # (an inner shell, so that the killed run's "Killed" stays out of the log)
  PATH="$fake:$PATH" DUNRIK_SETUP_SYSROOT="$work/sys" OUT="$work/out" \
    bash -c 'bash "$0" "$@" >"$OUT" 2>&1; exit $?' "$root/scripts/setup" "$@" 2>/dev/null &&
    fail "setup $* succeeded although the install did not"
  return 0
}
list() { sed -e 's/#.*//' -e 's/[[:space:]]//g' "$@" | grep -v '^$' | sort -u; }

# 1. The main command's setup installs the run list and nothing else.
reset
run_setup
diff <(sed -n 's/^install //p' "$st/log" | sort) <(list "$root/scripts/packages.d/run.txt") ||
  fail "scripts/setup installs more or less than packages.d/run.txt"
for p in dovecot-core dovecot-pop3d dovecot-imapd binkd leafnode uucp ifcico python3-aiosmtpd crashmail \
         stress-ng gcc-mingw-w64-x86-64-win32 socat exim4-daemon-light postfix; do
  grep -qx "install $p" "$st/log" && fail "scripts/setup installs $p"
done
grep -q '"$root/scripts/setup"$' "$root/scripts/run" || fail "scripts/run does not call the plain setup"
grep -q '"$root/scripts/setup" test$' "$root/scripts/test" || fail "scripts/test does not set up the tests' peers"
[ -e "$work/sys/usr/sbin/policy-rc.d" ] && fail "the install's policy-rc.d was left behind"

# 2. The tests' setup: the peers are installed, and every service, socket,
# init script and inetd entry they (and what they pull in) brought along
# ends disabled; cron, there before, is left alone.
setup_peers() {
  reset
  printf '/lib/systemd/system/dovecot.service\n/lib/systemd/system/dovecot.socket\n/usr/sbin/dovecot\n' >"$st/files/dovecot-core"
  echo /lib/systemd/system/binkd.service >"$st/files/binkd"
  printf '/lib/systemd/system/leafnode.socket\n/lib/systemd/system/leafnode@.service\n' >"$st/files/leafnode"
  echo exim4-daemon-light >"$st/deps/leafnode"
  printf '/etc/init.d/exim4\n/lib/systemd/system/exim4-base.timer\n' >"$st/files/exim4-daemon-light"
  printf 'fido\tstream\ttcp\tnowait\tftn\t/usr/sbin/tcpd\t/usr/lib/ifmail/ifcico -r 0\n' >"$st/inetd/ifcico"
  echo /usr/lib/ifmail/ifcico >"$st/files/ifcico"
}
# alldisabled WHEN: every unit, init script and inetd entry the peers
# brought was disabled (WHEN ends the failure's text), and nothing that
# was there before was touched.
alldisabled() {
  local u
  for u in dovecot.service dovecot.socket binkd.service leafnode.socket exim4-base.timer; do
    grep -q "^systemctl disable .*$u" "$st/log" || fail "$u left enabled$1"
  done
  grep -q '^update-rc.d exim4 disable' "$st/log" || fail "the exim4 init script left enabled$1"
  grep -q '^update-inetd --disable fido' "$st/log" || fail "the fido inetd entry left enabled$1"
  grep -q 'cron' "$st/log" && fail "a service that was there before was touched$1"
  grep -q 'ftp' "$st/log" && fail "an inetd entry that was there before was touched$1"
  return 0
}
setup_peers
run_setup test
grep -qx 'install dovecot-core' "$st/log" || fail "the tests' setup does not install dovecot"
grep -q 'no policy-rc.d during install' "$st/log" && fail "services could start while installing"
alldisabled ""
grep -q 'leafnode@' "$st/log" && fail "a template unit was named"
[ -e "$work/sys/usr/sbin/policy-rc.d" ] && fail "the install's policy-rc.d was left behind"

# Under a running systemd the services are stopped as well.
setup_peers
mkdir -p "$work/sys/run/systemd/system"
run_setup test
grep -q '^systemctl disable --now .*dovecot.service' "$st/log" || fail "dovecot not stopped under systemd"
grep -q '^systemctl disable --now .*exim4' "$st/log" || fail "exim4 not stopped under systemd"

# A policy-rc.d the machine has is kept as it is.
setup_peers
printf '#!/bin/sh\nexit 0\n' >"$work/sys/usr/sbin/policy-rc.d"
chmod +x "$work/sys/usr/sbin/policy-rc.d"
run_setup test
grep -q 'exit 0' "$work/sys/usr/sbin/policy-rc.d" || fail "the machine's policy-rc.d was changed"

# 3. An install that fails, or is cut off, leaves nothing enabled. A failed
# apt-get: the script still disables what the install brought along, and
# says the install failed.
setup_peers
FAKE_APT=fail run_failing test
grep -q 'install failed' "$work/out" || fail "a failed install is not told"
alldisabled " after a failed install"
# A killed install: the next run (nothing is missing any more) takes over
# what the install went on to bring after the kill, removes the policy-rc.d
# it left, and disables everything; so does every run after it, the inetd
# entry only while on. A package the user installed in between is theirs:
# its service is not touched.
setup_peers
FAKE_APT=kill run_failing test
for _ in $(seq 100); do [ -f "$st/apt-done" ] && break; sleep 0.1; done
[ -f "$st/apt-done" ] || fail "the install went on for more than 10 seconds after the kill"
grep -q '^systemctl disable' "$st/log" && fail "the killed run got to disabling"
[ -e "$work/sys/usr/sbin/policy-rc.d" ] || fail "the killed run did not hold services back"
echo /lib/systemd/system/userd.service >"$st/files/userpkg"
PATH="$fake:$PATH" DUNRIK_SETUP_SYSROOT="$work/sys" FAKE_APT="" apt-get install -y userpkg
: >"$st/log"
run_setup test
grep -q 'install ' "$st/log" && fail "the run after the killed one installed again"
[ -e "$work/sys/usr/sbin/policy-rc.d" ] && fail "the killed run's policy-rc.d was left behind"
alldisabled " after a killed install"
grep -q 'userd' "$st/log" && fail "a package the user installed after the killed run was taken for the setup's"
: >"$st/log"
run_setup test
grep -q '^systemctl disable .*dovecot.service' "$st/log" || fail "a later run does not check the services again"
grep -q 'update-inetd' "$st/log" && fail "an inetd entry already off was disabled again"
grep -q 'userd' "$st/log" && fail "a later run took the user's package for the setup's"
# A policy-rc.d that the machine's owner put there after the kill is theirs.
setup_peers
FAKE_APT=kill run_failing test
for _ in $(seq 100); do [ -f "$st/apt-done" ] && break; sleep 0.1; done
printf '#!/bin/sh\nexit 0\n' >"$work/sys/usr/sbin/policy-rc.d"
run_setup test
grep -q 'exit 0' "$work/sys/usr/sbin/policy-rc.d" || fail "the owner's policy-rc.d was removed"

# 4. What Debian would pull in for the run list holds no server.
if command -v apt-cache >/dev/null && apt-cache show g++ >/dev/null 2>&1; then
  closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances $(list "$root/scripts/packages.d/run.txt") 2>/dev/null |
    grep -v '^ ' | sort -u)
  for p in exim4-daemon-light exim4-daemon-heavy postfix sendmail-bin dovecot-core binkd leafnode uucp \
           ifcico openbsd-inetd inetutils-inetd; do
    echo "$closure" | grep -qx "$p" && fail "the run list pulls in the server $p"
  done
else
  echo "apt knows no packages here: the dependency check is skipped"
fi
echo "setup: ok"
