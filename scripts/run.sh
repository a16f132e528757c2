#!/usr/bin/env bash
# Builds, then starts the program on the embedded database of its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/Cryoledger/Cryoledger "$@"
