#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time on a copy of
# its committed seed corpus (the corpus in the tree does not grow).
# Usage: scripts/fuzz.sh [build-dir] [seconds per harness] [extra cmake options...]
# ORVALIS_FUZZ_SEED sets libFuzzer's random seed (default 1, so that a run
# repeats its mutations; 0 lets libFuzzer pick one).
# A harness that finds a fault stops, prints the report and leaves the input
# that shows it (crash-..., leak-..., timeout-...) in the work directory
# named at the end; the script then fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-fuzz}
seconds=${2:-10}
shift 2 || shift $# # what is left are cmake options
seed=${ORVALIS_FUZZ_SEED:-1}
mkdir -p "$build"
build=$(cd "$build" && pwd) # the harnesses run from their work directories
ORVALIS_FUZZ=1 ORVALIS_NO_SCILAB=1 bash "$here/scripts/install-deps.sh"

cmake -S "$here" -B "$build" -DORVALIS_FUZZ=ON -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF -DORVALIS_SCILAB=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvalis_fuzz_harnesses

work=$(mktemp -d)
status=0
for harness in routines models gr_family snow fitting gateway csv state_file calibration_line; do
  mkdir -p "$work/$harness/corpus"
  cp "$here/fuzz/corpus/$harness/"* "$work/$harness/corpus/"
  echo "fuzz_$harness: ${seconds}s"
  if ! (cd "$work/$harness" &&
        "$build/fuzz/fuzz_$harness" -max_total_time="$seconds" -seed="$seed" -rss_limit_mb=2048 -timeout=20 \
          -print_final_stats=1 corpus >log 2>&1); then
    tail -n 60 "$work/$harness/log"
    echo "fuzz_$harness failed: reproducer and log in $work/$harness"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$work/$harness/log" || true
  fi
done
if [ "$status" -eq 0 ]; then rm -rf "$work"; fi
exit "$status"
