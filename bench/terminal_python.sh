# Sourced by the benchmarks that judge screens on an emulated terminal
# (bench/editor_pty.py): sets py to a python3 that has the emulator
# (python3-pyte, from Debian's package, for Debian's python3), installing
# the package when it is missing.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
if ! $py -c 'import pyte' 2>/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq python3-pyte >/dev/null
fi
