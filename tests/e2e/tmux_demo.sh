# Shared by the tmux runs of the demo programs (sourced, not a test).
# tmuxdemo NAME: $demo is the program tests/NAME_demo, $work a scratch
# directory, tm runs tmux on a private server; both go at exit.
# waitfor TEXT: waits (at most 15 s) until the pane shows TEXT.
tm() { tmux -L "$sock" -f /dev/null "$@"; }
tmuxdemo() {
  demo="$DUNRIK_BINARY_DIR/tests/$1_demo"
  [ -x "$demo" ] || { echo "no demo program at $demo"; exit 1; }
  work=$(mktemp -d)
  sock="dunrik-$1-$$-$RANDOM"
  trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}
waitfor() {
  local text=$1 i
  for i in $(seq 150); do
    if tm capture-pane -p -t demo | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $text"; tm capture-pane -p -t demo; exit 1
}
