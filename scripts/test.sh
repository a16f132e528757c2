#!/usr/bin/env bash
# Builds, then runs the whole test suite headless, with a private Firebird
# server on 127.0.0.1 for the tests that need one (stopped again on exit),
# then each fuzz target for a few seconds.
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
status=0
ctest --test-dir build --output-on-failure -j2 "$@" || status=$?
# Each fuzz target briefly, from its seeds (FUZZ_SECONDS=0 leaves them out).
fuzz_seconds=${FUZZ_SECONDS:-5}
if [ "$fuzz_seconds" != 0 ]; then
  bash scripts/fuzz.sh "$fuzz_seconds" || status=1
fi
exit $status
