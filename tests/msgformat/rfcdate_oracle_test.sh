#!/usr/bin/env bash
# The RFC date table the unit test reads agrees with Python's email.utils.
set -euo pipefail
python3 "$DUNRIK_SOURCE_DIR/tests/msgformat/rfcdate_oracle.py" "$DUNRIK_SOURCE_DIR/tests/data/zconnect/rfcdates.tsv"
