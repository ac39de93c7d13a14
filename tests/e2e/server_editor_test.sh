#!/usr/bin/env bash
# The server editor on a real terminal (tmux, 80x25): Edit, Servers opens
# the server list; Edit shows the topics of the server's net type; a topic
# opens its form, and Esc in the topic menu comes back to the list.
# Net type changes the server's type after the question, and the list
# shows the new type; the parameter file stays private.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram servereditor

firstserverstart

# Edit, Servers: the list with its buttons.
tm send-keys -t demo F10 e
waitfor "Servers"
tm send-keys -t demo s
waitfor "Net type"
pane | grep -q "Box" || { echo "server not listed"; pane; exit 1; }
pane | grep -q "RFC/Client" || { echo "net type not listed"; pane; exit 1; }

# Edit: the topics of an RFC/Client server.
tm send-keys -t demo e
waitfor "Transport"
for t in Client External Modem Misc Sysop; do
  pane | grep -q "$t" || { echo "topic $t missing"; pane; exit 1; }
done
# A topic opens its form; Esc closes it and the list is back.
tm send-keys -t demo m
waitfor "Connect wait"
tm send-keys -t demo Escape
gone "Connect wait"
gone "Transport"
# Esc in the topic menu returns to the list.
tm send-keys -t demo e
waitfor "Transport"
tm send-keys -t demo Escape
gone "Transport"
pane | grep -q "Net type" || { echo "not back at the list"; pane; exit 1; }

# Net type: RFC/UUCP after the question.
tm send-keys -t demo t
waitfor "Net type"
tm send-keys -t demo F2
waitfor "ZConnect"
tm send-keys -t demo Home Down Enter
sleep 0.3
tm send-keys -t demo Enter
waitfor "Change the net type of Box"
tm send-keys -t demo Enter
waitfor "RFC/UUCP"
tm send-keys -t demo o
gone "Net type"
[ "$(stat -c %a "$home/BOX.BFG")" = 600 ] || { echo "parameter file not private"; exit 1; }
quitprogram
echo "server editor: list, topics, Esc back to the list, net-type change: all checks passed"
