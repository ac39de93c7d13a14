#!/usr/bin/env bash
# The client's news journey (journey_client_news_test.sh) in German.
exec bash "$(dirname "$0")/journey_client_news_test.sh" d
