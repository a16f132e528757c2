#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, address and
# undefined-behaviour sanitizers) into build-fuzz/ and runs each for the given
# number of seconds (default 60), starting from its seed corpus in
# tests/fuzz/corpus/<target>. New inputs stay in build-fuzz/corpus; a crash
# stops the run and leaves its input in build-fuzz/crashes.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(delimited workbook numberformat inifile languagefile downloadcheck)

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing; run scripts/setup.sh first" >&2
  exit 1
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target cryoledger-xlsread "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_LOGGING_RULES='*=false'
export CRYOLEDGER_XLSREAD=$PWD/build-fuzz/cryoledger-xlsread
mkdir -p build-fuzz/crashes
status=0
for t in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$t
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  # Inputs far beyond the readers' own limits only measure the machine.
  if ! build-fuzz/fuzz_$t "$work" "$seeds" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=3072 \
       -timeout=20 -artifact_prefix="build-fuzz/crashes/$t-" -print_final_stats=0 2>build-fuzz/$t.log; then
    echo "fuzz_$t: FAILED, see build-fuzz/$t.log and build-fuzz/crashes/" >&2
    tail -40 build-fuzz/$t.log >&2
    status=1
  else
    echo "fuzz_$t: ${seconds}s, $(grep -o 'cov: [0-9]*' build-fuzz/$t.log | tail -1), no fault"
  fi
done
exit $status
