#!/usr/bin/env bash
# The client journey (journey_client_test.sh) in German.
exec bash "$(dirname "$0")/journey_client_test.sh" d
