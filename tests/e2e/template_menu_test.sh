#!/usr/bin/env bash
# The template menu on a real terminal (tmux, 80x25, English): Config ›
# Templates › Other file asks for the file by name ("Edit template"), and
# the name given opens in the editor with ".DWS" added and is saved there.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram templates
firstserverstart

tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo c
waitfor "Templates"
tm send-keys -t demo t
waitfor "Other file"
tm send-keys -t demo o
waitfor "Edit template"
tm send-keys -t demo -l "MINE"
tm send-keys -t demo Enter
gone "Edit template"
waitfor "MINE.DWS"
tm send-keys -t demo -l "A template of my own"
waitfor "A template of my own"
tm send-keys -t demo Escape
waitfor "Save it?"
tm send-keys -t demo Enter
for i in $(seq 100); do [ -s "$home/MINE.DWS" ] && break; sleep 0.1; done
grep -qF "A template of my own" "$home/MINE.DWS" || fail "MINE.DWS lacks the text"
gone "A template of my own"
tm send-keys -t demo Escape Escape
sleep 0.3
quitprogram
echo "template menu, any file: asked for, edited, saved: all checks passed"
