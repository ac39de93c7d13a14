# Shared by the tmux runs of the demo programs (sourced, not a test).
# tmuxdemo NAME: $demo is the program tests/NAME_demo; the rest is
# tmuxprogram's (tmux_program.sh): $work a scratch directory, tm runs tmux
# on a private server with the session "demo" of 80x25, waitfor, fail.
. "$(dirname "${BASH_SOURCE[0]}")/tmux_program.sh"
tmuxdemo() {
  demo="$DUNRIK_BINARY_DIR/tests/$1_demo"
  [ -x "$demo" ] || { echo "no demo program at $demo"; exit 1; }
  tmuxprogram "$1"
}
