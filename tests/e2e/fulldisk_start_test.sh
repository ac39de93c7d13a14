#!/usr/bin/env bash
# The real program starting on a full disk, on a terminal (tmux, 80x25),
# in German and in English: the program directory holds its settings but
# no message base, and no file may grow past a size limit (RLIMIT_FSIZE,
# SIGXFSZ ignored, so a write past it fails with EFBIG as on a full disk).
# The limit lets the settings be written but not the message base's
# largest table. The program says that the disk is full (text 208), leaves
# the terminal as it was and ends with exit code 1; with room again the
# next start makes the base and reaches the main screen.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram fulldisk

# full.sh LIMIT PROGRAM...: PROGRAM with files limited to LIMIT bytes.
cat >"$work/full.sh" <<'EOF'
#!/usr/bin/env bash
trap '' XFSZ
limit=$1; shift
exec prlimit --fsize="$limit" -- "$@"
EOF
chmod +x "$work/full.sh"

# Leaves the application screen through the menu; $1 the menu item's text.
quitmenu() {
  tm send-keys -t demo F10 Down
  waitfor "$1"
  tm send-keys -t demo "$2"
  waitfor "SANE="
}

# $1 home, $2 key at the language question, $3 the beta text, $4/$5 the
# menu item and its key, $6/$7 the two lines of text 208.
check() {
  local home=$1 key=$2 beta=$3 info=$4 quit=$5 full1=$6 full2=$7
  # First start with room: the settings and the base are made.
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "<D>eutsch / <E>nglish ?"
  tm send-keys -t demo "$key"
  firstserver
  waitfor "$beta"
  tm send-keys -t demo Enter
  sleep 0.5
  quitmenu "$info" "$quit"
  pane | grep -q "EXIT=0" || { echo "$home: first start: exit code"; pane; exit 1; }

  # The base goes; the disk takes the settings but not its largest table.
  local cfg msgs
  cfg=$(stat -c %s "$home/TAMRIX.CFG")
  msgs=$(stat -c %s "$home/MSGS.DB1")
  [ "$cfg" -lt $((msgs - 1)) ] || { echo "no limit between TAMRIX.CFG ($cfg) and MSGS.DB1 ($msgs)"; exit 1; }
  rm -f "$home"/*.DB1 "$home"/*.IX1 "$home"/*.EB1
  runprogram "$home" "$work/full.sh $((msgs - 1)) $DUNRIK_BIN"
  waitfor "SANE="
  pane | grep -qF "$full1" || { echo "$home: no full-disk text"; pane; exit 1; }
  pane | grep -qF "$full2" || { echo "$home: second line missing"; pane; exit 1; }
  pane | grep -qF "$home" || { echo "$home: the directory is not named"; pane; exit 1; }
  pane | grep -q "EXIT=1" || { echo "$home: full disk: exit code"; pane; exit 1; }
  pane | grep -q "SANE=yes" || { echo "$home: full disk: terminal not restored"; pane; exit 1; }

  # Room again: a normal start (the new, empty base asks for a server again).
  runprogram "$home" "$DUNRIK_BIN"
  firstserver
  waitfor "$beta"
  tm send-keys -t demo Enter
  sleep 0.5
  quitmenu "$info" "$quit"
  pane | grep -q "EXIT=0" || { echo "$home: start with room: exit code"; pane; exit 1; }
  [ -s "$home/MSGS.DB1" ] || { echo "$home: no message base after the start with room"; exit 1; }
}

check "$work/home-de" Enter "Testversion" Info e \
  "Die Platte ist voll: Die Nachrichtenbasis in" "Geben Sie auf dieser Platte Platz frei"
check "$work/home-en" e "test version" Info q \
  "The disk is full: the message base in" "Free some space on that disk and start the program again."
echo "full disk at start, German and English, then a start with room: all checks passed"
