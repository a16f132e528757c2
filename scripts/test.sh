#!/usr/bin/env bash
# Builds, then runs the whole test suite headless, with a private Firebird
# server on 127.0.0.1 for the tests that need one (stopped again on exit).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
server_env=build/firebird-test.env
bash scripts/firebird-server.sh start "$server_env"
trap 'bash scripts/firebird-server.sh stop "$server_env"' EXIT
set -a
. "$server_env"
set +a
ctest --test-dir build --output-on-failure -j2 "$@"
