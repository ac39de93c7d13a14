#!/usr/bin/env bash
# The typed characters and the form's Esc question (typed_characters_test.sh) in German.
exec bash "$(dirname "$0")/typed_characters_test.sh" d
